/*
 * Runs the dialog that pairs the old colours of a layer, or of a whole group of images, with new
 * ones. The state is two parallel lists, oldColors_ and newColors_, where the index is the list
 * row and both must have the same length. The constructor builds the controls, and
 * W_AddedToHierarchy then adds the colour selection, copies the layer for Cancel and fills the
 * lists. Each edit changes newColors_ and goes through ApplyReplaceColors, which updates the
 * buttons, stores the pairs in the layer and raises ValueChanged. Saving a theme reads the same
 * list but writes to the database instead of the layer.
 */
#include "filters/cwColorReplace3.h"

#include <algorithm>

#include "colour/ColourWidgets.h"
#include "colour/cwColorSelection1.h"
#include "colour/modColorThemes.h"
#include "filters/FilterHost.h"
#include "filters/FilterWidgets.h"
#include "model/cDesign.h"
#include "model/cSVGItem.h"
#include "model/modColorFunctions.h"
#include "platform/core/KeyedCollection.h"
#include "platform/core/Trap.h"
#include "platform/core/TypedArrayList.h"
#include "platform/core/VbError.h"
#include "platform/core/VbText.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/cRecordset.h"
#include "platform/gfx/CairoEngine.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/Theme.h"
#include "platform/ui/WidgetEngine.h"
#include "platform/widgets/WidgetRegistry.h"
#include "platform/widgets/cwButton.h"
#include "platform/widgets/cwLabel.h"
#include "widgets/WidgetServices.h"
#include "widgets/cwTextBox.h"
#include "widgets/cwVListNew.h"

