#pragma once
// A small design of real layers (base icon, a background shape, an outlined star and the four effect
// layers), the settings on a fresh database, captured error reports and a shown headless form that
// hosts one editor at a time, with the design view's side of the editor contract.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "RenderHost.h"
#include "data/cConfig.h"
#include "effects/ColorSelectionPanel.h"
#include "effects/cwEffectEditor.h"
#include "platform/core/Trap.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/FormWindow.h"
#include "widgets/cwUpDown.h"
#include "widgets/cwVListNew.h"

namespace pv {
class SqliteConnection;
class SvgRenderer;
class cwTextBox;
} // namespace pv

namespace fxtest {

using pv::testing::ToText;

// Keys of the design, index 0 on top.
inline const std::vector<std::string>& DesignOrder() {
    static const std::vector<std::string> order = {"glow",   "_BaseIco", "mirror", "wall",
                                                   "shadow", "line",     "bg"};
    return order;
}

// Everything of a layer that a design keeps, as one text: identity, bag, bytes, colour, flags.
std::string LayerState(const pv::cSVGItem& l);

// The design of these tests put into the host in DesignOrder, its effect layers rebuilt: a base
// icon, a background rectangle, an outlined star and the four effect layers of the base icon.
void BuildDesign(pv::testing::RenderHost& host);

// The design view's filling of CandidateLayers before a shadow editor opens: clones of the visible
// layers from that layer down whose names hold a shape word.
void FillCandidates(pv::testing::RenderHost& host, pv::KeyedCollection& candidates,
                    const std::string& fromKey);

// The colour panel as an editor sees it; a test "shows" it by raising the picks it scripts.
struct FakePanel : pv::ColorSelectionPanel {
    std::shared_ptr<pv::WidgetOwner> body = std::make_shared<pv::WidgetOwner>();
    int32_t opening = -2;
    bool emptyButton = true;
    std::shared_ptr<pv::WidgetOwner> Body() override { return body; }
    void Color(int32_t c) override { opening = c; }
    void ShowEmptyButton(bool show) override { emptyButton = show; }
};

// The settings object on a fresh main database in a folder of its own.
struct SettingsDatabase {
    explicit SettingsDatabase(const std::string& name);
    ~SettingsDatabase();
    SettingsDatabase(const SettingsDatabase&) = delete;
    SettingsDatabase& operator=(const SettingsDatabase&) = delete;
    std::string Stored(const std::string& key) const;

    std::string dir;
    std::shared_ptr<pv::SqliteConnection> cnn;
    std::shared_ptr<pv::cConfig> config;
};

class EditorTest : public ::testing::Test {
  public:
    void SetUp() override;
    void TearDown() override;

    std::shared_ptr<pv::cSVGItem> Layer(const std::string& key) const { return host->design.Layer(key); }
    void FillCandidates(const std::string& fromKey) { fxtest::FillCandidates(*host, *candidates, fromKey); }
    pv::EditorContext Context(const std::shared_ptr<pv::cSVGItem>& layer);

    // Creates the editor on the layer (nullptr: none), puts it into the form and calls Init, as the
    // design view does; Changed is counted and (like the design view's handler) redraws nothing.
    template <class E> std::shared_ptr<E> Open(const std::string& key) {
        auto e = std::make_shared<E>(Context(key.empty() ? nullptr : Layer(key)));
        Host(e, E::DialogWidth, E::DialogHeight);
        e->Changed.Connect([this] { ++changed; });
        e->Init();
        return e;
    }
    void Host(const std::shared_ptr<pv::WidgetOwner>& editor, double width, double height);

    // The message boxes shown ("title|message|style|remember key"); each answers `answer`.
    std::vector<std::string> messages;
    int answer = 6;

    // Every layer's state by key.
    std::map<std::string, std::string> Design() const;
    std::string Stored(const std::string& key) const { return settings->Stored(key); }

    // Input as the user gives it: a click on the up-down's upper or lower arrow; a click on a path of
    // keys below the editor ("btnOk", "vlstBg").
    void Arrow(pv::cwUpDown& upDown, bool down, int times = 1);
    // Replaces the box's text by typing, as the user does after selecting all of it; an empty text
    // deletes it.
    void Type(pv::cwTextBox& box, const std::string& text);
    // Wheel notches over the widget's centre (a positive notch turns it away from the user).
    void Wheel(pv::WidgetCore& over, int notches);
    void Click(const std::string& path, int shift = 0);
    // Chooses a row of the editor's transparency list in its open list, as the user does.
    void ChooseTransparency(pv::cwEffectEditor& editor, const std::string& text);
    bool DialogOpen() const { return form && form->Visible(); }

    std::shared_ptr<pv::testing::RenderHost> host;
    std::shared_ptr<pv::KeyedCollection> candidates;
    std::shared_ptr<pv::SvgRenderer> renderer;
    std::unique_ptr<SettingsDatabase> settings;
    std::shared_ptr<pv::FormWindow> form;
    std::shared_ptr<pv::WidgetOwner> hosted;
    std::vector<std::string> errors;
    pv::ErrorReport previousReport;
    int changed = 0;
    int32_t shift = 0;
};

} // namespace fxtest
