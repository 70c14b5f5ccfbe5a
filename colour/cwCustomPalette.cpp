/*
 * Keeps 40 colours in one array of slots and lets the user select, drag, adjust and erase them on
 * a grid. The child widgets are built and connected once the page joins the widget hierarchy;
 * loading themes, reading image colours and setting button states all use them and need that step
 * first. Themes come from the database and image colours from the design, and both end up in
 * slots_. The selected slot links the parts: the mouse and the loading methods set it, the pipette
 * and the adjustment panel write to it, and painting frames it.
 */
#include "colour/cwCustomPalette.h"

#include <algorithm>
#include <cmath>

#include "colour/ColourHost.h"
#include "colour/ColourWidgets.h"
#include "colour/cwColorAdjust.h"
#include "colour/cwColorButton.h"
#include "colour/modColorThemes.h"
#include "model/cColorItem.h"
#include "model/cDesign.h"
#include "model/cSVGItem.h"
#include "model/modColorFunctions.h"
#include "platform/core/KeyedCollection.h"
#include "platform/core/Trap.h"
#include "platform/db/DataSource.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/cRecordset.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/Theme.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/ui/WidgetEngine.h"
#include "platform/widgets/cwButton.h"
#include "widgets/WidgetServices.h"
#include "widgets/cwDropDownList.h"

