/*
 * Runs the main window: it builds the form and the zoomed menu bar at its top, connects their
 * events and passes them on to the view that is shown. The name of the form view's current view,
 * turned into a number, decides which view object fills a new panel or is resized. Tab clicks
 * change the view, other widget events go to the list handling, and keys reach undo, copy, paste
 * and help. The layout last applied to each view is remembered, so that a tab click repeats it
 * only after a change of size or zoom.
 */
#include "app/cfMain.h"
#include "app/modMain.h"

#include <cmath>

#include "app/AppView.h"
#include "app/cfToolDialog.h"
#include "widgets/cwTabItem.h"
#include "app/cwTitleBar.h"
#include "app/modGlobals.h"
#include "app/modMenus.h"
#include "app/modPanelLayoutDefs.h"
#include "data/cConfig.h"
#include "model/LayerCodes.h"
#include "model/cDesign.h"
#include "model/cSVGItem.h"
#include "model/cUndoRedo.h"
#include "platform/core/KeyedCollection.h"
#include "platform/core/Trap.h"
#include "platform/db/SqliteConnection.h"
#include "platform/io/FileSystem.h"
#include "platform/ui/Centred.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/FormView.h"
#include "platform/ui/FormWindow.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/ui/WidgetEngine.h"
#include "platform/widgets/WidgetRegistry.h"
#include "platform/widgets/cwMenu.h"
#include "widgets/WidgetServices.h"

