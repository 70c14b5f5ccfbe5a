// Random sequences of the design view's commands on a small design, each step driven through the view's
// handlers as the user would trigger them (only commands the tool bars enable), and after every step the
// view checked against the design: every effect layer names an existing symbol, the very layer it was
// made for, and no effect layer goes while its symbol stays; the canvas shows a fresh render of the
// design (effect layers built anew from their symbols); the list, its thumbnails and the opacity panel
// show the layers; the Undo and Redo items follow the history; undo then redo, and a template saved and
// loaded again, give back the same pixels; the export draws what the canvas shows; nothing is left held
// or open, the side panels show the current layer and every enabled state is the one its rule gives.
// Besides the layer commands, the steps delete and replace library elements, visit the Icons tab and
// hand over icons, step the base icon, switch eyes, press keys on the canvas, run the settings menu and
// its editors, the fill options, swatches, filters with their gradient and replacement dialogs, the
// zoom slider, the position picker, both opacity boxes and row drags, and drag gradient stops, colours
// in the colour adjustment panel (for the current layer or all layers), the pipette and layers on the
// canvas. They type values into every box of the side panels (the colour panel's hex, R, G, B, H, S and
// L, the zoom and the opacity), ended by Return or Tab, or turn the wheel over it: a value that changes
// the design is one undo state, undo gives back the design as before it and redo the design after it. The design's follow-ups are counted as its listeners hear them: every move of a drag that
// changes a layer is one follow-up, a layer is told at most once in a follow-up, no follow-up starts
// inside another, and the checks after a step, which only read, start none.
//
// Reproducible: PV_DESIGN_SEED picks the seed (else three fixed ones), PV_DESIGN_STEPS the number of steps.
// A failing run prints its seed and the steps up to the failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <deque>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ShownViewFixture.h"
#include "app/AppContext.h"
#include "app/cfToolDialog.h"
#include "app/cfToolPopUp.h"
#include "colour/cwColorAdjust.h"
#include "colour/cwColorButton.h"
#include "colour/cwColorSlider.h"
#include "app/modTemplateHost.h"
#include "data/cwLoadTemplate.h"
#include "data/cwSaveTemplate.h"
#include "design/cModel.h"
#include "design/cwCanvas.h"
#include "effects/cwClipWithIcon.h"
#include "effects/cwEffectEditor.h"
#include "effects/cwFillOptions.h"
#include "effects/cwOpacity.h"
#include "effects/cwOpacity1.h"
#include "effects/cwRotation.h"
#include "export/ExportJob.h"
#include "export/cPreviewItem.h"
#include "filters/cwColorReplace3.h"
#include "filters/cwColorSettings.h"
#include "filters/cwGradSlider.h"
#include "filters/cwGradient.h"
#include "app/AppView.h"
#include "colour/cwColorThemes.h"
#include "design/cwPosQuad.h"
#include "model/cColorItem.h"
#include "model/cHistory.h"
#include "platform/ui/FormView.h"
#include "platform/widgets/WidgetRegistry.h"
#include "platform/widgets/cwMenu.h"
#include "widgets/cwSlider.h"
#include "model/DesignRender.h"
#include "model/LayerCodes.h"
#include "model/modPixelOps.h"
#include "platform/core/KeyedCollection.h"
#include "platform/core/VbRules.h"
#include "platform/db/DataSource.h"
#include "platform/db/cRecordset.h"
#include "platform/gfx/PathData.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/widgets/cwTree.h"
#include "widgets/cwDropDownList.h"
#include "widgets/cwTextBox.h"

using namespace pv;
using namespace designtest;

