/*
 * Shows the rows of the Layer table as an owner-drawn list and loads, deletes or exports the
 * chosen one. The list index, the recordset position and the two thumbnail vectors all count the
 * same rows, so ReadTemplates replaces them together and Init has to run before the dialog is
 * shown. One recordset cursor serves the painter and the handlers alike: code that reads fields
 * must call MoveToRow first, and again after anything that may repaint the list. Loading passes
 * the row's ID to modDB, copies opacity, name and description, raises TemplateChanged and closes.
 * An import leads back to Init.
 */
#include "data/cwLoadTemplate.h"

#include <algorithm>
#include <cmath>

#include "data/DataContext.h"
#include "data/TemplateDialogHost.h"
#include "data/cConfig.h"
#include "data/cwExportTemplate.h"
#include "data/cwImportTemplate.h"
#include "data/modDB.h"
#include "model/cDesign.h"
#include "platform/core/KeyedCollection.h"
#include "platform/core/Trap.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/cRecordset.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/ui/Centred.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/widgets/cwButton.h"
#include "widgets/BoxText.h"
#include "widgets/cwVListNew.h"

namespace pv {

namespace {

constexpr int kSwitchStyle = 2;
constexpr int kAlignRight = 1;

} // namespace

// All children exist before the first handler is connected, so the settings made here reach no
// handler of this class. Load, Export and Delete start disabled because no row is chosen yet; the
// ReplaceIcon switch waits for Init, which knows whether the design has base icons.
cwLoadTemplate::cwLoadTemplate(DataContext& data, std::shared_ptr<TemplateDialogHost> host)
    : cwTemplateDialog(data, std::move(host)) {
    using L = Layout;
    vlstTemplates_ = W->Widgets().Add(std::make_shared<cwVListNew>(), "vlstTemplates", L::ListLeft,
                                      L::ListTop, L::ListWidth, L::ListHeight);
    vlstTemplates_->RowHeight(L::RowHeight);
    // Dark row texts on the list's light face.
    vlstTemplates_->Widget().ForeColor(L::RowTextColour);
    vlstTemplates_->ListCount(0);
    btnReplace_ = AddButton("btnReplace", "ReplaceIcon", L::ReplaceLeft, L::ReplaceTop, L::ReplaceWidth,
                            L::ButtonHeight);
    btnReplace_->ButtonStyle(kSwitchStyle);
    btnReplace_->Value(0);
    btnReplace_->Widget().Enabled(false);
    btnLoad_ = AddButton("btnLoad", "Load", L::ButtonLeft, L::LoadTop, L::ButtonWidth, L::ButtonHeight);
    btnLoad_->Default(true);
    btnLoad_->Widget().Enabled(false);
    // Left edge of the second button column: 20 + 80 + 10 = 110. Delete follows at 110 + 80 + 20 =
    // 210, its wider gap setting it apart.
    const double second = L::ButtonLeft + L::ButtonWidth + L::ButtonGap;
    btnClose_ = AddButton("btnClose", "Close", second, L::LoadTop, L::ButtonWidth, L::ButtonHeight);
    btnClose_->Cancel(true);
    btnImport_ = AddButton("btnImport", "ImportTemplate", L::ButtonLeft, L::ImportTop, L::ButtonWidth,
                           L::ButtonHeight);
    SetToolTip(btnImport_->Widget(), "ImportTemplate");
    btnExport_ =
        AddButton("btnExport", "ExportTemplate", second, L::ImportTop, L::ButtonWidth, L::ButtonHeight);
    SetToolTip(btnExport_->Widget(), "ExportTemplate");
    btnExport_->Widget().Enabled(false);
    btnDelete_ = AddButton("btnDelete", "Delete", second + L::ButtonWidth + L::DeleteGap, L::ImportTop,
                           L::ButtonWidth, L::ButtonHeight);
    btnDelete_->Widget().Enabled(false);

    conns_.emplace_back(vlstTemplates_->Click.Connect([this] { vlstTemplates_Click(); }));
    conns_.emplace_back(vlstTemplates_->DblClick.Connect([this] { vlstTemplates_DblClick(); }));
    conns_.emplace_back(vlstTemplates_->OwnerDrawItem.Connect(
        [this](int i, DrawingContext& cc, double dx, double dy, double a) {
            vlstTemplates_OwnerDrawItem(i, cc, dx, dy, a);
        }));
    conns_.emplace_back(btnLoad_->Click.Connect([this] { btnLoad_Click(); }));
    conns_.emplace_back(btnClose_->Click.Connect([this] { btnClose_Click(); }));
    conns_.emplace_back(btnImport_->Click.Connect([this] { btnImport_Click(); }));
    conns_.emplace_back(btnExport_->Click.Connect([this] { btnExport_Click(); }));
    conns_.emplace_back(btnDelete_->Click.Connect([this] { btnDelete_Click(); }));
}

cwLoadTemplate::~cwLoadTemplate() = default;

// The sort order of this query defines the row numbers used everywhere else in the class. A row
// number or cursor position taken before this call means nothing afterwards, because the recordset
// is a new one.
void cwLoadTemplate::ReadTemplates() {
    if (!data_.Cnn) Raise(vberr::ObjectNotSet, "The main database is not open");
    rsLayer_ = data_.Cnn->Query("Select * From Layer Order By Name");
    // Both vectors get one entry per record: nullptr with false means "not tried yet", nullptr
    // with true means "tried, no picture". Sizing only one of them would break the bounds check in
    // Thumbnail, which looks at decoded_ alone.
    thumbnails_.assign(size_t(rsLayer_->RecordCount()), nullptr);
    decoded_.assign(size_t(rsLayer_->RecordCount()), false);
    vlstTemplates_->ListCount(rsLayer_->RecordCount());
    vlstTemplates_->Widget().Refresh();
}

void cwLoadTemplate::Init() {
    ReadTemplates();
    // Without base icons in the design there is nothing to keep, so the switch is off and disabled
    // whatever the host remembers. With them it takes the host's stored choice.
    const bool haveBaseIcons = data_.Design().BaseIcons().Count() > 0;
    btnReplace_->Widget().Enabled(haveBaseIcons);
    btnReplace_->Value(haveBaseIcons && host_->ReplaceTemplateIcons() ? 1 : 0);
    btnReplace_->Widget().Refresh();
}

// List rows count from 0 and RowPosition from 1, so row 0 becomes position 1. With three records
// the rows 0 to 2 are accepted; 3 is refused, and so is the -1 of a list without a selection. On
// false the cursor stays where it was.
bool cwLoadTemplate::MoveToRow(int row) {
    if (!rsLayer_ || row < 0 || row >= rsLayer_->RecordCount()) return false;
    rsLayer_->RowPosition(row + 1);
    return true;
}

// Decodes on first use, so opening a long list costs nothing for rows that are not painted. The
// cast to size_t turns a negative row into a huge number, which the size check then refuses. The
// cursor is left on the row.
std::shared_ptr<DrawingSurface> cwLoadTemplate::Thumbnail(int row) {
    if (size_t(row) >= decoded_.size() || !MoveToRow(row)) return nullptr;
    if (!decoded_[size_t(row)]) {
        // Marked before the attempt: a picture that fails to decode is not tried again at every
        // repaint.
        decoded_[size_t(row)] = true;
        const Variant png = rsLayer_->Value("Thumbnail");
        try {
            if (png.IsBytes() && !png.AsBytes().empty())
                thumbnails_[size_t(row)] = DrawingSurface::DecodePngReduced(png.AsBytes(), ThumbnailLimit());
        } catch (const VbError&) { // a thumbnail that is no picture leaves its square empty
        }
    }
    return thumbnails_[size_t(row)];
}

int cwLoadTemplate::ThumbnailLimit() const {
    // Twice the pixels of the square it is drawn in: kept sharp at every scale, never at a file's own size.
    const double zoom = data_.GConfig ? data_.GConfig->UserZoom() : 1.0;
    // At zoom 1 this is 2 * (60 - 2 * 2) = 112 pixels, at zoom 1.25 it is 140, and a fraction is
    // rounded up: zoom 1.1 gives 123.2 and so 124. A thumbnail already decoded keeps its size
    // until ReadTemplates empties the vectors.
    return int(std::ceil(2 * (Layout::RowHeight - 2 * Layout::ThumbInset) * zoom));
}

void cwLoadTemplate::vlstTemplates_OwnerDrawItem(int Index, DrawingContext& CC, double dx, double dy,
                                                 double) {
    using L = Layout;
    // Painting moves the shared cursor, which is why the handlers position it again before they
    // read fields. An index without a record paints nothing.
    if (!MoveToRow(Index)) return;
    if (auto thumb = Thumbnail(Index)) {
        // A row of 60 leaves a square of 60 - 2 * 2 = 56.
        const double side = vlstTemplates_->RowHeight() - 2 * L::ThumbInset;
        CC.DrawSurface(*thumb, L::ThumbInset, L::ThumbInset, side, side, 1, 1.0);
    }
    vlstTemplates_->Widget().ApplyFontTo(CC);
    // A name or description an earlier build stored may be of any length: laid out as far as the row shows it.
    const auto shown = [&](const char* field) {
        // The margin is taken off on both sides: a row 300 wide leaves 290 for the text.
        return TextForBox(TextField(rsLayer_->Value(field)), dx - 2 * L::TextMargin, dy, CC.FontSize(), true);
    };
    CC.DrawTextInBox(0, -L::TextOffset, dx, dy, shown("Name"), true, kAlignRight, L::TextMargin, true);
    CC.DrawTextInBox(0, L::TextOffset, dx, dy, shown("Description"), true, kAlignRight, L::TextMargin, true);
}

void cwLoadTemplate::ShowRowButtons() {
    const bool chosen = vlstTemplates_->ListIndex() >= 0;
    for (cwButton* b : {btnDelete_.get(), btnLoad_.get(), btnExport_.get()}) {
        b->Widget().Enabled(chosen);
        b->Widget().Refresh();
    }
}

void cwLoadTemplate::vlstTemplates_Click() {
    Trap(Source("vlstTemplates_Click"), [&] { ShowRowButtons(); });
}

void cwLoadTemplate::vlstTemplates_DblClick() {
    Trap(Source("vlstTemplates_DblClick"), [&] { btnLoad_Click(); });
}

// Returns false without raising TemplateChanged or closing when no row is current or modDB reports
// failure. The switch has been handed to the host by then, so that choice stays even if the load
// fails.
bool cwLoadTemplate::LoadSelected() {
    const int row = vlstTemplates_->ListIndex();
    if (!MoveToRow(row)) return false;
    const int32_t id = rsLayer_->Value("ID").ToInt();
    // The switch on keeps the user's base icons; its state is the next opening's choice.
    const bool keepBaseIcons = btnReplace_->Value() != 0;
    host_->ReplaceTemplateIcons(keepBaseIcons);
    // The argument is the inverse of the switch: on (keep the user's icons) passes false, off
    // passes true.
    if (!modDB::FillCurrentLayerList(id, !keepBaseIcons)) return false;
    // A repaint during the call above would have moved the cursor to another row, and the opacity
    // and texts below would come from the wrong template.
    MoveToRow(row);
    cDesign& design = data_.Design();
    // In the range of the opacity editors, whatever the row holds.
    const Variant opacity = rsLayer_->Value("Opacity");
    // A missing value counts as fully opaque, 100. Others are clamped before the conversion to an
    // integer: 250 becomes 100 and -5 becomes 0.
    design.GlobalOpacity(opacity.IsNull() || opacity.IsEmpty()
                             ? 100
                             : Variant(std::clamp(opacity.ToDouble(), 0.0, 100.0)).ToInt());
    design.UseGlobalOpacity(IntField(rsLayer_->Value("UseOpacity"), 0) != 0);
    // Set before TemplateChanged is raised, so that its listeners already find the loaded template
    // in Name and Description.
    name_ = TextField(rsLayer_->Value("Name"));
    description_ = TextField(rsLayer_->Value("Description"));
    TemplateChanged.Raise();
    CloseDialog();
    return true;
}

void cwLoadTemplate::btnLoad_Click() {
    Trap(Source("btnLoad_Click"), [&] { LoadSelected(); });
}

// The question comes before MoveToRow because the list may repaint while the box is up and move
// the cursor; the ID must be read straight after positioning. Any answer but Yes leaves the
// template alone.
bool cwLoadTemplate::DeleteSelected() {
    const int row = vlstTemplates_->ListIndex();
    if (row < 0) return false;
    if (Ask("DeleteTemplate", "MsgDelTemplate") != AnswerYes) return false;
    if (!MoveToRow(row)) return false;
    // The row and its entries go together.
    modDB::DeleteLayerTemplate(rsLayer_->Value("ID").ToInt());
    // The rows after the deleted one move up, so the recordset, the vectors and the list are all
    // rebuilt instead of dropping one entry.
    ReadTemplates();
    // An emptied list has no current row left.
    ShowRowButtons();
    return true;
}

void cwLoadTemplate::btnDelete_Click() {
    Trap(Source("btnDelete_Click"), [&] { DeleteSelected(); });
}

// Closed is raised here and not by LoadSelected, so a listener can tell leaving the dialog from
// loading a template.
void cwLoadTemplate::btnClose_Click() {
    Trap(Source("btnClose_Click"), [&] {
        Closed.Raise();
        CloseDialog();
    });
}

void cwLoadTemplate::W_KeyDown(int& KeyCode, int&) {
    Trap(Source("W_KeyDown"), [&] {
        if (KeyCode == vk::Escape) btnClose_Click();
    });
}

void cwLoadTemplate::ShowFileDialog(const std::shared_ptr<cwTemplateDialog>& dialog,
                                    std::string_view textKey) {
    double left = 0, top = 0, width = 0, height = 0;
    host_->MainWindowRect(left, top, width, height);
    const double zoom = data_.GConfig ? data_.GConfig->UserZoom() : 1.0;
    const ScreenPoint at =
        ToolDialogCentredOn(left, top, width, height, Layout::FileDialogSide, Layout::FileDialogSide, zoom);
    // The callers drop their dialog as soon as this returns, so they rely on the host returning
    // only when the dialog is finished.
    host_->ShowToolDialog(dialog, Text(textKey), at.x, at.y, Layout::FileDialogSide, Layout::FileDialogSide);
}

void cwLoadTemplate::btnImport_Click() {
    Trap(Source("btnImport_Click"), [&] {
        importTemplate_ = std::make_shared<cwImportTemplate>(data_, host_);
        // A local connection: it lasts for the whole time the dialog is shown, covering several
        // imports in a row, and ends with this handler.
        ScopedConnection imported =
            importTemplate_->Import.Connect([this](int32_t id) { ImportTemplate_Import(id); });
        // A second owner, so the dialog outlives the call even if the member is reset meanwhile.
        auto keep = importTemplate_;
        ShowFileDialog(keep, "ImportTemplate");
        importTemplate_.reset();
    });
}

// The ID is not needed: an import may add a row anywhere in the name order or replace one, so the
// whole list is read again. Nothing is trapped here; an error goes back to the code that raised
// Import.
void cwLoadTemplate::ImportTemplate_Import(int32_t) {
    Init();
}

void cwLoadTemplate::btnExport_Click() {
    Trap(Source("btnExport_Click"), [&] {
        const int row = vlstTemplates_->ListIndex();
        if (!MoveToRow(row)) return;
        exportTemplate_ = std::make_shared<cwExportTemplate>(data_, host_);
        // Read while the cursor stands on the chosen row and before the dialog appears, since
        // later repaints move the cursor.
        exportTemplate_->Layer_ID(rsLayer_->Value("ID").ToInt());
        auto keep = exportTemplate_;
        ShowFileDialog(keep, "ExportTemplate");
        exportTemplate_.reset();
    });
}

} // namespace pv