namespace pv {

namespace {

constexpr int kYes = 6, kYesNo = 4;
constexpr int kCentredImage = 3;
constexpr int kButtonTipDelay = 1000, kButtonTipDuration = 2000;
constexpr int kSizeAllCursor = 32646, kHandCursor = 32649, kArrowCursor = 32512;
// The widget theme's grey of empty slots and accent of the selected one.
constexpr int kThemeGrey = 2, kThemeAccent = 4;
// Packed colours whose three parts weigh 1, 256 and 65536; the grey is 85 + 21760 + 5570560 =
// 5592405. They serve only while the widget engine has no theme.
constexpr int32_t kGrey = 85 + 256 * 85 + 65536 * 85, kAccent = 0 + 256 * 140 + 65536 * 195;

int32_t ThemeColour(int which, int32_t fallback) {
    auto theme = WidgetEngine::Instance().Theme();
    return theme ? theme->GetThemeColor(which) : fallback;
}

std::vector<int32_t> Colors(const KeyedCollection& c) {
    std::vector<int32_t> r;
    for (int i = 0; i < c.Count(); ++i) r.push_back(c.ItemAt(i).ToInt());
    return r;
}

// Raises instead of returning null, so the callers can use the result at once without a test of
// their own.
std::shared_ptr<SqliteConnection> Connection(ColourHost& host) {
    auto cnn = host.MainConnection();
    if (!cnn) Raise(vberr::ObjectNotSet, "The main database is not open");
    return cnn;
}

} // namespace

cwCustomPalette::cwCustomPalette(std::shared_ptr<ColourHost> host, cDesign& design)
    : host_(std::move(host)), design_(design) {
    // The array has no initial value of its own. Empty is -1 and not 0, because 0 is a real
    // colour, black.
    slots_.fill(Empty);
}

cwCustomPalette::~cwCustomPalette() { conns_.clear(); }

void cwCustomPalette::W_AddedToHierarchy() {
    // drop_ doubles as the sign that the page is built; without this test a second call would add
    // and connect all children again. The order below matters: connecting needs the children, and
    // InitThemes needs the drop-down and its delete button.
    if (drop_) return;
    AddChildren();
    ConnectChildren();
    InitImageButtons();
    btnDelete_->Widget().Enabled(false);
    btnDeleteAll_->Widget().Enabled(false);
    InitThemes();
}

void cwCustomPalette::AddChildren() {
    using L = Layout;
    drop_ = Widgets().Add(std::make_shared<cwDropDownList>(), "Drop", L::DropLeft, L::DropTop, L::DropWidth,
                          L::DropHeight);
    drop_->DoEventClickAlways(true);
    // The key given here is the name under which Button() finds the tool button later; image and
    // widget share one size.
    auto tool = [&](const char* key, const char* image, const char* tip, double left, double top) {
        return Widgets().Add(NewToolButton(host_, image, tip, int(L::ButtonSize), conns_), key, left, top,
                             L::ButtonSize, L::ButtonSize);
    };
    btnDeleteTheme_ = tool("btnDeleteTheme", "Trash", "DeleteColorThemes", L::DeleteThemeLeft, L::ButtonTop);
    btnPipette_ = std::make_shared<cwColorButton>(host_);
    btnPipette_->ImageKey("Pipette");
    btnPipette_->ImageSize(int(L::ButtonSize));
    btnPipette_->ImageKeyRenderBehaviour(kCentredImage);
    btnPipette_->ToolTip(WidgetLanguageText("Pipette").ToolTip);
    btnPipette_->ToolTipDelay(kButtonTipDelay);
    btnPipette_->ToolTipDuration(kButtonTipDuration);
    Widgets().Add(btnPipette_, "btnPipette", L::PipetteLeft, L::ButtonTop, L::ButtonSize, L::ButtonSize);
    btnGetImageColors_ = tool("btnGetImageColors", "Picture", "ImageColors", L::ImageColorsLeft, L::ButtonTop);
    btnAddImageColors_ =
        tool("btnAddImageColors", "Picture_Add", "AddImageColors", L::AddImageColorsLeft, L::ButtonTop);
    btnGetBaseColors_ = tool("btnGetBaseColors", "Pictures", "ImagesColors", L::BaseColorsLeft, L::ButtonTop);
    adjust_ = std::make_shared<cwColorAdjust>();
    adjust_->ExpandAllowed(false);
    Widgets().Add(adjust_, "ColorAdjust", L::AdjustLeft, L::AdjustTop, L::AdjustWidth, L::AdjustHeight);
    btnDeleteAll_ = tool("btnDeleteAll", "Trash", "DeleteColors", L::SlotButtonLeft, L::DeleteAllTop);
    btnDelete_ = tool("btnDelete", "Cancel", "DeleteColor", L::SlotButtonLeft, L::DeleteTop);
}

void cwCustomPalette::ConnectChildren() {
    conns_.emplace_back(drop_->Click.Connect([this] { Trap("cwCustomPalette:DropDown_Click", [&] { LoadTheme(); }); }));
    conns_.emplace_back(btnDeleteTheme_->Click.Connect(
        [this] { Trap("cwCustomPalette:btnDeleteTheme_Click", [&] { DeleteTheme(); }); }));
    conns_.emplace_back(btnPipette_->ColorChanged.Connect([this](int32_t c) { btnPipette_ColorChanged(c); }));
    conns_.emplace_back(btnGetImageColors_->Click.Connect(
        [this] { Trap("cwCustomPalette:btnGetImageColors_Click", [&] { GetImageColors(); }); }));
    conns_.emplace_back(btnAddImageColors_->Click.Connect(
        [this] { Trap("cwCustomPalette:btnAddImageColors_Click", [&] { AddImageColors(); }); }));
    conns_.emplace_back(btnGetBaseColors_->Click.Connect(
        [this] { Trap("cwCustomPalette:btnGetBaseColors_Click", [&] { GetBaseColors(); }); }));
    conns_.emplace_back(adjust_->ValueChanged.Connect(
        [this](const std::shared_ptr<cColorItem>& item) { ColorAdjust_ValueChanged(item); }));
    conns_.emplace_back(btnDeleteAll_->Click.Connect(
        [this] { Trap("cwCustomPalette:btnDeleteAll_Click", [&] { DeleteAllColors(); }); }));
    conns_.emplace_back(btnDelete_->Click.Connect(
        [this] { Trap("cwCustomPalette:btnDelete_Click", [&] { DeleteSelectedColor(); }); }));
}

// The image buttons follow the design as it is now; it does not change while the dialog is open.
void cwCustomPalette::InitImageButtons() {
    // All three start disabled and are switched on by what the current layer allows, so the early
    // return below leaves them off.
    btnGetImageColors_->Widget().Enabled(false);
    btnAddImageColors_->Widget().Enabled(false);
    btnGetBaseColors_->Widget().Enabled(false);
    // The current layer is the layer list's chosen row; a layer outside the design has none.
    const auto& layer = design_.CurrentLayer();
    const std::string key = design_.KeyOf(layer.get());
    if (key.empty()) return;
    btnGetImageColors_->Widget().Enabled(true);
    btnAddImageColors_->Widget().Enabled(true);
    if (key == "_BaseIco") {
        // The mode tells GetBaseColors which icons to read. It is set even when the button stays
        // off, as it does for a lone icon: a count of 1 gives false, 2 gives true.
        baseColorMode_ = BaseIconColors;
        btnGetBaseColors_->Widget().Enabled(design_.BaseIcons().Count() > 1);
    } else if (layer->UseAsOverlay()) {
        baseColorMode_ = OverlayColors;
        btnGetBaseColors_->Widget().Enabled(design_.OverlayIcons().Count() > 1);
    }
}

cwButton& cwCustomPalette::Button(const std::string& key) const {
    auto b = std::dynamic_pointer_cast<cwButton>(Widgets().Item(key));
    if (!b) Raise(vberr::Subscript);
    return *b;
}

int32_t cwCustomPalette::SlotColor(int slot) const {
    // Slots 1 to 40 map to indexes 0 to 39, so 0 and 41 raise. Filled() comes through this check,
    // whereas the private Slot() does none and relies on its caller.
    if (slot < 1 || slot > SlotCount) Raise(vberr::Subscript);
    return slots_[size_t(slot - 1)];
}

int cwCustomPalette::FilledCount() const {
    return int(std::count_if(slots_.begin(), slots_.end(), [](int32_t c) { return c != Empty; }));
}

const std::shared_ptr<cColorItem>& cwCustomPalette::SlotColorItem() {
    if (!slotColorItem_) slotColorItem_ = std::make_shared<cColorItem>();
    return slotColorItem_;
}

// The colour goes through the slot's colour item to the adjustment panel (which raises nothing).
void cwCustomPalette::ShowSlotColor(int32_t color) {
    SlotColorItem()->Color(color);
    // The panel does not exist until the children are added; before that the colour is kept in the
    // item alone.
    if (adjust_) adjust_->ColorItem(*SlotColorItem());
}

std::shared_ptr<KeyedCollection> cwCustomPalette::ColorSelection() const {
    // Gaps are lost: with only slots 1, 3 and 7 filled the result has three items, and handing it
    // to the other ColorSelection puts them into slots 1, 2 and 3.
    auto c = KeyedCollection::New();
    for (int32_t color : slots_)
        if (color != Empty) c->Add(Variant(color));
    return c;
}

void cwCustomPalette::ColorSelection(const KeyedCollection& colors) {
    for (int i = 1; i <= SlotCount; ++i) Slot(i) = i <= colors.Count() ? colors.ItemAt(i - 1).ToInt() : Empty;
    selectedSlot_ = 1;
    ShowSlotColor(Slot(1));
    if (drop_) UpdateButtonStates();
    W->Refresh();
}

void cwCustomPalette::ClearSelection() {
    // The buttons are left alone here, so a caller that has them sets them itself, as
    // DeleteAllColors does first.
    slots_.fill(Empty);
    selectedSlot_ = 1;
    ShowSlotColor(Empty);
    W->Refresh();
}

// The first 40 colours into the slots from slot 1; the others stay as they are.
void cwCustomPalette::FillSlots(const std::vector<int32_t>& colors) {
    // Three colours change slots 1 to 3 only, which is why the callers empty the array first.
    // Button states are also left to them.
    for (size_t i = 0; i < colors.size() && i < slots_.size(); ++i) slots_[i] = colors[i];
    W->Refresh();
}

// ---- themes ----

void cwCustomPalette::InitThemes() {
    auto rs = Connection(*host_)->Query(
        "Select ID, Name from ColorThemes Where Name <> 'Web' and Name <> 'Office Themes' order by Name");
    // Names may repeat in another letter case; each theme keeps its own row.
    themeList_ = KeyedCollection::New(false);
    const int id = rs->FieldIndex("ID"), name = rs->FieldIndex("Name");
    for (int row = 0; row < rs->RecordCount(); ++row) {
        const Variant n = rs->ValueMatrix(row, name);
        // The name becomes the key and the ID the value: the drop-down lists the keys, while
        // CanDeleteTheme, LoadTheme and DeleteTheme read the ID from the "Value" field of the
        // current row.
        themeList_->Add(rs->ValueMatrix(row, id), n.IsNull() ? std::string() : n.ToString());
    }
    drop_->SetDataSource(Variant(themeList_), "Key", "Key");
    drop_->ListIndex(-1);
    btnDeleteTheme_->Widget().Enabled(false);
}

bool cwCustomPalette::CanDeleteTheme() const {
    auto ds = drop_->DataSource();
    // The tests run from left to right, so the ID is read only when a row is chosen and the data
    // source has a current one.
    return drop_->ListIndex() != -1 && ds && ds->HasCurrentRow() &&
           ds->FieldValue("Value").ToInt() != modColorThemes::SystemThemeID;
}

// The chosen theme's colours fill the slots, by green, then red, then blue, each descending.
void cwCustomPalette::LoadTheme() {
    // Set before the early return, so that the delete button also goes off when no theme is chosen
    // any more.
    btnDeleteTheme_->Widget().Enabled(CanDeleteTheme());
    if (drop_->ListIndex() < 0) return;
    const int32_t id = drop_->DataSource()->FieldValue("Value").ToInt();
    auto rs = Connection(*host_)->Query("Select * from ColorPalette where ColorThemes_ID=" + std::to_string(id) + " " +
                                        std::string(modColorThemes::ColorOrder));
    const int field = rs->FieldIndex("Color");
    // A theme of 12 colours fills slots 1 to 12 and empties 13 to 40. Rows beyond the fortieth are
    // ignored, and a null colour leaves its slot empty without moving the later ones up.
    for (int i = 1; i <= SlotCount; ++i) {
        const Variant c = i <= rs->RecordCount() ? rs->ValueMatrix(i - 1, field) : Variant();
        Slot(i) = c.IsNull() || c.IsEmpty() ? Empty : c.ToInt();
    }
    selectedSlot_ = 1;
    ShowSlotColor(Slot(1));
    UpdateButtonStates();
    W->Refresh();
    // Raised last, when slots, panel and buttons already show the theme.
    ThemeChanged.Raise(drop_->Text());
}

void cwCustomPalette::DeleteTheme() {
    // Tested again because this method is public and can be called without the button. An answer
    // other than yes, or a failed deletion, ends it with the list as it was.
    if (!CanDeleteTheme()) return;
    const WidgetText q = WidgetLanguageText("DeleteColorThemes");
    if (host_->ShowMsgBox(q.Text, q.ToolTip, kYesNo, "MsgDelColorThemes") != kYes) return;
    if (!modColorThemes::DeleteTheme(*Connection(*host_), drop_->DataSource()->FieldValue("Value").ToInt())) return;
    // Reloads the list without the deleted theme before listeners hear of it. The colours in the
    // slots are not part of this and stay available for saving.
    InitThemes();
    ThemeDeleted.Raise();
}

// ---- colours ----

void cwCustomPalette::DeleteSelectedColor() {
    if (!Filled(selectedSlot_)) return;
    // The slot stays selected and the later ones do not move up, so the next colour from the
    // pipette or the panel lands in the same place.
    Slot(selectedSlot_) = Empty;
    ShowSlotColor(Empty);
    UpdateButtonStates();
    W->Refresh();
}

void cwCustomPalette::DeleteAllColors() {
    btnDelete_->Widget().Enabled(false);
    btnDeleteAll_->Widget().Enabled(false);
    ClearSelection();
}

// The colours of the current layer's stored image, in order of first appearance; none when the layer
// has no library image. A malformed colour raises before anything changed.
std::vector<int32_t> cwCustomPalette::LayerColors() const {
    std::vector<int32_t> colors;
    const auto& layer = design_.CurrentLayer();
    if (!layer || !layer->IDIsNumeric()) return colors;
    // The span presents the one layer pointer as a range of length 1 without copying it.
    return modColorFunctions::GetAllColors(std::span(&layer, 1));
}

void cwCustomPalette::GetImageColors() {
    // Read before the slots are emptied, so that an error keeps the present colours. A layer
    // without a library image gives an empty list, which clears the palette.
    const std::vector<int32_t> colors = LayerColors();
    DeleteAllColors();
    FillSlots(colors);
    UpdateButtonStates();
}

// The filled slots packed to the front, then the layer's colours not among them, 40 at the most.
void cwCustomPalette::AddImageColors() {
    const auto& layer = design_.CurrentLayer();
    if (layer && layer->IDIsNumeric()) {
        const std::vector<int32_t> added = LayerColors();
        // With slots A, empty, B, A and layer colours B, C the result is A, B, A, C: B is already
        // there and only C is added.
        std::vector<int32_t> result;
        for (int32_t c : slots_) // two slots of one colour both stay
            if (c != Empty) result.push_back(c);
        for (int32_t c : added)
            if (std::find(result.begin(), result.end(), c) == result.end()) result.push_back(c);
        // FillSlots writes no further than its list. Were only slots 1 and 9 filled and nothing
        // new found, slot 9 would keep its colour beside the copy in slot 2.
        slots_.fill(Empty);
        FillSlots(result);
    }
    W->Refresh();
    UpdateButtonStates();
}

void cwCustomPalette::GetBaseColors() {
    // Any mode other than BaseIconColors reads the overlays. As in GetImageColors, the colours are
    // fetched before the slots are emptied.
    const KeyedCollection& icons = baseColorMode_ == BaseIconColors ? design_.BaseIcons() : design_.OverlayIcons();
    const std::vector<int32_t> colors = Colors(*modColorFunctions::GetAllColors(icons));
    DeleteAllColors();
    FillSlots(colors);
    UpdateButtonStates();
}

void cwCustomPalette::UpdateButtonStates() {
    btnDelete_->Widget().Enabled(Filled(selectedSlot_));
    btnDeleteAll_->Widget().Enabled(FilledCount() > 0);
    // Adding needs a free slot: 39 filled ones leave the button on, 40 switch it off. Without a
    // current layer its state is not touched.
    if (design_.CurrentLayer()) btnAddImageColors_->Widget().Enabled(FilledCount() < SlotCount);
    btnDelete_->Widget().Refresh();
    btnDeleteAll_->Widget().Refresh();
    btnAddImageColors_->Widget().Refresh();
}

void cwCustomPalette::ColorAdjust_ValueChanged(const std::shared_ptr<cColorItem>& item) {
    if (selectedSlot_ > 0) {
        // Has to be read before the slot is overwritten. Only a slot that was empty changes the
        // number of filled ones, so further changes to the same colour skip the full update.
        const bool wasEmpty = !Filled(selectedSlot_);
        Slot(selectedSlot_) = item->Color();
        btnDelete_->Widget().Enabled(true);
        if (wasEmpty) UpdateButtonStates();
    }
    W->Refresh();
}

void cwCustomPalette::btnPipette_ColorChanged(int32_t color) {
    Slot(selectedSlot_) = color;
    // Unlike a change made in the panel, a picked colour is not yet known there and has to be sent
    // to it.
    ShowSlotColor(color);
    UpdateButtonStates();
    W->Refresh();
}

// ---- the grid ----

void cwCustomPalette::GridOrigin(double& x0, double& y0) const {
    using L = Layout;
    // Ten steps of 30 take 300 units. A page 400 wide leaves 400 - 25 - 300 = 75, and the
    // whole-number halving makes x0 37.
    const double wide = W->InnerWidth() - L::GridSpare - L::SlotsPerRow * L::SlotStep;
    x0 = double(int32_t(std::nearbyint(wide)) / 2);
    // Follows the panel as it is placed now: 50 + 180 - 20 = 210 with the layout values, which
    // puts the top of the first row at 240.
    y0 = adjust_ ? adjust_->Widget().Top() + adjust_->Widget().Height() - L::GridAboveAdjust
                 : L::AdjustTop + L::AdjustHeight - L::GridAboveAdjust;
}

// Slot k lies in column (k - 1) mod 10 and row (k - 1) div 10, the first row one step below the
// origin; inset shrinks the square on every side.
static void SlotSquare(DrawingContext& cc, int slot, double inset = 0) {
    using L = cwCustomPalette::Layout;
    // Slot 13 has column 2 and row 1, so its square starts at 60, 60 with a side of 22; an inset
    // of 1 makes that 61, 61 and 20.
    const int c = (slot - 1) % L::SlotsPerRow, r = (slot - 1) / L::SlotsPerRow;
    cc.Rectangle(L::SlotStep * c + inset, L::SlotStep * (r + 1) + inset, L::SlotSize - 2 * inset,
                 L::SlotSize - 2 * inset);
}

int cwCustomPalette::GetSlotAt(double x, double y) const {
    DrawingContext& cc = W->MeasureContext();
    const double z = W->ZoomFactor();
    double x0, y0;
    GridOrigin(x0, y0);
    cc.Save();
    // Restores the shared measuring context on each way out, including the return from within the
    // loop.
    struct Restore {
        DrawingContext& cc;
        ~Restore() { cc.Restore(); }
    } restore{cc};
    cc.Translate(x0, y0);
    for (int k = 1; k <= SlotCount; ++k) {
        SlotSquare(cc, k);
        // The point is scaled by the zoom to device units and taken back through the shifted
        // context, which gives it in the same coordinates as the squares. Painting uses the same
        // origin and squares, so both agree on where a slot is.
        double ux = x * z, uy = y * z;
        cc.DeviceToUser(ux, uy);
        const bool inside = cc.InFill(ux, uy);
        // Cleared before the result is used: otherwise the next test would also hit the earlier
        // squares, and a found slot would leave its path behind. A point in the 8-unit gap between
        // squares finds none and gives 0.
        cc.ClearPath();
        if (inside) return k;
    }
    return 0;
}

// An empty slot shows a grey frame, a filled one a square of its colour; the selected slot an accent
// frame with its colour inside. The filled slot's own square and the inner one are filled together.
void cwCustomPalette::RenderColorSlots(DrawingContext& cc) {
    using L = Layout;
    const int32_t accent = ThemeColour(kThemeAccent, kAccent), grey = ThemeColour(kThemeGrey, kGrey);
    for (int k = 1; k <= SlotCount; ++k) {
        SlotSquare(cc, k);
        cc.SetLineWidth(L::SlotLine);
        if (k == selectedSlot_) {
            cc.SetSourceColour(accent, 1.0);
            cc.Stroke();
        } else if (!Filled(k)) {
            cc.SetSourceColour(grey, 1.0);
            cc.Stroke();
        }
        if (!Filled(k)) continue;
        // Half of the 2-unit frame line lies inside the square's edge, so the inner square, 20
        // units wide, just meets the frame of the selected slot.
        SlotSquare(cc, k, L::SlotLine / 2);
        cc.SetSourceColour(SlotColor(k), 1.0);
        cc.Fill();
    }
}

void cwCustomPalette::W_Paint(DrawingContext& CC, double, double, double dx, double dy, DispatchObject*) {
    PaintBackColour(CC, *W, dx, dy);
    double x0, y0;
    GridOrigin(x0, y0);
    CC.Save();
    CC.Translate(x0, y0);
    RenderColorSlots(CC);
    CC.Restore();
}

void cwCustomPalette::W_MouseDown(int, int, double X, double Y) {
    Trap("cwCustomPalette:W_MouseDown", [&] {
        const int slot = GetSlotAt(X, Y);
        if (slot) {
            selectedSlot_ = slot;
            ShowSlotColor(SlotColor(slot));
            // An empty slot can be selected but not dragged. A press outside the squares keeps the
            // selection.
            dragSlot_ = Filled(slot) ? slot : -1;
        } else {
            dragSlot_ = -1;
        }
        W->Refresh();
    });
}

void cwCustomPalette::W_MouseMove(int Button, int, double X, double Y) {
    Trap("cwCustomPalette:W_MouseMove", [&] {
        int cursor = kArrowCursor;
        if (dragSlot_ > 0 && Button != 0) cursor = kSizeAllCursor;
        else if (const int slot = GetSlotAt(X, Y); slot && Filled(slot)) cursor = kHandCursor;
        if (W->MousePointer() != cursor) W->MousePointer(cursor);
    });
}

// A plain drag moves the colour, a drag with Ctrl alone copies it; a filled target is overwritten.
void cwCustomPalette::W_MouseUp(int, int Shift, double X, double Y) {
    if (dragSlot_ > 0) {
        const int target = GetSlotAt(X, Y);
        // Releasing in a gap, outside the grid or on the starting slot changes no colour.
        if (target != 0 && target != dragSlot_) {
            Slot(target) = Slot(dragSlot_);
            // Dragging slot 3 to 7 fills 7, empties 3 and selects 7; with Ctrl slot 3 keeps its
            // colour. The test is for equality, so Ctrl together with Shift moves. The panel needs
            // no update, as the press already showed this colour.
            if (Shift != vk::CtrlMask) Slot(dragSlot_) = Empty;
            selectedSlot_ = target;
        }
    }
    dragSlot_ = -1;
    W->Refresh();
    if (btnDelete_) btnDelete_->Widget().Enabled(Filled(selectedSlot_));
}

void cwCustomPalette::W_MouseEnter(WidgetCore*) {
    Trap("cwCustomPalette:W_MouseEnter", [&] { W->Refresh(); });
}

void cwCustomPalette::W_MouseLeave(WidgetCore*) {
    Trap("cwCustomPalette:W_MouseLeave", [&] { W->Refresh(); });
}

} // namespace pv