namespace {

enum class Op {
    Select,
    AddElement,
    AddText,
    CopyPaste, // Ctrl+C on the selected row, Ctrl+V on another
    Paste,
    Duplicate,
    Delete,
    MoveUp,
    MoveDown,
    Effect, // an entry of the effects menu
    ClipWithForm,
    ClipWithIcon,
    Outline,
    Undo,
    Redo,
    UndoRedo, // undo then redo: the same pixels
    SaveTemplate,
    LoadTemplate,
    DeleteElement,  // the element deleted from the library, answered Yes; layers of it keep their drawing
    ReplaceImage,   // the element list's Replace on the selected layer
    TabVisit,       // the Icons tab and back, the selection unchanged
    HandOver,       // other icons chosen on the Icons tab, then back
    StepIcon,       // "-" or "+" on the base icon's row
    EyeSwitch,      // the eye on a row
    CanvasKey,      // an arrow key (Shift at times) or Delete, answered in its question, on the canvas
    SettingsMenu,   // an entry of the layer settings menu, its editor closed with Ok or Cancel
    FillOptions,    // the fill-option popup: an option picked, the popup closed
    Swatch,         // a colour swatch
    Filter,         // a filter option, gradient and replacement with their dialogs
    ZoomSlider,     // pressed, moved, released
    Position,       // a cell of the position picker, at times a distance row
    OpacityPanel,   // the panel's value typed, or its scope switched
    OpacityPopup,   // the popup's value typed
    RowDrag,        // a row dragged onto another with the mouse
    StopDrag,       // a stop of the gradient editor dragged (Ok or Cancel)
    ColourDrag,     // a drag in the colour adjustment panel, for the current layer or all layers
    Pipette,        // the pipette dragged over colours and released
    CanvasDrag,     // a layer pressed on the canvas, dragged and released
    TypeValue,      // a value typed into a box of a side panel and ended by Return or Tab, or the wheel over it
};

const char* Name(Op op) {
    switch (op) {
    case Op::Select: return "select";
    case Op::AddElement: return "add element";
    case Op::AddText: return "add text";
    case Op::CopyPaste: return "copy, paste";
    case Op::Paste: return "paste";
    case Op::Duplicate: return "duplicate";
    case Op::Delete: return "delete";
    case Op::MoveUp: return "move up";
    case Op::MoveDown: return "move down";
    case Op::Effect: return "effects menu";
    case Op::ClipWithForm: return "clip with form";
    case Op::ClipWithIcon: return "clip with icon";
    case Op::Outline: return "outline";
    case Op::Undo: return "undo";
    case Op::Redo: return "redo";
    case Op::UndoRedo: return "undo then redo";
    case Op::SaveTemplate: return "save template";
    case Op::LoadTemplate: return "load template";
    case Op::DeleteElement: return "delete element";
    case Op::ReplaceImage: return "replace image";
    case Op::TabVisit: return "tab visit";
    case Op::HandOver: return "hand-over";
    case Op::StepIcon: return "step icon";
    case Op::EyeSwitch: return "eye switch";
    case Op::CanvasKey: return "canvas key";
    case Op::SettingsMenu: return "settings menu";
    case Op::FillOptions: return "fill options";
    case Op::Swatch: return "swatch";
    case Op::Filter: return "filter";
    case Op::ZoomSlider: return "zoom slider";
    case Op::Position: return "position";
    case Op::OpacityPanel: return "opacity panel";
    case Op::OpacityPopup: return "opacity popup";
    case Op::RowDrag: return "row drag";
    case Op::StopDrag: return "stop drag";
    case Op::ColourDrag: return "colour drag";
    case Op::Pipette: return "pipette";
    case Op::CanvasDrag: return "canvas drag";
    case Op::TypeValue: return "typed value";
    }
    return "?";
}

const char* const kEffectEntries[] = {"Glow", "Mirroring", "WallShadow", "ShadowLong", "Blur"};

struct Weighted {
    Op op;
    int weight;
};
const Weighted kWeights[] = {
    {Op::Select, 6},      {Op::AddElement, 4},   {Op::AddText, 2},      {Op::CopyPaste, 3},
    {Op::Paste, 2},       {Op::Duplicate, 4},    {Op::Delete, 4},       {Op::MoveUp, 3},
    {Op::MoveDown, 3},    {Op::Effect, 10},      {Op::ClipWithForm, 3}, {Op::ClipWithIcon, 4},
    {Op::Outline, 2},     {Op::Undo, 5},         {Op::Redo, 3},         {Op::UndoRedo, 4},
    {Op::SaveTemplate, 1}, {Op::LoadTemplate, 1},
    {Op::DeleteElement, 1}, {Op::ReplaceImage, 1}, {Op::TabVisit, 1},     {Op::HandOver, 2},
    {Op::StepIcon, 2},      {Op::EyeSwitch, 2},    {Op::CanvasKey, 4},    {Op::SettingsMenu, 5},
    {Op::FillOptions, 2},   {Op::Swatch, 3},       {Op::Filter, 3},       {Op::ZoomSlider, 2},
    {Op::Position, 2},      {Op::OpacityPanel, 2}, {Op::OpacityPopup, 1}, {Op::RowDrag, 2},
    {Op::StopDrag, 2},      {Op::ColourDrag, 2},   {Op::Pipette, 1},      {Op::CanvasDrag, 2},
    {Op::TypeValue, 4},
};
// What the new steps pick from.
const int kKeys[] = {vk::Left, vk::Right, vk::Up, vk::Down, vk::Delete};
const int32_t kFilters[] = {FilterMode::Unchanged, FilterMode::SingleColour, FilterMode::Grey, FilterMode::Replace,
                            FilterMode::Colorize,  FilterMode::HslShift,     FilterMode::Gradient};
const int32_t kSwatches[] = {0x2040F0, 0x10A010, 0xC03060, 0x303030, 0xF0F0F0};
// The boxes of the side panels a value is typed into.
const char* const kBoxes[] = {"hex", "sldRed", "sldGreen", "sldBlue", "sldHue", "sldSat", "sldLum", "zoom", "opacity"};

struct Step {
    Op op = Op::Select;
    int row = 0;          // the row selected first (modulo the rows there are)
    int other = 0;        // paste's row, the element's row, the template, the clip source
    std::string entry;    // the effects menu's entry
    bool ok = true;       // the editor closes with Ok (else Cancel)
    bool change = false;  // the editor changes a value before it closes
    std::string Text() const {
        std::ostringstream s;
        s << Name(op) << " row " << row;
        if (op == Op::Effect) s << " " << entry;
        if (op == Op::TypeValue) s << " " << kBoxes[other % std::size(kBoxes)] << (change ? " wheel" : ok ? " Return" : " Tab");
        if (op == Op::CopyPaste || op == Op::AddElement || op == Op::LoadTemplate || op == Op::ClipWithIcon ||
            op >= Op::DeleteElement)
            s << " other " << other;
        s << (ok ? " Ok" : " Cancel") << (change ? " changed" : "");
        return s.str();
    }
};

// A layer as the test knows it: its own number (kept through undo, redo and templates) and, for an effect
// layer, the number of the layer it was made for.
struct Row {
    int uid = 0;
    int madeFor = 0;
    std::string name;
    int32_t effType = 0;
};

bool IsEffect(const cSVGItem& l) {
    return l.EffType() != EffType::None;
}


int EnvInt(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

// The layer an effect layer draws from, as the design resolves the link.
std::shared_ptr<cSVGItem> SymbolOf(const cDesign& design, const cSVGItem& effect) { return design.SymbolOf(effect); }

// Pixels that differ by more than the tolerance in a channel, and the largest difference.
struct Diff {
    int pixels = 0, largest = 0;
};
Diff Compare(DrawingSurface& a, DrawingSurface& b, int tolerance = 24) {
    Diff d;
    PixelView2D<uint32_t> va, vb;
    if (a.Width() != b.Width() || a.Height() != b.Height() || !a.BindPixels2D(va)) return {-1, 255};
    if (!b.BindPixels2D(vb)) {
        a.ReleasePixels2D(va);
        return {-1, 255};
    }
    for (int y = 0; y < va.height; ++y) {
        const uint32_t* ra = va.Row(y);
        const uint32_t* rb = vb.Row(y);
        for (int x = 0; x < va.width; ++x) {
            int most = 0;
            for (int shift = 0; shift < 32; shift += 8)
                most = std::max(most, std::abs(int((ra[x] >> shift) & 255) - int((rb[x] >> shift) & 255)));
            d.largest = std::max(d.largest, most);
            d.pixels += most > tolerance;
        }
    }
    a.ReleasePixels2D(va);
    b.ReleasePixels2D(vb);
    return d;
}

// A surface's pixels bound for reading, in straight channels.
class Pixels {
  public:
    explicit Pixels(DrawingSurface& s) : s_(s) { bound_ = s_.BindPixels2D(v_); }
    ~Pixels() {
        if (bound_) s_.ReleasePixels2D(v_);
    }
    Pixels(const Pixels&) = delete;
    Pixels& operator=(const Pixels&) = delete;
    Rgba operator()(int x, int y) const {
        if (!bound_ || x < 0 || y < 0 || x >= v_.width || y >= v_.height) return {0, 0, 0, 0};
        const uint32_t p = v_(x, y);
        const int a = int(p >> 24);
        auto straight = [&](int c) { return a == 0 ? 0 : (c * 255 + a / 2) / a; };
        return {straight(int((p >> 16) & 255)), straight(int((p >> 8) & 255)), straight(int(p & 255)), a};
    }

  private:
    DrawingSurface& s_;
    PixelView2D<uint32_t> v_;
    bool bound_ = false;
};

const uint32_t kSeeds[] = {46, 3, 4};

class DesignSequence : public ShownViewFixture, public ::testing::WithParamInterface<uint32_t> {
  protected:
    void SetUp() override {
        ShownViewFixture::SetUp();
        if (HasFatalFailure()) return;
        ResourcesCnn()->ExecuteSql("Insert Into Texts (Language_ID, Name, Text, Tooltip) Values (2, "
                                   "'SavePreset', 'Save template', '')");
        env.LoadTexts();
        Cnn()->ExecuteSql("Insert Into Styles (ID, Name) Values (1, 'Flat')");
        Cnn()->ExecuteSql("Insert Into Themes (ID, Name) Values (1, 'Arrows')");
        headless::Resize(*main->Form, 1100, 760);
        view->HandleResize(1100, 760);
        headless::Pump();
        // Three layers overlapping on the canvas: a disc, a square and a background.
        AddImageLayer("101", "Disc", R"({"ZoomPercent":50,"OffsetX":-20,"OffsetY":-20})", true,
                      Svg("<circle cx='128' cy='128' r='120' fill='#f09020'/>"));
        AddImageLayer("102", "Square", R"({"ZoomPercent":45,"OffsetX":20,"OffsetY":18})", true,
                      Svg("<rect x='8' y='8' width='240' height='240' fill='#2050d0'/>"));
        AddImageLayer("103", "Background", "{}", true,
                      Svg("<rect x='0' y='0' width='256' height='256' fill='#708090'/>"));
        // The shape a long shadow falls on until it is bound to a background, as the start-up loads it.
        env.app->ShapeLibrary->Add(Variant(Layer(RectSvg(0, 0, 256, 256, "#000000"), "Filled_Rectangle")), "1");
        // One more image in the library only.
        const std::string star = Svg("<path d='M128 10 L160 100 L250 100 L180 160 L210 250 L128 195 "
                                     "L46 250 L76 160 L6 100 L96 100 Z' fill='#30b040'/>");
        Cnn()->ExecuteSql("Insert Into Images (ID, Name, SVG, Styles_ID, Themes_ID) Values (110, 'Star', ?, 1, 1)",
                          {Variant(Bytes(star.begin(), star.end()))});
        // The icons the Icons tab hands over, in another theme: a ring, a bar and a triangle.
        Cnn()->ExecuteSql("Insert Into Themes (ID, Name) Values (2, 'Handed')");
        const std::string shapes[] = {"<circle cx='128' cy='128' r='100' fill='none' stroke='#000' stroke-width='40'/>",
                                      "<rect x='20' y='90' width='216' height='76' fill='#000'/>",
                                      "<path d='M128 16 L240 232 L16 232 Z' fill='#000'/>"};
        for (int i = 0; i < 3; ++i) {
            const std::string svg = Svg(shapes[i]);
            const int32_t id = 120 + i;
            const std::string name = "Icon" + std::to_string(i);
            Cnn()->ExecuteSql("Insert Into Images (ID, Name, SVG, Styles_ID, Themes_ID) Values (?, ?, ?, 1, 2)",
                              {Variant(id), Variant(name), Variant(Bytes(svg.begin(), svg.end()))});
            auto icon = std::make_shared<cSVGItem>();
            icon->Init(Variant(id), Bytes(svg.begin(), svg.end()), name, nullptr, true, -1, 2, "{}");
            icons_.push_back(icon);
        }
        // The element list shows the theme's images.
        env.app->rsStylesThemes.reset();
        view->Init_TreeAndVlstOverlays();
        if (TreeRow("Arrows") < 0) view->treeOverlays->ToggleNode(TreeRow("Flat"));
        view->treeOverlays->ListIndex(-1);
        view->treeOverlays->ListIndex(TreeRow("Arrows"));
        ASSERT_GE(view->vlstOverlays->ListCount(), 4);

        restored_ = Design().StateRestored.Connect([this] { OnRestored(); });
        historyChanged_ = Design().HistoryChanged.Connect([this] { OnHistoryChanged(); });
        told_ = Design().LayerChanged.Connect([this](const std::shared_ptr<cSVGItem>& l) {
            heard_.push_back({Design().FollowUpCount(), l.get()});
        });
        Select(0);
        view->SetHistory(2);
        Adopt();
    }
    void TearDown() override {
        restored_ = {};
        historyChanged_ = {};
        told_ = {};
        headless::DropModalActions();
        ShownViewFixture::TearDown();
    }

    int TreeRow(const std::string& text) {
        TreeRowInfo r;
        for (int i = 0; view->TreeModel->DS->TreeRow(i, r); ++i)
            if (r.text == text) return i;
        return -1;
    }

    // ---- the identities of the layers ----
    struct Tag {
        int uid, madeFor;
    };
    std::map<const cSVGItem*, Tag> tags_;
    std::vector<std::shared_ptr<cSVGItem>> seen_; // keeps the tagged objects, so no address is reused
    int nextUid_ = 1;
    int baseUid_ = 0;
    int target_ = 0; // the layer the running step acts on
    std::optional<std::vector<Row>> align_;
    std::vector<std::string> alignProblems_;
    std::deque<std::vector<Row>> shadow_; // the history's states as rows, newest first
    int shadowPos_ = 0;
    int direction_ = 0; // +1 undo, -1 redo
    bool restoring_ = false;
    ScopedConnection restored_, historyChanged_;

    void TagAs(const std::shared_ptr<cSVGItem>& l, int uid, int madeFor) {
        tags_[l.get()] = {uid, madeFor};
        seen_.push_back(l);
    }
    const Tag* TagOf(const cSVGItem* l) const {
        auto it = tags_.find(l);
        return it == tags_.end() ? nullptr : &it->second;
    }
    // Layers not seen before: those of a restored state or a loaded template take the numbers of the
    // stored rows (matched in order by name and kind); others are new, an effect layer made for the
    // layer the step acts on.
    void Adopt() {
        // The base icon's layer is one layer to the test, whichever icon it shows and however it was made.
        for (int i = 0; i < Design().LayerCount(); ++i)
            if (Design().KeyAt(i) == "_BaseIco" && !TagOf(Design().LayerAt(i).get())) {
                // A layer that was the base icon and became another takes a number of its own, and its
                // effect layers with it: the base icon's number stays the base icon's.
                for (int j = 0; j < Design().LayerCount(); ++j) {
                    const auto was = Design().LayerAt(j);
                    auto it = tags_.find(was.get());
                    if (!baseUid_ || it == tags_.end() || it->second.uid != baseUid_) continue;
                    it->second.uid = nextUid_++;
                    for (int e = 0; e < Design().LayerCount(); ++e) {
                        const auto effect = Design().LayerAt(e);
                        auto et = tags_.find(effect.get());
                        if (et != tags_.end() && et->second.madeFor == baseUid_ && IsEffect(*effect) &&
                            Design().Layer(effect->EffSymbolKey()) == was)
                            et->second.madeFor = it->second.uid;
                    }
                }
                if (!baseUid_) baseUid_ = nextUid_++;
                TagAs(Design().LayerAt(i), baseUid_, 0);
            }
        if (align_) {
            const std::vector<Row> rows = std::move(*align_);
            align_.reset();
            size_t j = 0;
            for (int i = 0; i < Design().LayerCount(); ++i) {
                auto l = Design().LayerAt(i);
                if (TagOf(l.get())) continue;
                size_t k = j;
                while (k < rows.size() && !(rows[k].name == NameOf(i) && rows[k].effType == l->EffType()))
                    ++k;
                if (k == rows.size() && Design().KeyAt(i) == "_BaseIco") continue; // the icons shown now
                if (k == rows.size()) {
                    alignProblems_.push_back("row " + std::to_string(i) + " \"" + l->FriendlyName() +
                                             "\" is none of the stored layers " + RowsText(rows));
                    continue;
                }
                TagAs(l, rows[k].uid, rows[k].madeFor);
                j = k + 1;
            }
        }
        for (int i = 0; i < Design().LayerCount(); ++i) {
            auto l = Design().LayerAt(i);
            if (!TagOf(l.get())) TagAs(l, nextUid_++, IsEffect(*l) ? target_ : 0);
        }
    }
    // The base icon's row is named by its key: it shows whichever icon is handed over or stepped to.
    std::string NameOf(int i) {
        return Design().KeyAt(i) == "_BaseIco" ? "_BaseIco" : Design().LayerAt(i)->FriendlyName();
    }
    std::vector<Row> Rows() {
        std::vector<Row> rows;
        for (int i = 0; i < Design().LayerCount(); ++i) {
            auto l = Design().LayerAt(i);
            const Tag* t = TagOf(l.get());
            rows.push_back({t ? t->uid : 0, t ? t->madeFor : 0, NameOf(i), l->EffType()});
        }
        return rows;
    }
    static std::string RowsText(const std::vector<Row>& rows) {
        std::string s = "[";
        for (const Row& r : rows) {
            s += (s.size() > 1 ? ", " : "") + r.name + "#" + std::to_string(r.uid);
            if (r.effType) s += "->#" + std::to_string(r.madeFor);
        }
        return s + "]";
    }
    void OnHistoryChanged() {
        if (restoring_) {
            restoring_ = false;
            return;
        }
        // A stored state, as the history stores it (a clear stores the first one).
        Adopt();
        if (Design().History().HistoryCount() == 1) {
            shadow_.clear();
            shadowPos_ = 0;
        }
        for (int i = 1; i < shadowPos_ && !shadow_.empty(); ++i)
            shadow_.pop_front();
        while (int(shadow_.size()) > Design().History().Max() && !shadow_.empty())
            shadow_.pop_back();
        shadow_.push_front(Rows());
        shadowPos_ = 1;
    }
    void OnRestored() {
        restoring_ = true;
        shadowPos_ += direction_;
        if (shadowPos_ >= 1 && shadowPos_ <= int(shadow_.size())) align_ = shadow_[shadowPos_ - 1];
        Adopt();
    }

    // ---- driving the view ----
    std::mt19937 rng_;
    int Rand(int n) { return n <= 0 ? 0 : int(rng_() % uint32_t(n)); }

    cwToolBarItem* LayerItem(const char* key) { return cvIconDesignView::ToolItem(*view->tbarLayers, key); }
    cwToolBarItem* CanvasItem(const char* key) { return cvIconDesignView::ToolItem(*view->tbarCanvas2, key); }
    static bool On(cwToolBarItem* item) { return item && item->Widget().Enabled(); }
    void Click(const char* key, bool layerBar) {
        cwToolBar& bar = layerBar ? *view->tbarLayers : *view->tbarCanvas2;
        auto item = std::static_pointer_cast<cwToolBarItem>(bar.Widgets().Item(key));
        if (layerBar) view->tbarLayers_Click(item);
        else view->tbarCanvas2_Click(item);
    }

    // The dialogs the next command opens: an editor closes with Ok or Cancel (after a change when asked),
    // a question is answered Yes, the save dialog saves under the name.
    void AnswerDialogs(const Step& s, const std::string& templateName) {
        for (int i = 0; i < 4; ++i)
            headless::OnModal([this, s, templateName](FormWindow& f) { Answer(f, s, templateName); });
    }
    void Answer(FormWindow& f, const Step& s, const std::string& templateName) {
        if (view->SaveTemplate) {
            view->SaveTemplate->txtName().Text(templateName);
            view->SaveTemplate->txtDescription().Text("sequence");
            headless::Click(f, "ToolWindows/btnSave");
        } else if (f.Widgets().Exists("ToolWindows")) {
            auto owner = f.Widgets().Item("ToolWindows");
            auto& children = owner->Widget().Widgets();
            if (children.Exists("btnYes")) {
                const bool no = s.op == Op::CanvasKey && !s.ok && children.Exists("btnNo");
                headless::Click(f, no ? "ToolWindows/btnNo" : "ToolWindows/btnYes");
            } else if (auto gradient = std::dynamic_pointer_cast<cwGradient>(owner)) {
                if (s.op == Op::StopDrag) DragStop(*gradient, s);
                if (s.change) gradient->InvertClicked();
                if (s.ok) gradient->Ok();
                else gradient->Cancel();
            } else if (auto replace = std::dynamic_pointer_cast<cwColorReplace3>(owner)) {
                if (s.change) replace->ColorChosen(kSwatches[s.other % 5]);
                if (s.ok) replace->Ok();
                else replace->Cancel();
            } else if (auto body = std::dynamic_pointer_cast<cwEditorBody>(owner)) {
                // The editor's own copy: defaults it gives the layer when it opens go back too. An effect layer
                // is made anew from its symbol after the put back, so its keys are not the copy's.
                const auto& edited = Design().CurrentLayer();
                const Opening opened = s.ok || !body->SavedItem() || !edited || IsEffect(*edited)
                                           ? Opening{}
                                           : Opening{edited, body->SavedItem(), nullptr};
                if (s.change) Change(*body, s);
                if (s.ok) body->btnOk_Click();
                else body->btnCancel_Click();
                LookAtPutBack(opened, "the editor's Cancel");
            }
        }
        if (f.Loaded() && f.Visible()) f.Hide();
    }
    // A value of the editor changed as the user would: another transparency row, another clip source.
    void Change(cwEditorBody& body, const Step& s) {
        if (auto rotation = dynamic_cast<cwRotation*>(&body)) {
            rotation->Angle_AngleChanged(15 * (1 + s.other % 23));
            return;
        }
        if (auto clip = dynamic_cast<cwClipWithIcon*>(&body)) {
            const int n = clip->OverlayIcons().ListCount();
            if (n > 0) clip->OverlayIcons().ListIndex(s.other % n);
            return;
        }
        auto editor = dynamic_cast<cwEffectEditor*>(&body);
        if (!editor || !editor->Widget().Widgets().Exists("DropDnOpacity")) return;
        auto ds = editor->DropDnOpacity().DataSource();
        if (!ds) return;
        ds->Find(std::to_string(40 + 10 * (s.other % 5)));
        editor->DropDnOpacity_Click();
    }

    Step Generate() {
        Step s;
        int total = 0;
        for (const Weighted& w : kWeights) total += w.weight;
        int pick = Rand(total);
        for (const Weighted& w : kWeights) {
            if (pick < w.weight) {
                s.op = w.op;
                break;
            }
            pick -= w.weight;
        }
        // The design stays small: at its largest, a step that would add a layer deletes one.
        const bool adds = s.op == Op::AddElement || s.op == Op::AddText || s.op == Op::CopyPaste ||
                          s.op == Op::Paste || s.op == Op::Duplicate || s.op == Op::Effect;
        if (adds && Design().LayerCount() >= kMostLayers) s.op = Op::Delete;
        s.row = Rand(64);
        s.other = Rand(64);
        s.entry = kEffectEntries[Rand(5)];
        s.ok = Rand(3) != 0;
        s.change = Rand(2) != 0;
        return s;
    }

    // The newest stored state when a command left a change the history stores with the next one.
    const DispatchObject* unstoredAfter_ = nullptr;
    const DispatchObject* NewestState() {
        const auto& states = Design().History().States();
        return states.empty() ? nullptr : states.front().ToObject().get();
    }

    // A restore builds text and effect layers anew, and with them a clip with icon's outline, traced again
    // from the clip source as it is then; an outline traced before the source's picture changed (its
    // outline toggled, say) is not traced again by itself, so the restore brings back another one. With
    // plainToo, the outlines of other layers too (a restore may trace them again).
    bool StaleIconClip(bool plainToo = false) {
        cDesign& d = Design();
        for (int i = 0; i < d.LayerCount(); ++i) {
            auto l = d.LayerAt(i);
            if (l->ClipIOverlayKey().empty() || (!plainToo && l->TextContent().empty() && !IsEffect(*l))) continue;
            auto source = d.LinkedLayer(l->ClipIOverlayKey(), l->ClipIOverlayUid());
            if (!source) continue;
            auto o = source->Clone();
            o->ClipIOffset(l->ClipIOffset());
            const auto traced = modPixelOps::GetPathFromIcon(*o);
            const auto held = l->ClipIPath();
            if (!traced || !held) {
                if (traced != held) return true;
                continue;
            }
            const auto& a = traced->Segments();
            const auto& b = held->Segments();
            if (a.size() != b.size()) return true;
            for (size_t k = 0; k < a.size(); ++k)
                if (a[k].kind != b[k].kind || a[k].pts[0] != b[k].pts[0] ||
                    (a[k].kind == PathData::CurveTo && (a[k].pts[1] != b[k].pts[1] || a[k].pts[2] != b[k].pts[2])))
                    return true;
        }
        return false;
    }

    std::map<std::string, std::pair<std::vector<Row>, std::shared_ptr<DrawingSurface>>> templates_;
    std::vector<std::string> templateNames_;
    std::map<std::string, std::string> templateShows_; // the base icon shown when saved

    // Runs the step; false when the view offered no such command (nothing happened).
    bool Run(const Step& s, int number) {
        const int count = Design().LayerCount();
        const int row = count ? s.row % count : -1;
        auto selectFirst = [&] {
            if (row < 0) return false;
            Select(row);
            target_ = TagOf(Design().LayerAt(row).get()) ? TagOf(Design().LayerAt(row).get())->uid : 0;
            return true;
        };
        target_ = 0;
        const std::string templateName = "T" + std::to_string(number);
        AnswerDialogs(s, templateName);
        switch (s.op) {
        case Op::Select:
            return selectFirst();
        case Op::AddElement:
            view->vlstOverlays->ListIndex(s.other % view->vlstOverlays->ListCount());
            view->AddSelectedElement();
            return true;
        case Op::AddText:
            if (row >= 0) selectFirst();
            if (!On(CanvasItem("Text"))) return false;
            Click("Text", false);
            return true;
        case Op::CopyPaste:
            if (!selectFirst() || IsEffect(*Design().CurrentLayer())) return false;
            headless::KeyDown(*main->Form, 'C', vk::CtrlMask);
            headless::KeyUp(*main->Form, 'C', vk::CtrlMask);
            Select(s.other % count);
            [[fallthrough]];
        case Op::Paste:
            if (!env.app->CopiedLayer) return false;
            if (s.op == Op::Paste && row >= 0) selectFirst();
            view->Canvas->Widget().SetFocus();
            headless::KeyDown(*main->Form, 'V', vk::CtrlMask);
            headless::KeyUp(*main->Form, 'V', vk::CtrlMask);
            return true;
        case Op::Duplicate:
            // From the layer settings menu, which offers it for layers without an effect.
            if (!selectFirst() || IsEffect(*Design().CurrentLayer()) || !view->BuildLayerSettingsMenu() ||
                !view->MenuSettings->HasSubItem("DuplicateLayer"))
                return false;
            view->DuplicateLayer();
            return true;
        case Op::Delete:
            if (!selectFirst() || !On(LayerItem("Minus"))) return false;
            view->DeleteSelectedLayer();
            return true;
        case Op::MoveUp:
        case Op::MoveDown: {
            const char* key = s.op == Op::MoveUp ? "ArrowUp" : "ArrowDown";
            if (!selectFirst() || !On(LayerItem(key))) return false;
            Click(key, true);
            return true;
        }
        case Op::Effect: {
            // The menu's states as the row's load set them (for a hidden layer the command is off).
            if (!selectFirst()) return false;
            auto entry = view->MenuEffects->SubItems(s.entry);
            if (!On(CanvasItem("Effects")) || !entry || !entry->Enabled()) return false;
            view->RunEffectsMenuEntry(s.entry);
            return true;
        }
        case Op::ClipWithForm: {
            if (!selectFirst() || !On(CanvasItem("ClipWithForm"))) return false;
            cwToolBarItem& item = *CanvasItem("ClipWithForm");
            item.Checked(!item.Checked());
            Click("ClipWithForm", false);
            return true;
        }
        case Op::ClipWithIcon: {
            if (!selectFirst() || !On(CanvasItem("ClipWithIcon"))) return false;
            const auto layer = Design().LayerAt(row);
            const bool clipped = layer->ClipExists();
            const DispatchObject* newest = NewestState();
            Click("ClipWithIcon", false);
            // The command ends the form clip and the history stores that with the next change.
            if (clipped && !layer->ClipExists() && NewestState() == newest) unstoredAfter_ = newest;
            return true;
        }
        case Op::Outline: {
            if (!selectFirst() || !On(CanvasItem("Line"))) return false;
            cwToolBarItem& item = *CanvasItem("Line");
            item.Checked(!item.Checked());
            Click("Line", false);
            return true;
        }
        case Op::Undo:
        case Op::Redo: {
            const char* key = s.op == Op::Undo ? "Undo" : "Redo";
            if (!On(CanvasItem(key))) return false;
            direction_ = s.op == Op::Undo ? +1 : -1;
            Click(key, false);
            return true;
        }
        case Op::UndoRedo:
            return false; // run by the loop, which compares the pixels
        case Op::SaveTemplate: {
            if (count == 0) return false;
            Capture(); // the canvas's drawing goes into the thumbnail
            auto rows = Rows();
            auto pixels = FreshRender();
            templateShows_[templateName] = BaseIconShown();
            view->ShowSaveTemplate();
            templates_[templateName] = {rows, pixels};
            templateNames_.push_back(templateName);
            return true;
        }
        case Op::LoadTemplate: {
            if (templateNames_.empty()) return false;
            const std::string name = templateNames_[s.other % templateNames_.size()];
            align_ = templates_[name].first;
            LoadTemplateNamed(name);
            return true;
        }
        case Op::DeleteElement:
        case Op::ReplaceImage: {
            // The library keeps a few elements to add.
            cwVListNew& elements = *view->vlstOverlays;
            const bool del = s.op == Op::DeleteElement;
            if (elements.ListCount() < (del ? 3 : 1) || (!del && !selectFirst())) return false;
            elements.ListIndex(s.other % elements.ListCount());
            const char* key = del ? "Delete" : "Replace";
            if (!On(cvIconDesignView::ToolItem(*view->tbarOverlays, key))) return false;
            const auto replaced = del ? nullptr : Design().LayerAt(row);
            view->tbarOverlays_Click(
                std::static_pointer_cast<cwToolBarItem>(view->tbarOverlays->Widgets().Item(key)));
            // The layer with its new image is the same layer to its effect layers: it keeps its number.
            if (replaced && row < Design().LayerCount() && Design().LayerAt(row) != replaced)
                Retag(Design().LayerAt(row), *TagOf(replaced.get()));
            return true;
        }
        case Op::TabVisit: {
            const bool redo = Design().History().RedoEnabled();
            // The tab hands its selection over again, showing the first base icon: with another one shown
            // (stepped to), that is a change, which ends redo.
            // A design without the base icon's layer gets it back while icons are chosen.
            const bool shownAlready = ShowsFirstBaseIcon() && Design().BaseIconIndex() == 0 &&
                                      (!BaseIconShown().empty() || Design().SelectedIcons().Count() == 0);
            Tab(1);
            Tab(2);
            if (shownAlready && Design().History().RedoEnabled() != redo)
                stepProblems_.push_back("a visit to the Icons tab with the same icons turned Redo off");
            return true;
        }
        case Op::HandOver: {
            // A non-empty set of the three icons, the first chosen one shown.
            const int mask = 1 + s.other % 7;
            Tab(1);
            Design().SelectedIcons().RemoveAll();
            for (size_t i = 0; i < icons_.size(); ++i)
                if (mask & (1 << i))
                    Design().SelectedIcons().Add(Variant(icons_[i]), icons_[i]->FriendlyName());
            Design().NotifySelectedIconsChanged();
            Tab(2);
            return true;
        }
        case Op::StepIcon: {
            const int base = RowOf("_BaseIco");
            if (base < 0 || !OnView(base)) return false;
            const std::string shown = Design().LayerAt(base)->ID().ToString();
            const DispatchObject* newest = NewestState();
            RowClick(base, s.ok ? kNextX : kPreviousX);
            // A step stores no state: redo gives back the icon shown when the newest state was stored.
            const int now = RowOf("_BaseIco");
            if (now >= 0 && Design().LayerAt(now)->ID().ToString() != shown && NewestState() == newest)
                unstoredAfter_ = newest;
            return true;
        }
        case Op::EyeSwitch:
            if (!selectFirst() || !OnView(row)) return false;
            RowClick(row, kEyeX);
            return true;
        case Op::CanvasKey: {
            if (!selectFirst()) return false;
            const int key = kKeys[s.other % 5];
            const int shift = (s.other / 5) % 3 == 0 ? vk::ShiftMask : 0;
            view->Canvas->Widget().SetFocus();
            headless::KeyDown(*main->Form, key, shift);
            // The release of Delete goes to its question.
            if (key != vk::Delete) headless::KeyUp(*main->Form, key, shift);
            return true;
        }
        case Op::SettingsMenu: {
            if (!selectFirst() || !view->BuildLayerSettingsMenu()) return false;
            std::vector<std::string> keys;
            for (int i = 1; i <= view->MenuSettings->SubItemCount(); ++i)
                if (auto item = view->MenuSettings->SubItem(i); item->Enabled() && !item->IsSeparator())
                    keys.push_back(item->Key());
            if (keys.empty()) return false;
            menuEntry_ = keys[s.other % keys.size()];
            view->MenuPopUp = New_w<cwMenu>("cwMenu");
            view->MenuPopUp->MenuData(view->MenuSettings);
            view->MenuPopUp_Click(view->MenuSettings->Key() + ">" + menuEntry_);
            view->MenuPopUp_MenuDestroyed(false);
            return true;
        }
        case Op::FillOptions: {
            if (!selectFirst() || !On(CanvasItem("FillOptions"))) return false;
            Click("FillOptions", false);
            if (!view->FillOptions || !view->PopUp->Form || !view->PopUp->Form->Visible()) {
                stepProblems_.push_back("the fill options did not open");
                return true;
            }
            cwDropDownList& list = view->FillOptions->DropFillOptions();
            if (list.ListCount() > 0) {
                list.ListIndex(s.other % list.ListCount());
                view->FillOptions->DropFillOptions_Click();
            }
            view->PopUp_MouseClickOutside();
            return true;
        }
        case Op::Swatch: {
            if (!selectFirst() || !view->ColorThemes->Widget().Enabled()) return false;
            cColorItem colour;
            colour.Color(kSwatches[s.other % 5]);
            view->ColorThemes->ColorItem(colour);
            view->ColorThemes->ValueChanged.Raise();
            return true;
        }
        case Op::Filter: {
            if (!selectFirst() || !view->ColorSettings->Widget().Enabled()) return false;
            view->ColorSettings->FilterOptionClicked(kFilters[s.other % 7]);
            return true;
        }
        case Op::ZoomSlider: {
            if (!selectFirst() || !view->tbarCanvas->Widget().Enabled()) return false;
            view->sldZoom->MouseKeyDown = true;
            view->sldZoom_MouseDown();
            view->sldZoom->Value(20 + (s.other * 3) % 160);
            view->sldZoom->MouseKeyDown = false;
            view->sldZoom_MouseUp();
            return true;
        }
        case Op::Position: {
            if (!selectFirst() || !view->PosQuad->Widget().Enabled()) return false;
            view->PosQuad->CurPos(s.other % 10);
            if (s.change && view->DropDistance->Widget().Enabled() && view->DropDistance->ListCount() > 0)
                view->DropDistance->ListIndex((s.other * 5) % view->DropDistance->ListCount());
            return true;
        }
        case Op::OpacityPanel: {
            if (!selectFirst() || !view->Opacity1->Widget().Enabled()) return false;
            if (s.other % 4 == 0) {
                if (Design().UseGlobalOpacity()) view->Opacity1->optCurrLayer_Click();
                else view->Opacity1->optAllLayers_Click();
            } else {
                view->Opacity1->TxtOpacity().Text(std::to_string(10 + s.other));
            }
            return true;
        }
        case Op::OpacityPopup:
            if (!selectFirst()) return false;
            view->Opacity->TxtOpacity().Text(std::to_string(10 + s.other));
            return true;
        case Op::RowDrag: {
            if (count < 2 || !selectFirst()) return false;
            const int to = s.other % count;
            if (to == row || !OnView(row) || !OnView(to)) return false;
            Drag(row, to);
            return true;
        }
        case Op::StopDrag:
            // The gradient editor's answer drags a stop.
            if (!selectFirst() || !view->ColorSettings->Widget().Enabled()) return false;
            view->ColorSettings->FilterOptionClicked(FilterMode::Gradient);
            return true;
        case Op::ColourDrag: {
            if (!selectFirst() || !view->ColorAdjust->Widget().Enabled()) return false;
            view->ColorSettings->Layer(s.change ? 1 : 0); // all layers or the current one
            for (int k = 0; k < 3; ++k)
                OneFollowUp("a move in the colour panel", [&] {
                    // As the panel reports a slider's move: its colour shown, then told.
                    cColorItem colour;
                    colour.Color(kSwatches[(s.other + k) % 5]);
                    view->ColorAdjust->ColorItem(colour);
                    view->ColorAdjust->ValueChanged.Raise(view->ColorAdjust->ColorItem());
                });
            view->ColorAdjust->MouseUp.Raise();
            return true;
        }
        case Op::Pipette:
            if (!selectFirst() || !view->btnPipette->Widget().Enabled()) return false;
            for (int k = 0; k < 3; ++k)
                OneFollowUp("a move of the pipette",
                            [&] { view->btnPipette_ColorChanged(kSwatches[(s.other + k) % 5]); });
            view->btnPipette_MouseUp(kSwatches[(s.other + 2) % 5]);
            return true;
        case Op::CanvasDrag:
            if (!view->Canvas->Widget().Enabled()) return false;
            return DragOnCanvas(s);
        case Op::TypeValue:
            return selectFirst() && TypeIntoABox(s);
        }
        return false;
    }

    // A box of the side panels, shown and enabled: a value typed into it and ended by Return (ok) or Tab,
    // or (change) the wheel turned over it and the pointer moved away.
    bool TypeIntoABox(const Step& s) {
        const std::string which = kBoxes[s.other % std::size(kBoxes)];
        cwTextBox* box = nullptr;
        std::string typed = std::to_string(1 + (s.other * 37 + s.row) % 250);
        if (which == "hex") {
            box = &view->ColorAdjust->HexBox();
            char hex[8];
            std::snprintf(hex, sizeof hex, "%06X", unsigned(kSwatches[(s.other + s.row) % 5]));
            typed = hex;
        } else if (which == "zoom") {
            box = &view->sldZoom->Thumb();
        } else if (which == "opacity") {
            box = &view->Opacity1->TxtOpacity();
        } else {
            box = view->ColorAdjust->Slider(which).ValueBox();
        }
        if (!view->ColorAdjust->Expanded()) {
            view->ColorAdjust->Expanded(true);
            headless::AdvanceClock(500);
        }
        if (!box || !box->Widget().IsEffectivelyEnabled() || !box->Widget().IsEffectivelyVisible()) return false;
        FormWindow& f = *main->Form;
        double x = 0, y = 0, w = 0, h = 0;
        box->Widget().AbsolutePixelRect(x, y, w, h);
        if (s.change) {
            headless::MouseMove(f, x + w / 2, y + h / 2);
            for (int k = 0; k <= s.row % 3; ++k) headless::Wheel(f, x + w / 2, y + h / 2, s.other % 2 ? 1 : -1);
            headless::MouseMove(f, 2, 2);
        } else {
            headless::Click(box->Widget());
            headless::PressKey(f, 'A', vk::CtrlMask);
            headless::TypeText(f, typed);
            headless::PressKey(f, s.ok ? vk::Return : vk::Tab);
        }
        headless::Pump();
        return true;
    }

    // ---- the design's follow-ups as its listeners hear them ----
    struct Heard {
        uint64_t round;
        const cSVGItem* layer;
    };
    std::vector<Heard> heard_;
    ScopedConnection told_;
    // The act is one follow-up of the design.
    void OneFollowUp(const std::string& what, const std::function<void()>& act) {
        const uint64_t before = Design().FollowUpCount();
        act();
        const uint64_t rounds = Design().FollowUpCount() - before;
        if (rounds != 1) stepProblems_.push_back(what + " made " + std::to_string(rounds) + " follow-ups");
    }
    // What was heard since the last look: no follow-up inside another (the rounds heard never go back),
    // no layer told twice in one.
    void LookAtWhatWasHeard(const std::function<void(const std::string&)>& problem) {
        std::set<std::pair<uint64_t, const cSVGItem*>> once;
        for (size_t i = 0; i < heard_.size(); ++i) {
            if (i > 0 && heard_[i].round < heard_[i - 1].round) {
                problem("a follow-up started while another told its layers");
                break;
            }
            if (!once.insert({heard_[i].round, heard_[i].layer}).second) {
                problem("a layer was told twice in one follow-up");
                break;
            }
        }
        heard_.clear();
    }
    // The checks only read: they start no follow-up and nothing is told.
    std::vector<std::string> CheckReading(const Step& s, const std::vector<Row>& before,
                                          std::shared_ptr<DrawingSurface>* rendered) {
        heard_.clear();
        const uint64_t rounds = Design().FollowUpCount();
        auto problems = Check(s, before, rendered);
        if (Design().FollowUpCount() != rounds || !heard_.empty())
            problems.push_back("the checks, which only read, told " + std::to_string(heard_.size()) +
                               " layer changes in " + std::to_string(Design().FollowUpCount() - rounds) +
                               " follow-ups");
        heard_.clear();
        return problems;
    }

    // A stop of the open gradient editor pressed, moved three times (each move one follow-up) and
    // released, below the strip at times (which removes it while more than two are left).
    void DragStop(cwGradient& gradient, const Step& s) {
        cwGradSlider* slider = gradient.Slider();
        const auto& layer = Design().CurrentLayer();
        if (!slider || !layer || layer->GradStops()->Count() == 0) return;
        const double from = slider->StopX(layer->GradStopsItem(s.other % layer->GradStops()->Count())
                                              ->Prop("Offset").ToDouble());
        slider->PressAt(from);
        const double by = (s.row % 2 ? 1 : -1) * (4 + s.other % 9);
        for (int k = 1; k <= 3; ++k)
            OneFollowUp("a move of a gradient stop", [&] { slider->DragTo(from + k * by); });
        slider->ReleaseAt(s.other % 3 == 0 ? cwGradSlider::Layout::RemoveBelow + 5 : 10);
    }

    // A layer pressed where the canvas shows one, dragged in four moves and released: the moves only show
    // where it goes (a layer with an anchor is made free at the first), the release moves it.
    bool DragOnCanvas(const Step& s) {
        cwCanvas& canvas = *view->Canvas;
        WidgetCore& w = canvas.Widget();
        const double margin = canvas.Border() / 2;
        std::vector<std::pair<double, double>> hits; // canvas units
        for (double uy = 8; uy < canvas.Height(); uy += 24)
            for (double ux = 8; ux < canvas.Width(); ux += 24) {
                int32_t rgb = 0;
                if (canvas.HitTest(margin + ux, margin + uy, rgb) >= 0)
                    hits.push_back({margin + ux, margin + uy});
            }
        if (hits.empty()) return false;
        const auto [cx, cy] = hits[size_t(s.other) % hits.size()];
        double x = 0, y = 0, width = 0, height = 0;
        w.AbsolutePixelRect(x, y, width, height);
        const double z = w.ZoomFactor();
        const double fromX = x + cx * z, fromY = y + cy * z;
        const double byX = ((s.other % 7) - 3) * 6 * z, byY = ((s.row % 5) - 2) * 6 * z;
        FormWindow& f = *main->Form;
        headless::MouseMove(f, fromX, fromY, 0);
        headless::MouseDown(f, fromX, fromY);
        for (int k = 1; k <= 4; ++k) {
            const uint64_t before = Design().FollowUpCount();
            headless::MouseMove(f, fromX + byX * k, fromY + byY * k, 1);
            const uint64_t rounds = Design().FollowUpCount() - before;
            if (rounds > (k == 1 ? 1u : 0u))
                stepProblems_.push_back("move " + std::to_string(k) + " on the canvas made " +
                                        std::to_string(rounds) + " follow-ups");
        }
        headless::MouseUp(f, fromX + byX * 4, fromY + byY * 4);
        headless::Pump();
        return true;
    }

    // ---- the new steps' means ----
    std::vector<std::shared_ptr<cSVGItem>> icons_; // what the Icons tab hands over
    std::vector<std::string> stepProblems_;
    std::string menuEntry_;
    static constexpr double kPreviousX = 70, kNextX = 50, kEyeX = 10; // from the row's right edge
    static constexpr double kStripY = 4;                              // from the row's bottom edge

    void Tab(int n) {
        auto bar = main->View->CurrentView()->Panels("pnlTabBar");
        headless::Click(bar->Widgets().Item("Tab" + std::to_string(n))->Widget());
        headless::Pump();
    }
    void Retag(const std::shared_ptr<cSVGItem>& l, Tag old) {
        if (const Tag* now = TagOf(l.get()))
            for (auto& state : shadow_)
                for (Row& r : state)
                    if (r.uid == now->uid) r.uid = old.uid;
        TagAs(l, old.uid, old.madeFor);
    }
    int RowOf(const std::string& key) {
        for (int i = 0; i < Design().LayerCount(); ++i)
            if (Design().KeyAt(i) == key) return i;
        return -1;
    }
    // The point in the window of a place in a row (units from the row's left and top edges).
    std::pair<double, double> RowPoint(int row, double relX, double relY) {
        cwVListNew& list = *view->vlstLayers;
        double x = 0, y = 0, w = 0, h = 0;
        list.Widget().AbsolutePixelRect(x, y, w, h);
        const double z = list.Widget().ZoomFactor();
        return {x + relX * z, y + (list.HeaderHeight() + (row - list.ScrollIndex()) * list.RowHeight() + 1 + relY) * z};
    }
    bool OnView(int row) {
        const int first = view->vlstLayers->ScrollIndex();
        return row >= first && row < first + view->vlstLayers->VisibleRows();
    }
    // A mouse click in the row's bottom strip, at that distance from its right edge.
    void RowClick(int row, double fromRight) {
        cwVListNew& list = *view->vlstLayers;
        const auto [x, y] = RowPoint(row, list.DrawWidth() - fromRight, list.RowHeight() - kStripY);
        FormWindow& f = *main->Form;
        headless::MouseMove(f, x, y, 0);
        headless::MouseDown(f, x, y);
        headless::MouseUp(f, x, y);
        headless::Pump();
    }
    // A press on a row, a move with the button held onto another, and the release there.
    void Drag(int from, int to) {
        auto at = [&](int row, double relX, double relY) { return RowPoint(row, relX, relY); };
        FormWindow& f = *main->Form;
        auto [px, py] = at(from, 20, 20);
        headless::MouseMove(f, px, py, 0);
        headless::MouseDown(f, px, py);
        auto [mx, my] = at(from, 24, 22);
        headless::MouseMove(f, mx, my, 1);
        auto [tx, ty] = at(to, 20, 20);
        headless::MouseMove(f, tx, ty, 1);
        headless::MouseUp(f, tx, ty);
        headless::Pump();
    }


    // ---- what the checks look at ----
    std::shared_ptr<DrawingSurface> Capture() {
        headless::AdvanceClock(100); // past the canvas's brief redraw lock
        return headless::Capture(*main->Form);
    }
    // The design drawn anew at the canvas's size from a copy whose effect layers are built again.
    std::shared_ptr<DrawingSurface> FreshRender() { return FreshRender(view->Canvas->Width(), view->Canvas->Height()); }
    std::shared_ptr<DrawingSurface> FreshRender(int w, int h) {
        auto copy = CopyDesign(Design());
        for (int i = 0; i < copy->LayerCount(); ++i) {
            auto l = copy->LayerAt(i);
            if (IsEffect(*l) && SymbolOf(Design(), *l)) l->SettingsRefresh();
        }
        auto surface = DrawingSurface::NewImage(w, h);
        {
            auto cc = surface->NewContext();
            RenderDesign(*copy, *cc, w, h, RenderOptions{});
        }
        return surface;
    }

    // Every check after a step; the problems found.
    std::vector<std::string> Check(const Step& s, const std::vector<Row>& before,
                                   std::shared_ptr<DrawingSurface>* rendered = nullptr) {
        std::vector<std::string> problems;
        auto problem = [&](const std::string& p) { problems.push_back(p); };
        for (const std::string& p : alignProblems_)
            problem("identity: " + p);
        alignProblems_.clear();
        for (const std::string& e : errors)
            problem("error reported: " + e);
        errors.clear();
        cDesign& d = Design();
        const int count = d.LayerCount();
        const auto rows = Rows();
        {
            std::set<int> uids;
            for (const Row& r : rows)
                if (!uids.insert(r.uid).second) problem("two layers are layer #" + std::to_string(r.uid));
        }

        // The list and the current layer.
        if (view->vlstLayers->ListCount() != count)
            problem("the list has " + std::to_string(view->vlstLayers->ListCount()) + " rows for " +
                    std::to_string(count) + " layers");
        const int selected = view->vlstLayers->ListIndex();
        if (selected >= 0 && selected < count && d.CurrentLayer() != d.LayerAt(selected))
            problem("the selected row " + std::to_string(selected) + " is not the current layer");
        if (view->HistoryPending() || view->SuspendHistory() || view->IsUpdating)
            problem("the view is left pending, suspended or updating");

        // Effect layers: the symbol exists and is the layer the effect was made for; one per symbol.
        std::map<int, int> effectsOf;
        for (int i = 0; i < count; ++i) {
            auto l = d.LayerAt(i);
            if (!IsEffect(*l)) continue;
            const std::string what = "the " + l->FriendlyName() + " layer at row " + std::to_string(i);
            auto symbol = SymbolOf(d, *l);
            if (!symbol) {
                problem(what + " names the symbol \"" + l->EffSymbolKey() + "\", which is gone");
                continue;
            }
            if (symbol == l || IsEffect(*symbol)) problem(what + " has an effect layer as its symbol");
            const Tag* tag = TagOf(l.get());
            const Tag* symbolTag = TagOf(symbol.get());
            if (tag && symbolTag && tag->madeFor != symbolTag->uid)
                problem(what + " was made for layer #" + std::to_string(tag->madeFor) + " but draws layer #" +
                        std::to_string(symbolTag->uid) + " (" + symbol->FriendlyName() + ", row " +
                        std::to_string(d.IndexOf(d.KeyOf(symbol.get()))) + ")");
            if (symbolTag && ++effectsOf[symbolTag->uid] > 1)
                problem("layer #" + std::to_string(symbolTag->uid) + " has more than one effect layer");
        }
        // No effect layer goes while its symbol stays, unless the step removed that one or replaced it.
        const bool historyStep = s.op == Op::Undo || s.op == Op::Redo || s.op == Op::LoadTemplate ||
                                 s.op == Op::UndoRedo;
        if (!historyStep) {
            std::set<int> now;
            for (const Row& r : rows)
                now.insert(r.uid);
            for (const Row& r : before) {
                if (!r.effType || now.count(r.uid) || !now.count(r.madeFor)) continue;
                if ((s.op == Op::Delete || s.op == Op::CanvasKey) && target_ == r.uid) continue;
                if (s.op == Op::Effect && target_ == r.madeFor) continue;
                problem("the " + r.name + " layer #" + std::to_string(r.uid) + " of layer #" +
                        std::to_string(r.madeFor) + " went, its symbol stayed");
            }
        }

        // The canvas: the design as drawn anew.
        auto shot = Capture();
        auto fresh = FreshRender();
        if (rendered) *rendered = fresh;
        if (!view->Canvas->TmpSrf) {
            problem("the canvas has drawn nothing");
        } else {
            const Diff diff = Compare(*view->Canvas->TmpSrf, *fresh);
            if (diff.pixels != 0)
                problem("the canvas differs from a fresh render in " + std::to_string(diff.pixels) +
                        " pixels (by up to " + std::to_string(diff.largest) + ")");
        }

        // The thumbnails of the rows on view: as drawn from what each layer holds now.
        cwVListNew& list = *view->vlstLayers;
        double lx = 0, ly = 0, lw = 0, lh = 0;
        list.Widget().AbsolutePixelRect(lx, ly, lw, lh);
        modPixelOps::SurfaceCache freshCache;
        const char* ground = GConfig()->ShowIconBG() ? "BasePat64" : "";
        for (int r = list.ScrollIndex(); r < count && r < list.ScrollIndex() + list.VisibleRows(); ++r) {
            auto clone = d.LayerAt(r)->Clone();
            if (clone->SvgBytesRef().empty()) continue; // the row draws no thumbnail
            // As the row draws it: a gradient gives the colours over the drawing's shape.
            auto thumb = modPixelOps::GetCachedThumbnail(*clone, freshCache, kThumbSize, 128, ground, kThumbMargin);
            if (!thumb) continue;
            const int x0 = int(lx + kThumbX), y0 = int(ly + list.HeaderHeight() +
                                                       (r - list.ScrollIndex()) * list.RowHeight() + kThumbY);
            int wrong = 0;
            Pixels wanted(*thumb), shown(*shot);
            for (int y = 0; y < kThumbSize; y += 2)
                for (int x = 0; x < kThumbSize; x += 2) {
                    const Rgba want = wanted(x, y);
                    if (want.a < 255) continue;
                    const Rgba got = shown(x0 + x, y0 + y);
                    wrong += std::abs(got.r - want.r) + std::abs(got.g - want.g) + std::abs(got.b - want.b) > 48;
                }
            if (wrong > 8)
                problem("the thumbnail of row " + std::to_string(r) + " (" + d.LayerAt(r)->FriendlyName() +
                        ") differs from the layer in " + std::to_string(wrong) + " probes");
        }

        // The opacity panel shows the current layer's opacity (or the whole design's).
        if (const auto& current = d.CurrentLayer()) {
            const double want = d.UseGlobalOpacity() ? d.GlobalOpacity() : current->Opacity();
            if (std::abs(view->Opacity1->Opacity() - want) >= 1)
                problem("the opacity panel shows " + std::to_string(view->Opacity1->Opacity()) + " for " +
                        std::to_string(want));
        }
        ViewState(problem);
        // The base icon's row steps on from the icon it shows.
        if (const int base = RowOf("_BaseIco"); base >= 0 && d.BaseIcons().Count() > 0) {
            auto at = std::dynamic_pointer_cast<cSVGItem>(d.BaseIcons().ItemAt(d.BaseIconIndex()).ToObject());
            if (!at || at->ID().ToInt() != d.LayerAt(base)->ID().ToInt())
                problem("the base icon's row shows icon " + d.LayerAt(base)->ID().ToString() +
                        ", its step index names " + (at ? at->ID().ToString() : std::string("none")));
        }
        // The export draws the item of the base icon shown as the canvas does.
        {
            const bool vary = RowOf("_BaseIco") >= 0 && d.BaseIcons().Count() > 0;
            ExportItems items(d, vary, false);
            if (items.Count() > 0) {
                const int item = vary ? ItemShown() : 0;
                cPreviewItem record;
                auto exported = DrawingSurface::NewImage(kExportSide, kExportSide);
                {
                    auto cc = exported->NewContext();
                    items.Draw(item, record, *cc, kExportSide);
                }
                const Diff diff = Compare(*FreshRender(kExportSide, kExportSide), *exported);
                if (diff.pixels != 0)
                    problem("the export's drawing of item " + std::to_string(item) + " differs from the design in " +
                            std::to_string(diff.pixels) + " pixels (by up to " + std::to_string(diff.largest) + ")");
            }
        }
        // Undo and Redo as the history allows them.
        if (On(CanvasItem("Undo")) != d.History().UndoEnabled())
            problem(std::string("Undo is ") + (On(CanvasItem("Undo")) ? "enabled" : "disabled") +
                    " while the history " + (d.History().UndoEnabled() ? "has" : "has no") + " older state");
        if (On(CanvasItem("Redo")) != d.History().RedoEnabled())
            problem(std::string("Redo is ") + (On(CanvasItem("Redo")) ? "enabled" : "disabled") +
                    " while the history " + (d.History().RedoEnabled() ? "has" : "has no") + " newer state");
        return problems;
    }

    static constexpr int kMostLayers = 8;
    static constexpr int kExportSide = 256;

    // The icon the base icon's layer shows; empty without one.
    std::string BaseIconShown() {
        const int base = RowOf("_BaseIco");
        return base < 0 ? std::string() : Design().LayerAt(base)->ID().ToString();
    }
    // No base icon's layer, or it shows the first of the base icons.
    bool ShowsFirstBaseIcon() {
        if (BaseIconShown().empty() || Design().BaseIcons().Count() == 0) return true;
        auto first = std::dynamic_pointer_cast<cSVGItem>(Design().BaseIcons().ItemAt(0).ToObject());
        return first && first->ID().ToString() == BaseIconShown();
    }

    // The export's item of the icon the base icon's layer shows.
    int ItemShown() {
        const int32_t shown = Design().LayerAt(RowOf("_BaseIco"))->ID().ToInt();
        for (int i = 0; i < Design().BaseIcons().Count(); ++i)
            if (auto icon = std::dynamic_pointer_cast<cSVGItem>(Design().BaseIcons().ItemAt(i).ToObject());
                icon && icon->ID().ToInt() == shown)
                return i;
        return 0;
    }

    // The view's own state: nothing held or open after a step, the panels showing the current layer, and
    // every enabled state as the view's rules give it for what is there now.
    void ViewState(const std::function<void(const std::string&)>& problem) {
        for (const std::string& p : stepProblems_)
            problem(p);
        stepProblems_.clear();
        if (view->Canvas->KeyIsDown || view->Canvas->MouseKeyDown || view->sldZoom->MouseKeyDown)
            problem("the canvas or the zoom slider is left held (its outline stays)");
        if (view->IsDragging || view->CurDragItem) problem("a drag is left going");
        if (view->PopUp->Form && view->PopUp->Form->Visible()) problem("the popup is left open");
        if (view->MenuPopUpOpen) problem("the menu is left open");
        if (ToolDialog().Form && ToolDialog().Form->Loaded() && ToolDialog().Form->Visible())
            problem("a tool window is left open");
        cDesign& d = Design();
        const int row = view->vlstLayers->ListIndex();
        if (row >= 0 && row < d.LayerCount() && d.CurrentLayer() == d.LayerAt(row)) {
            const cSVGItem& l = *d.CurrentLayer();
            if (l.Visible()) {
                if (view->sldZoom->Value() != CLng(l.ZoomPercent()))
                    problem("the zoom slider shows " + std::to_string(view->sldZoom->Value()) + " for " +
                            std::to_string(l.ZoomPercent()));
                if (view->PosQuad->CurPos() != view->PlacedBy(l)->Pos())
                    problem("the position picker shows " + std::to_string(view->PosQuad->CurPos()) + " for " +
                            std::to_string(view->PlacedBy(l)->Pos()));
                if (view->ColorSettings->Layer() == 0 && view->ColorSettings->ColorFilter() != l.Filter())
                    problem("the filter panel shows " + std::to_string(view->ColorSettings->ColorFilter()) +
                            " for " + std::to_string(l.Filter()));
            }
        }
        // The enabled and checked states, and what the rules make of them.
        auto states = [&] {
            std::map<std::string, std::pair<bool, bool>> out;
            for (cwToolBar* bar : {view->tbarCanvas2.get(), view->tbarLayers.get(), view->tbarOverlays.get()})
                for (const auto& w : bar->Widgets().Items())
                    if (auto item = std::dynamic_pointer_cast<cwToolBarItem>(w))
                        out[bar->Widget().Key() + "/" + w->Widget().Key()] = {item->Widget().Enabled(), item->Checked()};
            for (WidgetOwner* w : std::initializer_list<WidgetOwner*>{
                     view->tbarCanvas.get(), view->DropDistance.get(), view->ColorAdjust.get(), view->ColorThemes.get(),
                     view->ColorSettings.get(), view->PosQuad.get(), view->Opacity1.get()})
                out[w->Widget().Key()] = {w->Widget().Enabled(), false};
            return out;
        };
        const auto shown = states();
        view->SetLayersToolbarStates();
        view->SetCanvasToolbarStates();
        view->SetOverlaysToolbarStates();
        view->SetRightPanelEnabledStates();
        for (const auto& [key, want] : states()) {
            const auto got = shown.at(key);
            if (got.first != want.first) problem(key + " is " + (got.first ? "enabled" : "disabled") + ", its rule says otherwise");
            if (got.second != want.second) problem(key + " is " + (got.second ? "checked" : "unchecked") + ", its rule says otherwise");
        }
    }
    static constexpr int kThumbSize = 64, kThumbMargin = 5, kThumbX = 6, kThumbY = 4; // the row's place and its border

    // The whole run; "" when every step passed, else the report.
    std::string Play(uint32_t seed, int steps) {
        rng_.seed(seed);
        WatchForEqualStates();
        std::vector<std::string> log;
        for (int n = 1; n <= steps; ++n) {
            const Step s = Generate();
            const auto before = Rows();
            heard_.clear();
            std::vector<std::string> problems;
            try {
            if (s.op == Op::UndoRedo) {
                if (!On(CanvasItem("Undo"))) continue;
                // Redo gives back the newest stored state, without a change not stored yet.
                const bool unstored = unstoredAfter_ && NewestState() == unstoredAfter_;
                unstoredAfter_ = nullptr;
                const bool retraced = StaleIconClip();
                std::shared_ptr<DrawingSurface> now;
                problems = CheckReading(s, before, &now);
                const int selected = view->vlstLayers->ListIndex();
                log.push_back(std::to_string(n) + ": " + s.Text());
                direction_ = +1;
                Click("Undo", false);
                if (!On(CanvasItem("Redo"))) {
                    problems.push_back("after Undo, Redo is disabled");
                } else {
                    direction_ = -1;
                    Click("Redo", false);
                    std::shared_ptr<DrawingSurface> again;
                    LookAtWhatWasHeard([&](const std::string& p) { problems.push_back(p); });
                    for (auto& p : CheckReading(s, before, &again))
                        problems.push_back(p);
                    const Diff diff = Compare(*now, *again);
                    if (diff.pixels != 0 && !unstored && !retraced)
                        problems.push_back("undo then redo changed " + std::to_string(diff.pixels) +
                                           " pixels (by up to " + std::to_string(diff.largest) + ")");
                }
                if (selected >= 0 && selected < Design().LayerCount()) Select(selected);
            } else {
                const Opening opened = BeforeTheStep(s);
                const TypedStep typedStep = s.op == Op::TypeValue ? BeforeTyping() : TypedStep{};
                if (!Run(s, n)) {
                    headless::DropModalActions();
                    continue;
                }
                headless::DropModalActions();
                LookAtPutBack(opened, "Cancel of the filter's dialog");
                log.push_back(std::to_string(n) + ": " + s.Text());
                Adopt();
                LookAtWhatWasHeard([&](const std::string& p) { stepProblems_.push_back(p); });
                std::shared_ptr<DrawingSurface> rendered;
                problems = CheckReading(s, before, &rendered);
                if (s.op == Op::TypeValue && problems.empty()) LookBothWays(s, before, typedStep, problems);
                if (s.op == Op::LoadTemplate) {
                    // The design as it was saved. A store that keeps only the list of base icons loads
                    // showing the first of them.
                    const std::string name = templateNames_[s.other % templateNames_.size()];
                    if (BaseIconShown() == templateShows_[name]) {
                        const Diff diff = Compare(*templates_[name].second, *rendered);
                        if (diff.pixels != 0)
                            problems.push_back("the loaded template " + name + " differs from the saved design in " +
                                               std::to_string(diff.pixels) + " pixels");
                    } else if (!ShowsFirstBaseIcon()) {
                        problems.push_back("the loaded template " + name +
                                           " shows neither the base icon it was saved with nor its first");
                    }
                }
            }
            } catch (const std::exception& e) {
                if (log.empty() || log.back().rfind(std::to_string(n) + ":", 0) != 0)
                    log.push_back(std::to_string(n) + ": " + s.Text());
                problems.push_back(std::string("exception: ") + e.what());
            }
            if (!problems.empty()) {
                std::ostringstream out;
                out << "seed " << seed << " (PV_DESIGN_SEED=" << seed << " PV_DESIGN_STEPS=" << n
                    << "), step " << n << " failed:\n";
                for (const auto& p : problems)
                    out << "  - " << p << "\n";
                out << "layers now: " << RowsText(Rows()) << "\n";
                for (int i = 0; i < Design().LayerCount(); ++i) {
                    auto l = Design().LayerAt(i);
                    out << "  " << i << " " << Design().KeyAt(i) << " \"" << l->FriendlyName() << "\"";
                    if (IsEffect(*l)) out << " symbol " << l->EffSymbolKey();
                    if (l->ClipExists()) out << " form clip" << (l->ClipVisible() ? "" : " (hidden)");
                    if (!l->ClipIOverlayKey().empty()) out << " clipped by " << l->ClipIOverlayKey();
                    if (!l->ClipIBaseKey().empty()) out << " clips " << l->ClipIBaseKey();
                    if (l->Opacity() != 100) out << " opacity " << l->Opacity();
                    out << (l->Visible() ? "" : " hidden") << "\n";
                }
                out << "steps:\n";
                for (const auto& l : log)
                    out << "  " << l << "\n";
                return out.str();
            }
        }
        return "";
    }

    // ---- a typed value is one undo step, both ways ----
    struct TypedStep {
        std::vector<std::shared_ptr<cSVGItem>> layers;
        std::shared_ptr<DrawingSurface> drawn;
        const DispatchObject* current = nullptr; // the history's current state
        bool stored = false;                      // the design is that state
        int32_t opacity = 0;                      // the whole-design opacity pair
        bool useOpacity = false;
    };
    TypedStep BeforeTyping() {
        TypedStep t;
        for (int i = 0; i < Design().LayerCount(); ++i) t.layers.push_back(Design().LayerAt(i)->Clone());
        t.drawn = FreshRender();
        t.current = Design().History().CurrentState().ToObject().get();
        t.stored = IsCurrentState();
        t.opacity = Design().GlobalOpacity();
        t.useOpacity = Design().UseGlobalOpacity();
        return t;
    }
    // The design is the history's current state: nothing changed since it was stored (a base icon
    // stepped to, say, is stored with the next step).
    bool IsCurrentState() {
        auto state = std::dynamic_pointer_cast<cHistory>(Design().History().CurrentState().ToObject());
        if (!state || state->UseOpacityAllLayers != Design().UseGlobalOpacity() ||
            state->OpacityAllLayers != Design().GlobalOpacity() || state->Layers->Count() != Design().LayerCount())
            return false;
        for (int i = 0; i < Design().LayerCount(); ++i) {
            auto stored = std::dynamic_pointer_cast<cSVGItem>(state->Layers->ItemAt(i).ToObject());
            if (!stored || !Design().LayerAt(i)->SameAsStoredClone(*stored)) return false;
        }
        return true;
    }
    // The design holds what the step noted: the opacity pair, the layers as their clones, drawn as drawn.
    std::string Differs(const TypedStep& t) {
        if (Design().GlobalOpacity() != t.opacity || Design().UseGlobalOpacity() != t.useOpacity)
            return "the whole-design opacity differs";
        return Differs(t.layers, *t.drawn);
    }
    std::string Differs(const std::vector<std::shared_ptr<cSVGItem>>& layers, DrawingSurface& drawn) {
        if (int(layers.size()) != Design().LayerCount())
            return std::to_string(Design().LayerCount()) + " layers for " + std::to_string(layers.size());
        for (int i = 0; i < Design().LayerCount(); ++i)
            if (!Design().LayerAt(i)->SameAsStoredClone(*layers[size_t(i)]))
                return "layer " + std::to_string(i) + " (" + Design().LayerAt(i)->FriendlyName() + ") differs: " +
                       Design().LayerAt(i)->Settings() + " for " + layers[size_t(i)]->Settings() +
                       (Design().LayerAt(i)->ClipIPath() == layers[size_t(i)]->ClipIPath() ? "" : ", another clip path") +
                       (Design().LayerAt(i)->SvgBytesRef() == layers[size_t(i)]->SvgBytesRef() ? "" : ", another drawing");
        const Diff diff = Compare(drawn, *FreshRender());
        return diff.pixels == 0 ? "" : std::to_string(diff.pixels) + " pixels differ";
    }
    // After a typed value: a change of the design is exactly one new state, undo gives back the design
    // before it, redo the design after it (each checked as every step is).
    void LookBothWays(const Step& s, const std::vector<Row>& before, const TypedStep& t,
                      std::vector<std::string>& problems) {
        const TypedStep now = BeforeTyping();
        // New states go in front of the one current before, which they leave next to them.
        const auto& states = Design().History().States();
        int fresh = 0;
        if (now.current != t.current)
            while (fresh < int(states.size()) && states[size_t(fresh)].ToObject().get() != t.current) ++fresh;
        const bool changed = !Differs(t).empty();
        // A design changed since its last state (a base icon stepped to) is stored with the next step.
        if (!changed) {
            if (fresh != 0 && t.stored)
                problems.push_back("a typed value that changed nothing stored " + std::to_string(fresh) + " states");
            return;
        }
        if (fresh != 1) {
            problems.push_back("a typed value that changed the design stored " + std::to_string(fresh) + " states");
            return;
        }
        // A restore traces a clip with icon's outline again from its source as it is then (see StaleIconClip).
        const bool retraced = StaleIconClip(true);
        direction_ = +1;
        Click("Undo", false);
        // Undo goes back to the state stored last, which lacks what was changed since without a state.
        if (std::string d = Differs(t); !d.empty() && !retraced && t.stored)
            problems.push_back("undo of a typed value: " + d);
        for (auto& p : CheckReading(s, before, nullptr)) problems.push_back("after its undo: " + p);
        direction_ = -1;
        Click("Redo", false);
        if (std::string d = Differs(now); !d.empty() && !retraced)
            problems.push_back("redo of a typed value: " + d);
        for (auto& p : CheckReading(s, before, nullptr)) problems.push_back("after its redo: " + p);
    }

    // ---- Cancel puts back, and no undo state repeats the one before ----
    // The layer a dialog or editor works on, as it was when it opened (or before the step that opened it),
    // and the design drawn then (for the filter's dialogs).
    struct Opening {
        std::shared_ptr<cSVGItem> layer, held;
        std::shared_ptr<DrawingSurface> drawn;
        bool allLayers = false; // the filter's scope: the filter put back reaches the other layers too
    };
    Opening TakeOpening() {
        const auto& layer = Design().CurrentLayer();
        if (!layer || Design().IndexOf(layer.get()) < 0) return {};
        return {layer, layer->Clone(), FreshRender(), view->ColorSettings->Layer() != 0};
    }
    // After a Cancel: the layer holds all it held (colour item, filter, bag, drawing), and the design draws
    // as it did.
    void LookAtPutBack(const Opening& opened, const std::string& what) {
        if (!opened.layer || Design().IndexOf(opened.layer.get()) < 0) return;
        const cSVGItem &l = *opened.layer, &h = *opened.held;
        if (!l.SameAsStoredClone(h)) {
            std::ostringstream s;
            s << what << " left \"" << l.FriendlyName() << "\" changed: filter " << l.Filter() << " for "
              << h.Filter() << ", colour " << l.ColorItem()->Color() << " for " << h.ColorItem()->Color()
              << (l.Settings() == h.Settings() ? "" : ", bag " + l.Settings() + " for " + h.Settings())
              << (l.ClipIPath() == h.ClipIPath() ? "" : ", another clip path object")
              << (l.Visible() == h.Visible() && l.FillOptions() == h.FillOptions() ? "" : ", shown or fill")
              << (l.ClipIBaseUid() == h.ClipIBaseUid() && l.ClipIOverlayUid() == h.ClipIOverlayUid() &&
                          l.EffSymbolUid() == h.EffSymbolUid() && l.EffBGUid() == h.EffBGUid()
                      ? ""
                      : ", other links");
            stepProblems_.push_back(s.str());
            return;
        }
        if (opened.allLayers || !opened.drawn) return;
        const Diff diff = Compare(*opened.drawn, *FreshRender());
        if (diff.pixels != 0)
            stepProblems_.push_back(what + " left the design drawn otherwise in " + std::to_string(diff.pixels) +
                                    " pixels (by up to " + std::to_string(diff.largest) + ")");
    }
    // The filter's gradient or replacement dialog, and the layer editors, closed with Cancel.
    static bool CancelsAFilterDialog(const Step& s) {
        const int32_t mode = kFilters[s.other % 7];
        return !s.ok && (s.op == Op::StopDrag ||
                         (s.op == Op::Filter && (mode == FilterMode::Gradient || mode == FilterMode::Replace)));
    }
    static bool CancelsAnEditor(const Step& s) { return !s.ok && (s.op == Op::SettingsMenu || s.op == Op::Effect); }
    // Before a step that cancels a dialog: the row it acts on given a theme colour (one step of its own), so
    // that what Cancel puts back includes a colour; for the filter's dialogs, whose Cancel puts back what
    // the step began with, the opening taken.
    Opening BeforeTheStep(const Step& s) {
        if (!CancelsAFilterDialog(s) && !CancelsAnEditor(s)) return {};
        ColourTheRow(s);
        return CancelsAFilterDialog(s) ? TakeOpening() : Opening{};
    }
    void ColourTheRow(const Step& s) {
        const int count = Design().LayerCount();
        if (count == 0) return;
        Select(s.row % count);
        const auto& layer = Design().CurrentLayer();
        if (!layer || !layer->ColorItem()->IsEmptyRGB() || !view->ColorThemes->Widget().Enabled()) return;
        cColorItem colour;
        colour.Color(kSwatches[(s.other + 2) % 5]);
        view->ColorThemes->ColorItem(colour);
        view->ColorThemes->ValueChanged.Raise();
    }
    // A state stored next to an equal one would undo nothing.
    ScopedConnection equalStates_;
    void WatchForEqualStates() {
        equalStates_ = Design().HistoryChanged.Connect([this] {
            const auto& states = Design().History().States();
            if (restoring_ || states.size() < 2 || NewestState() != Design().History().CurrentState().ToObject().get())
                return;
            auto a = std::dynamic_pointer_cast<cHistory>(states[0].ToObject());
            auto b = std::dynamic_pointer_cast<cHistory>(states[1].ToObject());
            if (!a || !b || a->UseOpacityAllLayers != b->UseOpacityAllLayers ||
                a->OpacityAllLayers != b->OpacityAllLayers || a->Layers->Count() != b->Layers->Count())
                return;
            for (int i = 0; i < a->Layers->Count(); ++i) {
                auto x = std::dynamic_pointer_cast<cSVGItem>(a->Layers->ItemAt(i).ToObject());
                auto y = std::dynamic_pointer_cast<cSVGItem>(b->Layers->ItemAt(i).ToObject());
                if (a->Layers->KeyAt(i) != b->Layers->KeyAt(i) || !x || !y || !x->SameAsStoredClone(*y)) return;
            }
            stepProblems_.push_back("an undo state equal to the one before was stored");
        });
    }
};

// Three seeds of 900 steps: each step checks the view, the export and the history besides the canvas;
// 900 keep the three runs within the CI's time on one core.
TEST_P(DesignSequence, EveryStepLeavesTheViewShowingTheDesign) {
    const char* chosen = std::getenv("PV_DESIGN_SEED");
    if (chosen && *chosen && GetParam() != kSeeds[0]) GTEST_SKIP() << "PV_DESIGN_SEED plays its one seed";
    const uint32_t seed = uint32_t(EnvInt("PV_DESIGN_SEED", int(GetParam())));
    const int steps = EnvInt("PV_DESIGN_STEPS", 900);
    const std::string report = Play(seed, steps);
    EXPECT_EQ(report, "");
    errors.clear(); // those of the failing step are in the report
}

INSTANTIATE_TEST_SUITE_P(Seeds, DesignSequence, ::testing::ValuesIn(kSeeds));

} // namespace