namespace pv {

namespace cf = modColorFunctions;

namespace {
// Marks a row of newColors_ that has no replacement; such rows are left out when the pairs are
// stored or saved as a theme.
constexpr int32_t kNone = -1;
constexpr int kSwitch = 2, kCentred = 2, kColorTab = 1;
constexpr int kOutlineThemeColour = 2;
const char* const kBaseIconKey = "_BaseIco";

std::string Text(std::string_view key) {
    return WidgetLanguageText(key).Text;
}

void Message(ColourHost& host, std::string_view key, int style) {
    const WidgetText t = WidgetLanguageText(key);
    host.ShowMsgBox(t.Text, t.ToolTip, style, "");
}

// The text form in which the layer keeps a colour list: 255 and 0 give "255,0", and an empty list
// gives "".
std::string JoinColours(const std::vector<int32_t>& colours) {
    std::string text;
    for (size_t i = 0; i < colours.size(); ++i) {
        if (i) text.push_back(',');
        text += std::to_string(colours[i]);
    }
    return text;
}

// Falls back to 0, black, while no theme is set.
int32_t OutlineColour() {
    auto theme = WidgetEngine::Instance().Theme();
    return theme ? theme->GetThemeColor(kOutlineThemeColour) : 0;
}
} // namespace

// Builds all controls but the colour selection and leaves the colour list empty. The all-images
// switch and Save start disabled, because the scope, the replacements and the name are not known
// yet.
cwColorReplace3::cwColorReplace3(cDesign& design, std::shared_ptr<FilterHost> host)
    : design_(design), host_(std::move(host)) {
    using L = Layout;
    auto& kids = W->Widgets();
    vlstColors_ = kids.Add(std::make_shared<cwVListNew>(), "vlstColors", L::ListLeft, L::ListTop,
                           L::ListWidth, L::ListHeight);
    auto& list = *vlstColors_;
    list.MultiSelect(0);
    list.RowHeight(L::RowHeight);
    list.HeaderHeight(L::HeaderHeight);
    list.ColumnCount(2);
    list.ColumnWidth(0, L::ColumnWidth);
    list.ColumnWidth(1, L::ColumnWidth);
    list.Widget().FocusColor(list.Widget().BorderColor());

    auto smallButton = [&](std::string_view key, const char* image, const char* tipKey, double left) {
        auto b = NewToolButton(host_, image, tipKey, int(L::SmallButton), conns_);
        kids.Add(b, key, left, L::SmallTop, L::SmallButton, L::SmallButton);
        return b;
    };
    btnDeleteAll_ = smallButton("btnDeleteAll", "Trash", "DeleteColors", L::DeleteAllLeft);
    btnDelete_ = smallButton("btnDelete", "Cancel", "DeleteColor", L::DeleteLeft);
    btnReplace_ = smallButton("btnReplace", "Replace", "Replace", L::ReplaceLeft);
    // Stays hidden until the all-images mode is on; InitReplaceColors and UseThemeSwitched set its
    // visibility.
    btnReplace_->Widget().Visible(false);

    lblName_ = kids.Add(New_w<cwLabel>("cwLabel"), "lblName", L::LabelLeft, L::NameTop, L::LabelWidth,
                        L::FieldHeight);
    lblName_->Caption(Text("Name"));
    txtName_ = kids.Add(std::make_shared<cwTextBox>(), "txtName", L::NameLeft, L::NameTop, L::NameWidth,
                        L::FieldHeight);
    btnUseTheme_ = kids.Add(New_w<cwButton>("cwButton"), "btnUseTheme", L::SwitchLeft, L::SwitchTop,
                            L::SwitchWidth, L::FieldHeight);
    btnUseTheme_->ButtonStyle(kSwitch);
    btnUseTheme_->Caption(Text("AllImages"));
    btnUseTheme_->Widget().Enabled(false);
    btnSave_ = kids.Add(New_w<cwButton>("cwButton"), "btnSave", L::SaveLeft, L::NameTop, L::SaveWidth,
                        L::FieldHeight);
    btnSave_->Caption(Text("Save"));
    SetKeyToolTip(btnSave_->Widget(), "SaveColorTheme");
    btnSave_->Widget().Enabled(false);
    btnOk_ =
        kids.Add(New_w<cwButton>("cwButton"), "btnOk", L::OkLeft, L::OkTop, L::ButtonWidth, L::ButtonHeight);
    btnOk_->Caption(Text("Ok"));
    btnOk_->Default(true);
    btnCancel_ = kids.Add(New_w<cwButton>("cwButton"), "btnCancel", L::OkLeft + L::ButtonWidth + L::ButtonGap,
                          L::OkTop, L::CancelWidth, L::ButtonHeight);
    btnCancel_->Caption(Text("Cancel"));
    btnCancel_->Cancel(true);

    // Connects a button to a member function and runs it inside Trap, with the handler's name as
    // the source of an error. The actions themselves stay free of trapping, so other code can call
    // them directly and receive their errors.
    auto on = [this](cwButton& b, const char* handler, void (cwColorReplace3::*action)()) {
        conns_.emplace_back(
            b.Click.Connect([this, handler, action] { Trap(Source(handler), [&] { (this->*action)(); }); }));
    };
    on(*btnDeleteAll_, "btnDeleteAll_Click", &cwColorReplace3::DeleteAllColors);
    on(*btnDelete_, "btnDelete_Click", &cwColorReplace3::DeleteColor);
    on(*btnReplace_, "btnReplace_Click", &cwColorReplace3::ReplaceWithThemeColors);
    on(*btnUseTheme_, "btnUseTheme_Click", &cwColorReplace3::UseThemeSwitched);
    on(*btnSave_, "btnSave_Click", &cwColorReplace3::SaveTheme);
    on(*btnOk_, "btnOk_Click", &cwColorReplace3::Ok);
    on(*btnCancel_, "btnCancel_Click", &cwColorReplace3::Cancel);
    conns_.emplace_back(
        list.Click.Connect([this] { Trap(Source("vlstColors_Click"), [&] { RowClicked(); }); }));
    conns_.emplace_back(list.OwnerDrawItem.Connect(
        [this](int i, DrawingContext& cc, double, double, double) { DrawRow(i, cc); }));
    conns_.emplace_back(list.OwnerDrawHeader.Connect(
        [this](DrawingContext& cc, double, double dy, double) { DrawHeader(cc, dy); }));
    conns_.emplace_back(
        txtName_->Change.Connect([this] { Trap(Source("txtName_Change"), [&] { UpdateSaveButton(); }); }));
    conns_.emplace_back(
        txtName_->Click.Connect([this] { Trap(Source("txtName_Click"), [&] { txtName_->SelectAll(); }); }));
    conns_.emplace_back(txtName_->Validate.Connect(
        [this](bool& cancel) { Trap(Source("txtName_Validate"), [&] { ValidateName(cancel); }); }));
}

// The handlers capture this, so the connections go first, before the controls and lists they use
// are destroyed.
cwColorReplace3::~cwColorReplace3() {
    conns_.clear();
}

// Asks the design again on each call instead of holding a pointer, and raises when there is no
// current layer, so callers need no null test.
const cSVGItem& cwColorReplace3::Layer() const {
    auto layer = design_.CurrentLayer();
    if (!layer) Raise(vberr::ObjectNotSet, "There is no current layer");
    return *layer;
}

void cwColorReplace3::ChangeLayer(const std::function<void(cSVGItem&)>& change) {
    auto layer = design_.CurrentLayer();
    if (!layer) Raise(vberr::ObjectNotSet, "There is no current layer");
    design_.Edit(layer, change);
}

// The colour selection joins the dialog here, and then the lists are filled.
void cwColorReplace3::W_AddedToHierarchy() {
    // A second call must not add another selection, nor run InitReplaceColors again, which would
    // replace the opening copy with a layer already edited.
    if (colorSelection_) return;
    using L = Layout;
    colorSelection_ = std::make_shared<cwColorSelection1>(host_);
    colorSelection_->ShowOkButton(false);
    colorSelection_->ShowEmptyButton(false);
    W->Widgets().Add(colorSelection_, "ColorSelection", L::SelectionLeft, L::SelectionTop, L::SelectionWidth,
                     L::SelectionHeight);
    conns_.emplace_back(colorSelection_->ColorChanged.Connect(
        [this](int32_t c) { Trap(Source("ColorSelection_ColorChanged"), [&] { ColorChosen(c); }); }));
    Trap(Source("InitReplaceColors"), [&] { InitReplaceColors(); });
}

// Sets the scope, takes the copy for Cancel and fills the lists, in that order. Without a layer or
// a valid row it returns early: the list stays empty and opening_ stays null, so Ok and Cancel
// merely close the dialog.
void cwColorReplace3::InitReplaceColors() {
    auto layer = design_.CurrentLayer();
    const int32_t row = host_->LayerListIndex();
    if (!layer || row < 0 || row >= design_.LayerCount()) return;
    // A group needs more than one image: with a single base icon the scope stays NoImages and the
    // switch stays disabled. The base icon test comes first, so it wins for a layer that also
    // counts as an overlay.
    if (design_.BaseIcons().Count() > 1 && EqualsNoCase(design_.KeyAt(row), kBaseIconKey))
        scope_ = AllBaseIcons;
    else if (design_.OverlayIcons().Count() > 1 && layer->UseAsOverlay())
        scope_ = AllOverlays;
    else
        scope_ = NoImages;
    btnUseTheme_->Widget().Enabled(scope_ != NoImages);
    // Taken before any pair is stored. Cancel puts this copy back, and Ok compares with it to see
    // whether something changed.
    opening_ = layer->Clone(false);
    {
        // Setting the switch and the list row may call handlers; while the flag is held
        // ApplyReplaceColors returns at once, so it neither stores half-filled lists nor raises
        // ValueChanged.
        FlagScope loading(loading_);
        const bool allImages = layer->RCUseTheme();
        btnUseTheme_->Value(allImages ? 1 : 0);
        btnReplace_->Widget().Visible(allImages);
        // In the all-images mode the stored pairs are shown as they are, since they can hold
        // colours of other images that this layer's SVG lacks. In the other cases the layer's own
        // colours are collected and the stored pairs matched to them.
        if (layer->RCOldColor()->Count() > 0 && allImages)
            LoadStoredReplaceColors();
        else
            CollectLayerColors();
        // Called directly, because ApplyReplaceColors, which normally does it, is switched off
        // during loading.
        UpdateButtonStates();
    }
    W->Refresh();
}

void cwColorReplace3::CollectLayerColors() {
    oldColors_.clear();
    newColors_.clear();
    const cSVGItem& L = Layer();
    // A layer whose ID is not a number offers no colours; both lists are already empty here, so
    // the row count must follow.
    if (!IsNumericId(L.ID())) {
        vlstColors_->ListCount(0);
        return;
    }
    if (L.EffIsLine()) {
        oldColors_.push_back(0); // an outline is drawn in black
    } else {
        cf::CollectColors(CairoEngine::BytesToText(L.GetSVGBytes()), oldColors_);
    }
    // Gives both lists the same length before the stored pairs are matched by colour. With the
    // colours 255, 0, 128 and the stored pairs 0 to 65280 and 99 to 5, the new list becomes -1,
    // 65280, -1, and the pair for 99 finds no row.
    newColors_.assign(oldColors_.size(), kNone);
    // Stored pairs whose old colour no longer occurs are dropped at the next store.
    const auto storedOld = L.RCOldColor()->ToIntVector();
    const auto storedNew = L.RCNewColor()->ToIntVector();
    for (size_t i = 0; i < storedOld.size() && i < storedNew.size(); ++i) {
        auto at = std::find(oldColors_.begin(), oldColors_.end(), storedOld[i]);
        // A pair that maps a colour to itself counts as no replacement here. The all-images mode
        // stores such pairs, and they must not appear as replacements once the switch is turned
        // off.
        if (at != oldColors_.end() && storedNew[i] != storedOld[i])
            newColors_[size_t(at - oldColors_.begin())] = storedNew[i];
    }
    ShowRows();
}

// Fills the list from the whole group: the base icons for AllBaseIcons, the overlays for any other
// scope. Replacements chosen earlier are not carried over.
void cwColorReplace3::CollectImagesColors() {
    const KeyedCollection& images = scope_ == AllBaseIcons ? design_.BaseIcons() : design_.OverlayIcons();
    oldColors_.clear();
    auto found = cf::GetAllColors(images);
    for (int i = 0; i < found->Count(); ++i)
        oldColors_.push_back(found->ItemAt(i).ToInt());
    // Since no row is kNone, StoreReplaceColors writes all of them, and the layer keeps the
    // group's full colour list.
    newColors_ = oldColors_; // every colour counts as replaced, by itself
    ShowRows();
}

void cwColorReplace3::LoadStoredReplaceColors() {
    oldColors_ = Layer().RCOldColor()->ToIntVector();
    newColors_ = Layer().RCNewColor()->ToIntVector();
    // A row number indexes both lists, so they are cut to the shorter one: five old and three new
    // colours give three rows.
    const size_t pairs = std::min(oldColors_.size(), newColors_.size());
    oldColors_.resize(pairs);
    newColors_.resize(pairs);
    ShowRows();
}

void cwColorReplace3::ShowRows() {
    vlstColors_->ListCount(int(oldColors_.size()));
    vlstColors_->ListIndex(0);
}

// Gives -1 unless a colour stands behind the selected row. ShowRows selects row 0 even in an empty
// list, so callers must test the result before indexing.
int cwColorReplace3::CurrentRow() const {
    const int row = vlstColors_->ListIndex();
    return row >= 0 && size_t(row) < oldColors_.size() ? row : -1;
}

// Writes just the replaced rows, keeping the two texts parallel. Old colours 255, 0, 128 with new
// colours -1, 65280, -1 are stored as "0" and "65280"; without replacements both texts are empty.
// Both are set within one edit of the layer.
void cwColorReplace3::StoreReplaceColors() {
    std::vector<int32_t> olds, news;
    for (size_t i = 0; i < oldColors_.size(); ++i) {
        if (newColors_[i] == kNone) continue;
        olds.push_back(oldColors_[i]);
        news.push_back(newColors_[i]);
    }
    ChangeLayer([&](cSVGItem& l) {
        l.RCOldColorString(JoinColours(olds));
        l.RCNewColorString(JoinColours(news));
    });
}

// The common end of the edits. The pairs are stored before ValueChanged is raised, so a listener
// that redraws finds them in the layer; addHistory is passed on to it unchanged.
void cwColorReplace3::ApplyReplaceColors(bool addHistory) {
    if (loading_) return;
    UpdateButtonStates();
    StoreReplaceColors();
    ValueChanged.Raise(addHistory);
}

void cwColorReplace3::UpdateButtonStates() {
    // Must come before UpdateSaveButton, which reads this flag.
    hasReplacement_ = std::any_of(newColors_.begin(), newColors_.end(), [](int32_t c) { return c != kNone; });
    const int row = CurrentRow();
    // The row test comes first, since -1 must not be used as an index.
    btnDelete_->Widget().Enabled(row >= 0 && newColors_[size_t(row)] != kNone);
    btnDeleteAll_->Widget().Enabled(hasReplacement_);
    btnDelete_->Widget().Refresh();
    btnDeleteAll_->Widget().Refresh();
    UpdateSaveButton();
}

// Also runs on each change of the name, and so uses the flag kept by UpdateButtonStates instead of
// searching the list again.
void cwColorReplace3::UpdateSaveButton() {
    btnSave_->Widget().Enabled(NameGiven(txtName_->Text()) && hasReplacement_);
    btnSave_->Widget().Refresh();
}

// In the all-images mode a cleared row holds its own colour, not kNone, so it is still stored and
// Delete stays enabled for it. For the old colour 255 the result is 255 with the switch on and -1
// with it off.
int32_t cwColorReplace3::ClearedColor(size_t row) const {
    return Layer().RCUseTheme() ? oldColors_[row] : kNone;
}

// Does nothing until W_AddedToHierarchy has created the selection.
void cwColorReplace3::ShowInSelection(int32_t colour) {
    if (colorSelection_) colorSelection_->Color(colour);
}

void cwColorReplace3::RowClicked() {
    const int row = CurrentRow();
    if (row < 0) return;
    const bool replaced = newColors_[size_t(row)] != kNone;
    // A row without a replacement offers its old colour as the starting point for a choice.
    ShowInSelection(replaced ? newColors_[size_t(row)] : oldColors_[size_t(row)]);
    btnDelete_->Widget().Enabled(replaced);
    btnDelete_->Widget().Refresh();
}

// Puts the chosen colour in the selected row; kNone is accepted and takes the replacement away.
// Without a selected row the choice is ignored.
void cwColorReplace3::ColorChosen(int32_t colour) {
    const int row = CurrentRow();
    if (row < 0) return;
    newColors_[size_t(row)] = colour;
    // After the replacement is removed on this tab, the selection shows the old colour again, as a
    // click on the row would.
    if (colorSelection_ && colorSelection_->SelectionTab() == kColorTab && colour == kNone)
        ShowInSelection(oldColors_[size_t(row)]);
    // False, because single choices are only previews; the undo step is left to Ok.
    ApplyReplaceColors(false);
    vlstColors_->Widget().Refresh();
}

void cwColorReplace3::DeleteColor() {
    const int row = CurrentRow();
    if (row < 0) return;
    newColors_[size_t(row)] = ClearedColor(size_t(row));
    ShowInSelection(oldColors_[size_t(row)]);
    ApplyReplaceColors(false);
    vlstColors_->Widget().Refresh();
}

void cwColorReplace3::DeleteAllColors() {
    for (size_t i = 0; i < newColors_.size(); ++i)
        newColors_[i] = ClearedColor(i);
    vlstColors_->Widget().Refresh();
    ApplyReplaceColors(false);
    const int row = CurrentRow();
    if (row >= 0) ShowInSelection(oldColors_[size_t(row)]);
}

// Assigns the palette of the selected theme by position, not by likeness: the first row gets the
// first colour, and so on. With five palette colours and eight rows, rows 0 to 4 change and rows 5
// to 7 keep what they had. An empty palette changes nothing.
void cwColorReplace3::ReplaceWithThemeColors() {
    if (!colorSelection_) return;
    auto theme = MainConnection(*host_).Query("Select * from ColorPalette where ColorThemes_ID=" +
                                              std::to_string(colorSelection_->ColorThemesID()));
    if (theme->RecordCount() == 0) return;
    const size_t n = std::min(size_t(theme->RecordCount()), newColors_.size());
    for (size_t k = 0; k < n; ++k)
        newColors_[k] = RowField(*theme, int(k), "Color").ToInt();
    vlstColors_->ListCount(int(oldColors_.size()));
    ApplyReplaceColors(false);
}

// Stores the mode, rebuilds the lists for it and writes them to the layer at once. Turning the
// switch on therefore replaces earlier choices with pairs of equal colours, and turning it off
// again shows those rows as not replaced; Cancel can still bring the earlier pairs back.
void cwColorReplace3::UseThemeSwitched() {
    const bool on = btnUseTheme_->Value() != 0;
    // The layer's flag comes first, because ClearedColor reads the mode from the layer and
    // listeners of ValueChanged should find the mode and the pairs in agreement.
    ChangeLayer([&](cSVGItem& l) { l.RCUseTheme(on); });
    if (on)
        CollectImagesColors();
    else
        CollectLayerColors();
    btnReplace_->Widget().Visible(on);
    ApplyReplaceColors(false);
}

void cwColorReplace3::Ok() {
    // Compares the stored new colours with those at opening, so confirming an untouched dialog
    // asks for no undo step.
    if (opening_ && Layer().RCNewColorString() != opening_->RCNewColorString()) ApplyReplaceColors(true);
    HideHostForm(*W);
}

void cwColorReplace3::Cancel() {
    cancelled_ = true;
    // Without an opening copy nothing was loaded, and without a current layer there is nothing to
    // put it back into; the dialog then just closes.
    if (opening_ && design_.CurrentLayer()) {
        // The whole layer, the switch too: a cancelled dialog opens next time in the mode it was in.
        design_.PutBack({design_.CurrentLayer(), opening_});
        // Raised after the layer is restored, so that listeners show the old state; false, because
        // a cancelled change needs no undo step.
        ValueChanged.Raise(false);
    }
    HideHostForm(*W);
}

// Setting cancel keeps the focus in the box. The name of a user's own theme passes here, since
// SaveTheme asks before overwriting it.
void cwColorReplace3::ValidateName(bool& cancel) {
    if (!modColorThemes::IsBuiltInName(txtName_->Text())) return;
    Message(*host_, "NameExists2", msgbox::OkOnly);
    cancel = true;
}

// Saves the replacement colours as a theme, either as a new row or over an existing one of the
// same name. Each refusal returns before anything is written.
void cwColorReplace3::SaveTheme() {
    if (!NameGiven(txtName_->Text())) return;
    const std::string name = Trim(txtName_->Text());
    auto& cnn = MainConnection(*host_);
    // The name is bound as a parameter, so quotes in it do no harm to the statement, and NOCASE
    // lets "ocean" find a theme called "Ocean".
    auto theme = cnn.Query("Select * From ColorThemes Where Name = ? COLLATE NOCASE", {Variant(name)});
    // The built-in themes are never overwritten, however their name is typed.
    if (modColorThemes::IsBuiltInName(name) ||
        (theme->RecordCount() > 0 && RowField(*theme, 0, "ID").ToInt() == modColorThemes::SystemThemeID)) {
        Message(*host_, "NameExists2", msgbox::OkOnly);
        txtName_->Widget().SetFocus();
        return;
    }
    if (theme->RecordCount() > 0) {
        const WidgetText question = WidgetLanguageText("NameExists");
        // Only the answer No stops the save; the name is then selected, ready to be typed over.
        if (host_->ShowMsgBox(question.Text, question.ToolTip, msgbox::YesNo, "") == msgbox::No) {
            txtName_->SelectAll();
            txtName_->Widget().SetFocus();
            return;
        }
        // WriteTheme gets the recordset standing on the row to fill: the found theme here, a fresh
        // row in the other branch.
        theme->MoveFirst();
    } else {
        theme->AddNew();
    }
    // Collects each colour once, in row order and without the unreplaced rows: 255, -1, 0, 255
    // becomes 255, 0.
    std::vector<int32_t> colours;
    for (int32_t c : newColors_)
        if (c != kNone && std::find(colours.begin(), colours.end(), c) == colours.end()) colours.push_back(c);
    // After a failed write the name stays in the box, so the user can try again.
    if (!modColorThemes::WriteTheme(cnn, *theme, name, colours)) {
        Message(*host_, "SaveError", msgbox::OkOnly);
        return;
    }
    // Raised after the write, so that listeners reading the themes again can find the new one.
    ThemesChanged.Raise();
    txtName_->Text("");
}

// The header texts in the frames' dark grey: the list's own text colour is meant for dark fields.
void cwColorReplace3::DrawHeader(DrawingContext& CC, double dy) {
    const double w0 = vlstColors_->ColumnWidth(0), w1 = vlstColors_->ColumnWidth(1);
    vlstColors_->Widget().ApplyFontTo(CC, OutlineColour());
    CC.DrawTextInBox(0, 0, w0, dy, Text("Old"), true, kCentred);
    CC.DrawTextInBox(w0, 0, w1, dy, Text("New"), true, kCentred);
}

// Draws the old and the new colour as two squares, measured from the row's own corner. The index
// is tested because the lists are cleared before the list control gets its new row count.
void cwColorReplace3::DrawRow(int index, DrawingContext& CC) {
    if (index < 0 || size_t(index) >= oldColors_.size()) return;
    using L = Layout;
    CC.SetLineWidth(L::SwatchLine);
    CC.Rectangle(L::SwatchLeft, L::SwatchTop, L::Swatch, L::Swatch);
    CC.SetSourceColour(oldColors_[size_t(index)], 1.0);
    CC.Fill();
    // The second square is shifted by the first column's width: 50 + 13 puts its left edge at 63.
    CC.Rectangle(vlstColors_->ColumnWidth(0) + L::SwatchLeft, L::SwatchTop, L::Swatch, L::Swatch);
    const int32_t replaced = newColors_[size_t(index)];
    // An empty outline means no replacement, which keeps it apart from a row replaced by black or
    // by its own colour.
    if (replaced == kNone) {
        CC.SetSourceColour(OutlineColour(), 1.0);
        CC.Stroke();
    } else {
        CC.SetSourceColour(replaced, 1.0);
        CC.Fill();
    }
}

} // namespace pv
