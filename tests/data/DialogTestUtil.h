#pragma once
// The template dialogs on the headless backend: the data fixture with settings, texts that name their
// key, a double of the shell's services (answers queued, boxes recorded) and the real tool dialog.
#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include "DataTestUtil.h"
#include "app/cThemePellavine.h"
#include "app/cfToolDialog.h"
#include "data/TemplateDialogHost.h"
#include "data/cConfig.h"
#include "data/cLayersEntries.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/FormWindow.h"
#include "platform/ui/Headless.h"
#include "platform/ui/WidgetEngine.h"
#include "tests/support/X11Tools.h" // Pixel
#include "widgets/WidgetServices.h"

namespace pvtest {

// A 64 x 64 PNG of one colour, as a template's thumbnail.
inline pv::Bytes Thumbnail(int32_t colour) {
    auto s = pv::DrawingSurface::NewImage(64, 64);
    {
        auto cc = s->NewContext();
        cc->SetSourceColour(colour, 1.0);
        cc->Paint();
    }
    return s->EncodePng();
}

struct HostDouble : pv::TemplateDialogHost {
    std::deque<int> answers;          // the next answers of questions (6 when none is queued)
    std::vector<std::string> boxes;   // "title|message|style|rememberKey"
    std::vector<std::string> dialogs; // "caption|x|y|width|height"
    bool replace = false;
    double mainLeft = 100, mainTop = 50, mainWidth = 1000, mainHeight = 800;

    int ShowMsgBox(const std::string& t, const std::string& m, int style, const std::string& key) override {
        boxes.push_back(t + "|" + m + "|" + std::to_string(style) + "|" + key);
        if (style == 0) return 1;
        if (answers.empty()) return 6;
        int a = answers.front();
        answers.pop_front();
        return a;
    }
    void ShowToolDialog(const std::shared_ptr<pv::WidgetOwner>& body, const std::string& caption, double x,
                        double y, double w, double h) override {
        dialogs.push_back(caption + "|" + std::to_string(int(x)) + "|" + std::to_string(int(y)) + "|" +
                          std::to_string(int(w)) + "|" + std::to_string(int(h)));
        pv::ToolDialog().ShowWidget(body, caption, x, y, w, h);
    }
    void MainWindowRect(double& l, double& t, double& w, double& h) override {
        l = mainLeft, t = mainTop, w = mainWidth, h = mainHeight;
    }
    bool ReplaceTemplateIcons() override { return replace; }
    void ReplaceTemplateIcons(bool v) override { replace = v; }
};

class DialogTest : public DataTest {
  protected:
    void SetUp() override {
        DataTest::SetUp();
        pv::headless::Enable();
        pv::WidgetEngine::Instance().Theme(std::make_shared<pv::cThemePellavine>());
        auto& ws = pv::WidgetServices::Instance();
        savedServices = ws;
        // A key's text is the key; its tool tip the key and "?".
        ws.LanguageText = [](std::string_view key) {
            return pv::WidgetText{std::string(key), std::string(key) + "?"};
        };
        ws.TemplatePath = [this] { return ctx->GConfig->TemplatePath(); };
        std::filesystem::create_directories(ctx->AppPath);
        ctx->GConfig = std::make_shared<pv::cConfig>(
            ctx->Cnn, pv::cConfig::Environment{ctx->AppPath, [] { return 1080; }});
        host = std::make_shared<HostDouble>();
        AddStyleTheme(1, "Flat", 19, "Basic");
        for (int id = 1; id <= 4; ++id)
            AddImage(id, "Icon" + std::to_string(id), 1, 19);
        ctx->DefaultImageID = pv::modDB::ReadDefaultImageID();
    }
    void TearDown() override {
        pv::ReleaseToolDialog();
        pv::WidgetServices::Instance() = savedServices;
        host.reset();
        DataTest::TearDown();
    }

    // Shows the body in the tool dialog; the steps run inside its modal loop, and a dialog they leave
    // open is closed afterwards. Returns whether the steps closed it themselves.
    bool Show(const std::shared_ptr<pv::WidgetOwner>& body, double w, double h,
              std::function<void(pv::FormWindow&)> steps, const std::string& shot = "") {
        bool closedBySteps = true;
        pv::headless::OnModal([&](pv::FormWindow& f) {
            steps(f);
            if (!shot.empty())
                if (const char* dir = std::getenv("PV_SCREENSHOT_DIR"))
                    pv::headless::SaveScreenshot(f, std::string(dir) + "/" + shot);
            if (f.Visible()) {
                closedBySteps = false;
                f.Hide();
            }
        });
        pv::ToolDialog().ShowWidget(body, "Dialog", 0, 0, w, h);
        EXPECT_EQ(pv::headless::PendingModalActions(), 0);
        return closedBySteps;
    }

    // A template of entries (JSON texts) with a 64 x 64 red thumbnail; returns its ID.
    int32_t AddTemplate(const std::string& name, const std::string& description,
                        std::vector<std::string> entries, int32_t opacity = 100, bool useOpacity = false) {
        return pv::modDB::WriteTemplateContents(name, description, Thumbnail(0x0000FF), opacity, useOpacity,
                                                entries);
    }
    static std::string Entry(const std::string& key, const std::string& ids, bool base = false) {
        pv::cLayersEntries e;
        e.Key(key);
        e.IsBaseEntry(base);
        e.ImageIDs(ids);
        return e.Content();
    }
    int Rows(const std::string& sql) { return ctx->Cnn->Query(sql)->RecordCount(); }

    std::shared_ptr<HostDouble> host;
    pv::WidgetServices savedServices;
};

} // namespace pvtest
