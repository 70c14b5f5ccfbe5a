#pragma once
// What the export view's tests share: the program's context on the headless backend with the main
// window showing the export view, a small design of base icons and overlays made from 256-unit SVG
// rectangles, scripted answers for the message boxes, and pixel reads of written pictures.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/StraightPixel.h"
#include "AppTestEnv.h"
#include "ExportTestUtil.h"
#include "app/cfMain.h"
#include "data/cConfig.h"
#include "export/cPreviewItem.h"
#include "export/cvIconExportView.h"
#include "export/cwEventFrame.h"
#include "model/cDesign.h"
#include "model/cSVGItem.h"
#include "platform/core/KeyedCollection.h"
#include "platform/core/Trap.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/FormView.h"
#include "platform/ui/FormWindow.h"
#include "platform/ui/Headless.h"
#include "platform/widgets/cwButton.h"
#include "platform/widgets/cwLabel.h"
#include "widgets/cwDropDownList.h"
#include "widgets/cwMsgBox.h"
#include "widgets/cwProgressBar.h"
#include "widgets/cwTextBox.h"
#include "widgets/cwVListNew.h"

namespace exporttest {

// A 256 x 256 document with one filled rectangle.
inline std::string RectSvg(double x, double y, double w, double h, const std::string& fill) {
    return R"(<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">)"
           "<rect x='" + std::to_string(x) + "' y='" + std::to_string(y) + "' width='" + std::to_string(w) +
           "' height='" + std::to_string(h) + "' fill='" + fill + "'/></svg>";
}

inline std::shared_ptr<pv::cSVGItem> Icon(int id, const std::string& name, const std::string& svg) {
    auto layer = std::make_shared<pv::cSVGItem>();
    layer->Init(pv::Variant(int32_t(id)), pv::Bytes(svg.begin(), svg.end()), name, nullptr, true, -1, 2, "{}");
    layer->Style("Test");
    return layer;
}

using pvtest::At;
using pvtest::Rgba;

// The texts the export shows, so that tests can read its questions and messages.
inline const std::vector<std::array<const char*, 3>>& ExportTexts() {
    static const std::vector<std::array<const char*, 3>> t = {
        {"NameExists", "Name exists", "x"},          {"Overwrite", "already exists. Overwrite", ""},
        {"SaveError", "Saving failed", "tip"},       {"FolderMissing", "Folder missing", "No such folder"},
        {"ErrorCreateFolder", "Not created", "The folder could not be created."},
        {"IconSelection", "[Icon]", ""},             {"OverlaySelection", "[Overlay]", ""},
        {"Without", "[Without]", ""},                {"DeleteSizePreset", "delete?", "Delete the preset?"},
        {"CreateFolder", "Create", "Create the folder?"},
        {"SaveErrorNoSpace", "No space", ""},        {"SaveErrorNoPermission", "No permission", ""},
        {"SaveErrorPathTooLong", "Too long", ""},    {"SaveErrorFolderInTheWay", "In the way", ""},
    };
    return t;
}

// One message box as it was shown, and the button that answered it.
struct Shown {
    std::string caption, text;
};

class ExportViewFixture : public ::testing::Test {
protected:
    apptest::AppEnv env{"export"};
    std::vector<std::string> errors;
    pv::cvIconExportView* view = nullptr;
    pv::cfMain* main = nullptr;
    pvtest::ScratchFolder out{"view"};
    std::vector<Shown> boxes;

    void SetUp() override {
        env.Open();
        for (auto& t : ExportTexts())
            pv::ResourcesCnn()->ExecuteSql("Insert Into Texts (Language_ID, Name, Text, Tooltip) Values (2, ?, ?, ?)",
                                           {pv::Variant(t[0]), pv::Variant(t[1]), pv::Variant(t[2])});
        env.LoadTexts();
        pv::GConfig()->UserZoom(1.0);
        pv::GConfig()->ExportPath(out.path);
        // Effect layers are measured on the work surface that start-up makes.
        env.app->WorkSurface = pv::DrawingSurface::NewImage(512, 512);
        previous_ = pv::SetErrorReport([this](std::string_view s, int32_t n, std::string_view d) {
            errors.push_back(std::string(s) + "#" + std::to_string(n) + " " + std::string(d));
        });
        env.app->Views().Register(pv::ExportView, [this](pv::cDesign& design, pv::AppContext& app) {
            auto v = std::make_shared<pv::cvIconExportView>(design, app);
            view = v.get();
            return v;
        });
    }
    void TearDown() override {
        pv::SetErrorReport(previous_);
        EXPECT_TRUE(errors.empty()) << errors.front();
        EXPECT_EQ(pv::headless::PendingModalActions(), 0);
    }

    pv::cDesign& Design() { return env.app->Design(); }

    // The main window on the export tab.
    void Show() {
        main = &pv::fMain();
        main->Form->Show(0);
        pv::headless::Pump();
        pv::View(pv::ExportView).SwitchToView();
        pv::headless::Pump();
        ASSERT_TRUE(view);
    }
    void SwitchAgain() {
        view->SwitchToView();
        pv::headless::Pump();
    }

    // Base icons red "home" and green "star" (top halves), overlays blue "plus" and white "minus"
    // (bottom halves); both layers in the design, overlay in front.
    void TwoByTwo() {
        pv::cDesign& d = Design();
        d.BaseIcons().Add(pv::Variant(Icon(11, "home", RectSvg(0, 0, 256, 128, "#ff0000"))), "11");
        d.BaseIcons().Add(pv::Variant(Icon(12, "star", RectSvg(0, 0, 256, 128, "#00ff00"))), "12");
        d.OverlayIcons().Add(pv::Variant(Icon(21, "plus", RectSvg(0, 128, 256, 128, "#0000ff"))), "21");
        d.OverlayIcons().Add(pv::Variant(Icon(22, "minus", RectSvg(0, 128, 256, 128, "#ffffff"))), "22");
        d.AddLayer(Icon(21, "plus", RectSvg(0, 128, 256, 128, "#0000ff")), "_Overlay");
        d.AddLayer(Icon(11, "home", RectSvg(0, 0, 256, 128, "#ff0000")), "_BaseIco");
    }

    // Every option the run reads, set through the controls.
    void Options(const std::string& format, int width, int height, bool adjust = false) {
        view->DropFormat->ListIndex(view->FormatList->IndexOfKey(format));
        view->txtWidth->Text(std::to_string(width));
        view->txtHeight->Text(std::to_string(height));
        view->btnAdjustSize->Value(adjust ? 1 : 0);
        view->txtFolder->Text(out.path);
    }

    // The next message box is answered by clicking these buttons of its body ("" closes it).
    void Answer(std::vector<std::string> clicks) {
        pv::headless::OnModal([this, clicks](pv::FormWindow& form) {
            auto body = std::dynamic_pointer_cast<pv::cwMsgBox>(form.Widgets().Item("ToolWindows"));
            Shown s{form.Caption(), ""};
            if (body) s.text = std::dynamic_pointer_cast<pv::cwLabel>(body->Widgets().Item("lblCaption"))->Caption();
            boxes.push_back(s);
            for (const auto& c : clicks) {
                if (c.empty()) pv::headless::CloseWindow(form);
                else pv::headless::Click(form, "ToolWindows/" + c);
            }
        });
    }

    std::vector<std::string> FilesIn(const std::string& folder) const {
        std::vector<std::string> names;
        for (auto& e : std::filesystem::directory_iterator(folder))
            names.push_back(e.path().filename().string() + (e.is_directory() ? "/" : ""));
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    pv::ErrorReport previous_;
};

} // namespace exporttest