namespace pv {

cfMain::cfMain() {
    auto layouts = CreateTwoPanelLayoutViews();
    auto& engine = WidgetEngine::Instance();
    View = engine.NewFormView(*layouts, ProductName, 2, 1024, 720);
    Form = View->Form();
    Form->SetMinSize(1024, 720);
    Form->IconImageKey("Logo");
    Form->BorderStyle(0);
    Form->AccessKeys("R");

    const double z = UserZoom();
    pnlMenuBar = FormFactory::CreateFormInWindow(Form, 0, 0, -1, 0, 0);
    pnlMenuBar->Root()->BackgroundImageKey("Titlebar");
    pnlMenuBar->Root()->ZoomFactor(z);
    // The bar's form is placed in window pixels but its widgets in zoomed units: at zoom 1.5 a
    // window 1536 pixels wide has a bar 72 pixels high, and the title bar inside is 1024 by 48
    // units.
    pnlMenuBar->Move(0, 0, Form->InnerWidth(), 48 * z);
    TitleBar = std::make_shared<cwTitleBar>();
    pnlMenuBar->Widgets().Add(TitleBar, "TitleBar", 0, 0, Form->InnerWidth() / z, 48, true);

    MenuHelp = engine.NewMenuItem("MenuHelp", "MenuHelp", "", true);
    AddMenuHelp(*MenuHelp);
    // Connected once to the window's own event rather than to a popup, because TabClick makes a
    // new popup for each opening and feeds its clicks into MenuPopUp_Click.
    connections_.emplace_back(MenuPopUp_Click.Connect([this](const std::string& path) {
        Trap("cfMain:MenuPopUp_Click", [&] { HelpMenuClick(MenuPopUp ? MenuPopUp->MenuData() : nullptr, path); });
    }));

    connections_.emplace_back(Form->Load.Connect([this] { Form_Load(); }));
    connections_.emplace_back(
        Form->ResizeWithDimensions.Connect([this](double w, double h) { Form_ResizeWithDimensions(w, h); }));
    connections_.emplace_back(Form->BubblingEvent.Connect(
        [this](const std::shared_ptr<DispatchObject>& s, const std::string& n, EventParams& p) {
            Form_BubblingEvent(s, n, p);
        }));
    connections_.emplace_back(Form->KeyDown.Connect([this](int& k, int& s) { Form_KeyDown(k, s); }));
    connections_.emplace_back(Form->KeyUp.Connect([this](int& k, int& s) { Form_KeyUp(k, s); }));
    connections_.emplace_back(Form->AccessKeyPress.Connect([this](int& k) { Form_AccessKeyPress(k); }));
    connections_.emplace_back(Form->QueryUnload.Connect([this](bool& c, int m) { Form_QueryUnload(c, m); }));
    connections_.emplace_back(Form->UnloadEvent.Connect([this](bool& c) { Form_Unload(c); }));
    connections_.emplace_back(pnlMenuBar->MouseDown.Connect(
        [this](int b, int s, double x, double y) { pnlMenuBar_MouseDown(b, s, x, y); }));
    connections_.emplace_back(pnlMenuBar->MouseMove.Connect(
        [this](int b, int s, double x, double y) { pnlMenuBar_MouseMove(b, s, x, y); }));
    connections_.emplace_back(pnlMenuBar->MouseUp.Connect(
        [this](int b, int s, double x, double y) { pnlMenuBar_MouseUp(b, s, x, y); }));
}

cfMain::~cfMain() = default;

void cfMain::TitleBarVersion(const std::string& text) { TitleBar->Version(text); }

namespace {
const DispatchTable& MainWindowMembers() {
    static const DispatchTable t = [] {
        DispatchTable t;
        using K = CallKind;
        auto self = [](DispatchObject& o) -> cfMain& { return static_cast<cfMain&>(o); };
        t.Add("TitleBarVersion", K::PropertyLet, [=](DispatchObject& o, std::span<Variant> a) {
            if (a.empty()) Raise(vberr::InvalidCall, "TitleBarVersion needs a text");
            self(o).TitleBarVersion(a.back().ToString());
            return Variant();
        });
        t.Add("View", K::PropertyGet,
              [=](DispatchObject& o, std::span<Variant>) { return Variant(self(o).View); });
        t.Add("Form", K::PropertyGet,
              [=](DispatchObject& o, std::span<Variant>) { return Variant(self(o).Form); });
        t.Add("pnlMenuBar", K::PropertyGet,
              [=](DispatchObject& o, std::span<Variant>) { return Variant(self(o).pnlMenuBar); });
        t.Add("TitleBar", K::PropertyGet,
              [=](DispatchObject& o, std::span<Variant>) { return Variant(self(o).TitleBar); });
        t.Add("MenuHelp", K::PropertyGet,
              [=](DispatchObject& o, std::span<Variant>) { return Variant(self(o).MenuHelp); });
        t.Add("Form_ResizeWithDimensions", K::Method, [=](DispatchObject& o, std::span<Variant> a) {
            self(o).Form_ResizeWithDimensions(Arg(a, 0).ToDouble(), Arg(a, 1).ToDouble());
            return Variant();
        });
        return t;
    }();
    return t;
}
} // namespace

Variant cfMain::Invoke(std::string_view name, CallKind kind, std::span<Variant> args) {
    if (auto fn = MainWindowMembers().Find(name, kind)) return (*fn)(*this, args);
    return DispatchObject::Invoke(name, kind, args);
}

int cfMain::MemberKinds(std::string_view name) const {
    return MainWindowMembers().Kinds(name);
}

// Gives an empty text while no view is shown, which ViewNumberOf turns into 0, a number that
// matches no view.
std::string cfMain::CurrentViewName() const {
    auto cur = View ? View->CurrentView() : nullptr;
    return cur ? cur->Name() : "";
}

void cfMain::Form_Load() {
    try {
        View->ShowView("IconDesignView", "pnlMain", -1);
    } catch (...) { // a view that cannot show leaves its panel empty; the window still opens
    }
}

void cfMain::Form_ResizeWithDimensions(double NewWidth, double NewHeight) {
    AppContext& g = G();
    // The normal position is recorded only in state 0. While the window is maximised the last
    // normal rectangle stays as it was, ready for restoring.
    if (g.MainWindowState == 0) {
        g.RestoreLeft = int32_t(std::nearbyint(Form->Left()));
        g.RestoreTop = int32_t(std::nearbyint(Form->Top()));
        g.RestoreWidth = int32_t(std::nearbyint(Form->Width()));
        g.RestoreHeight = int32_t(std::nearbyint(Form->Height()));
    }
    const double z = UserZoom();
    pnlMenuBar->Root()->ZoomFactor(z);
    pnlMenuBar->Move(0, 0, Form->InnerWidth(), 48 * z);
    auto cur = View->CurrentView();
    if (!cur) return;
    cur->Resize(0, 0, NewWidth, NewHeight, z);
    if (int n = ViewNumberOf(cur->Name())) {
        pv::View(n).HandleResize(NewWidth, NewHeight);
        // Noting the applied size here keeps TabClick from laying out the same view again at the
        // same size and zoom.
        laidOutAt_[cur->Name()] = {std::nearbyint(NewWidth), std::nearbyint(NewHeight), z};
    }
    // The menu-bar form is zoomed, so the title bar's units are pixels divided by the zoom.
    TitleBar->Widget().Move(0, 0, Form->InnerWidth() / z, 48);
    TitleBar->Widget().Refresh();
    if (cur->HasPanel("pnlTabBar")) cur->Panels("pnlTabBar")->Refresh();
}

void cfMain::Form_BubblingEvent(const std::shared_ptr<DispatchObject>& Sender, const std::string& EventName,
                                EventParams& P) {
    if (!Sender) return;
    if (EventName == "AddInitialWidgetsToPanel") {
        auto panel = std::dynamic_pointer_cast<LayoutPanel>(Sender);
        if (!panel) return;
        // The owner is found through the current view's name, not through the panel. In the
        // tab-bar panel the tabs are added after the view's own widgets.
        const int n = ViewNumberOf(CurrentViewName());
        if (n) pv::View(n).WidgetInit(*panel);
        if (panel->Name() == "pnlTabBar") BuildTabBar(*panel, n);
        return;
    }
    if (EventName == "W_Click") {
        if (auto tab = std::dynamic_pointer_cast<cwTabItem>(Sender)) {
            TabClick(*tab);
            return;
        }
    }
    ListEvent(*Sender, EventName, P);
}

void cfMain::TabClick(WidgetOwner& tab) {
    // Leaving the selection view (by any tab) hands the chosen icons to the design.
    if (CurrentViewName() == "IconSelectView") G().Design().UpdateSelection(false);
    const std::string& key = tab.Widget().Key();
    // The last character of the key is the tab's number: a key ending in 3 gives 3. An empty key
    // gives 0, and values outside 1 to 5 switch nothing.
    const int n = key.empty() ? 0 : key.back() - '0';
    if (n >= 1 && n <= 4) {
        const int shown = ViewNumberOf(CurrentViewName());
        // ViewExists is asked first because View would create a view merely to tell it to leave;
        // it is also false for 0, the number when no view is shown.
        if (shown != n && ViewExists(shown)) pv::View(shown).LeaveView();
        pv::View(n).SwitchToView();
    } else if (n == 5) {
        // Tab 5 opens the help menu as a popup and leaves the shown view in place, so LeaveView is
        // not called.
        MenuPopUp = New_w<cwMenu>("cwMenu");
        menuConnection_ = MenuPopUp->Click.Connect([this](const std::string& path) { MenuPopUp_Click.Raise(path); });
        MenuPopUp->ShowPopup(&tab.Widget(), MenuHelp, 1, 0);
    }
    if (auto cur = View->CurrentView()) {
        // A view shown for the first time, or for the first time since the window or the scale changed,
        // is laid out anew at the window's size and zoom like the view that was shown meanwhile.
        const LaidOut now{std::nearbyint(Form->InnerWidth()), std::nearbyint(Form->InnerHeight()), UserZoom()};
        auto last = laidOutAt_.find(cur->Name());
        // Sizes are rounded before they are stored and compared, so an exact comparison is enough:
        // a view fitted at 1024 by 720 and zoom 1 is left alone until one of the three numbers
        // changes.
        if (last == laidOutAt_.end() || last->second != now) {
            cur->Resize(0, 0, now.width, now.height, now.zoom);
            if (int shownNow = ViewNumberOf(cur->Name())) pv::View(shownNow).HandleResize(now.width, now.height);
            laidOutAt_[cur->Name()] = now;
        }
        if (!cur->BackgroundImageKey().empty() && !ShowAppBG()) cur->BackgroundImageKey("");
        else if (cur->BackgroundImageKey().empty() && ShowAppBG()) cur->BackgroundImageKey("Background");
    }
}

namespace {

// The row of the first entry whose key starts with the letter, or of the key that sorts nearest to it:
// the lists of icons and elements show their collections in the order of the keys.
int TypeAheadRow(const KeyedCollection& list, char letter) { return list.FindSortedIndex(std::string(1, letter), true); }

} // namespace

// Handles events from the lists, which it tells apart by widget key. Button and position come from
// the event's parameters, the row from the sender's HoverIndex, read by name since the sender is
// known only as a DispatchObject.
void cfMain::ListEvent(DispatchObject& sender, const std::string& EventName, EventParams& P) {
    auto* owner = dynamic_cast<WidgetOwner*>(&sender);
    if (!owner) return;
    const std::string& key = owner->Widget().Key();
    auto hoverIndex = [&] { return int(sender.Get("HoverIndex").ToLong()); };
    if (EventName == "W_MouseDown" && (key == "vlstOverlays" || key == "vlstLayers")) {
        G().Views().Design().OverlayMouseDownIndex(hoverIndex());
    } else if (EventName == "W_MouseMove" && key == "vlstOverlays") {
        if (P[0].ToLong() == 1)
            G().Views().Design().vlstOverlaysMouseMoveFromBubble(float(P[2].ToDouble()), float(P[3].ToDouble()));
    } else if (EventName == "W_MouseUp" && key == "vlstLayers" && Form->IsActive()) {
        // Releasing the right button over a row passes an empty key, which asks the design view to
        // close the tool window; HoverIndex -1 means no row is under the mouse.
        if (hoverIndex() != -1 && P[0].ToLong() == 2) G().Views().Design().ShowToolWindow("");
    } else if (EventName == "W_KeyUp") {
        // Type-ahead by letter; other keys (function keys, digits of the number pad) select nothing.
        const int64_t code = P[0].ToLong();
        if (code < 'A' || code > 'Z') return;
        int64_t count = 0;
        // Widgets other than lists can send key events too, so the test is to ask for ListCount
        // and take an error as the answer no.
        try {
            count = sender.Get("ListCount").ToLong();
        } catch (const VbError&) {
            return; // not a list
        }
        if (count <= 0) return;
        const KeyedCollection* list = nullptr;
        if (key == "vlstIcons") list = G().IconList.get();
        else if (key == "vlstSelectedIcons") list = &G().Design().SelectedIcons();
        else if (key == "vlstOverlays") list = G().OverlayList.get();
        if (!list) return;
        const int row = TypeAheadRow(*list, char(code));
        if (row < 0) return;
        // A true Tag marks a list shown in descending order, so the row is counted from the end:
        // with 10 entries, row 2 becomes 10 - 2 - 1 = 7.
        const bool descending = owner->Widget().Tag().ToBool();
        sender.Let("ListIndex", Variant(int32_t(descending ? count - row - 1 : row)));
    }
}

void cfMain::Form_KeyDown(int& KeyCode, int& Shift) {
    Trap("cfMain:Form_KeyDown", [&] {
        AppContext& g = G();
        // Stored before the test for the active window, so the modifier state is kept up to date
        // even for keys that do nothing else.
        g.LastShiftState = Shift;
        if (!Form->IsActive()) return;
        if (KeyCode == vk::F1) {
            if (FileSystem::FileExists(g.HelpPdfDocPath)) OpenInDesktop(g.HelpPdfDocPath);
            return;
        }
        // Shift must equal the Ctrl mask exactly, so Ctrl together with another modifier triggers
        // none of the commands below.
        if (CurrentViewName() != "IconDesignView" || Shift != vk::CtrlMask) return;
        cDesign& design = g.Design();
        switch (KeyCode) {
        case 'Z':
            if (design.History().UndoEnabled()) design.SetHistory(1);
            break;
        case 'Y':
            if (design.History().RedoEnabled()) design.SetHistory(0);
            break;
        case 'C': {
            // The layer of the selected row is the current layer.
            const auto& layer = design.CurrentLayer();
            const std::string layerKey = design.KeyOf(layer.get());
            // Layers without a key and the two special ones, _Overlay and _BaseIco, are not
            // copied; nor is a layer whose effect type is not None. The clipboard then keeps its
            // earlier content.
            if (layerKey.empty() || layerKey == "_Overlay" || layerKey == "_BaseIco") break;
            if (layer->EffType() != EffType::None) break;
            g.CopiedLayer = layer->Clone();
            g.CopiedLayerKey = layerKey;
            break;
        }
        case 'V':
            g.Views().Design().InsertLayer();
            break;
        default:
            break;
        }
    });
}

void cfMain::Form_KeyUp(int& KeyCode, int& Shift) {
    Trap("cfMain:Form_KeyUp", [&] { G().LastShiftState = 0; });
}

void cfMain::Form_AccessKeyPress(int& KeyUnicode) {
    Trap("cfMain:Form_AccessKeyPress", [&] {
        if (KeyUnicode != 'r' && KeyUnicode != 'R') return;
        // Saved at once so that the zoom of 1 outlasts the run. The window is then laid out again
        // and SwitchToView repeated, since that is where a view sets its panel sizes from the
        // zoom.
        if (auto config = GConfig()) {
            config->UserZoom(1.0);
            config->Save();
        }
        Form_ResizeWithDimensions(std::nearbyint(Form->InnerWidth()), std::nearbyint(Form->InnerHeight()));
        const int n = ViewNumberOf(CurrentViewName());
        if (n >= 1 && n <= 4) pv::View(n).SwitchToView();
    });
}

void cfMain::Form_QueryUnload(bool& Cancel, int UnloadMode) {
    // Every close from outside the program (title bar of the window manager, Alt+F4) asks as the close
    // button does; the program's own unload has asked already.
    if (UnloadMode == 1) return;
    Trap("cfMain:Form_QueryUnload", [&] { Cancel = !TitleBar->FormButtons->ConfirmClose(); });
}

void cfMain::Form_Unload(bool&) {
    try {
        // CloseDB comes before reset because dropping one shared pointer closes nothing while
        // another holder still has the connection. Each step has its own try block so that a
        // failing one does not stop the next.
        if (auto& c = Cnn()) c->CloseDB();
        Cnn().reset();
    } catch (...) { // closing goes on whatever one of its steps raises
    }
    try {
        if (auto& c = ResourcesCnn()) c->CloseDB();
        ResourcesCnn().reset();
    } catch (...) { // closing goes on whatever one of its steps raises
    }
    try {
        if (HasToolDialog()) {
            if (auto f = ToolDialog().Form) f->Unload();
            ReleaseToolDialog();
        }
    } catch (...) { // closing goes on whatever one of its steps raises
    }
}

void cfMain::pnlMenuBar_MouseDown(int Button, int, double X, double) {
    const double z = UserZoom();
    // X is in zoomed units and InnerWidth in pixels, hence the factors. With a window of 1536
    // pixels, zoom 1.5 and buttons 100 units wide, a left press arms dragging for X below 924, so
    // presses on the buttons do not start a drag.
    MenuBarDragArmed =
        Button == 1 && X * z < Form->InnerWidth() - TitleBar->FormButtons->Widget().Width() * z;
}

void cfMain::pnlMenuBar_MouseMove(int, int, double, double) {
    if (!MenuBarDragArmed) return;
    // Disarmed before the drag begins, so one press starts one drag even if no mouse-up arrives
    // afterwards.
    MenuBarDragArmed = false;
    Form->BeginCaptionDrag();
}

void cfMain::pnlMenuBar_MouseUp(int, int, double, double) { MenuBarDragArmed = false; }

cfMain& fMain() {
    auto& f = G().fMain;
    // The window is stored only after its constructor returns, so a call to fMain() from inside
    // that constructor would find the place still empty and build another.
    if (!f) f = std::make_shared<cfMain>();
    return *f;
}

void MainWindowRect(double& left, double& top, double& width, double& height) {
    // Reads the context's pointer instead of calling fMain(), which would create the window;
    // without one the rectangle is all zeros.
    auto main = HasAppContext() ? G().fMain : nullptr;
    if (!main || !main->Form) {
        left = top = width = height = 0;
        return;
    }
    left = main->Form->Left();
    top = main->Form->Top();
    width = main->Form->Width();
    height = main->Form->Height();
}

void CentredOnMainWindow(double width, double height, double& x, double& y) {
    double left = 0, top = 0, w = 0, h = 0;
    MainWindowRect(left, top, w, h);
    const ScreenPoint at = ToolDialogCentredOn(left, top, w, h, width, height, UserZoom());
    x = at.x, y = at.y;
}

} // namespace pv
