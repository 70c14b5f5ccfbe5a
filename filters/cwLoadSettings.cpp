/*
 * Lets the user pick a stored preset from a grid of thumbnails, and load or delete it. Setting
 * TemplateTypesID reads the rows, after which the index of a cell is also the index of its row.
 * Loading hands the settings text to listeners through SettingsChanged and closes the dialog,
 * while deleting keeps it open and reports through TemplateDeleted. Without rows or a chosen cell,
 * both actions do nothing.
 */
#include "filters/cwLoadSettings.h"

#include "colour/ColourHost.h"
#include "filters/FilterWidgets.h"
#include "platform/core/Trap.h"
#include "platform/db/cRecordset.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/widgets/WidgetRegistry.h"
#include "platform/widgets/cwButton.h"
#include "widgets/WidgetServices.h"
#include "widgets/cwVListNew.h"

namespace pv {

cwLoadSettings::cwLoadSettings(std::shared_ptr<ColourHost> host) : host_(std::move(host)) {
    using L = Layout;
    auto& kids = W->Widgets();
    vlstTemplates_ = kids.Add(std::make_shared<cwVListNew>(), "vlstTemplates", L::ListLeft, L::ListTop,
                              L::ListWidth, L::ListHeight);
    vlstTemplates_->ImageView(true);
    vlstTemplates_->ColWidth(L::Cell);
    vlstTemplates_->RowHeight(L::Cell);
    // The grid stays empty until TemplateTypesID supplies the rows.
    vlstTemplates_->ListCount(0);
    SetToolTipTiming(vlstTemplates_->Widget());
    auto button = [&](std::string_view key, std::string_view textKey, double left) {
        auto b =
            kids.Add(New_w<cwButton>("cwButton"), key, left, L::ButtonTop, L::ButtonWidth, L::ButtonHeight);
        b->Caption(WidgetLanguageText(textKey).Text);
        return b;
    };
    btnLoad_ = button("btnLoad", "Load", L::LoadLeft);
    btnLoad_->Default(true);
    // Load and Delete start disabled and are switched by CellChosen, since there is nothing to act
    // on before a cell is chosen.
    btnLoad_->Widget().Enabled(false);
    btnClose_ = button("btnClose", "Close", L::CloseLeft);
    btnClose_->Cancel(true);
    btnDelete_ = button("btnDelete", "Delete", L::DeleteLeft);
    btnDelete_->Widget().Enabled(false);

    auto& list = *vlstTemplates_;
    conns_.emplace_back(
        list.Click.Connect([this] { Trap(Source("vlstTemplates_Click"), [&] { CellChosen(); }); }));
    conns_.emplace_back(
        list.DblClick.Connect([this] { Trap(Source("vlstTemplates_DblClick"), [&] { Load(); }); }));
    conns_.emplace_back(list.OwnerDrawItem.Connect([this](int i, DrawingContext& cc, double, double, double) {
        if (!rows_ || i < 0 || i >= rows_->RecordCount()) return;
        // The inset is taken off twice, once for each side, so the thumbnail sits centred in its
        // square cell.
        const double side = vlstTemplates_->RowHeight() - 2 * Layout::ThumbInset;
        DrawThumbnail(cc, RowField(*rows_, i, "Thumbnail"), Layout::ThumbInset, Layout::ThumbInset, side);
    }));
    conns_.emplace_back(list.MouseMoveOnListItem.Connect([this](int i, double, double) {
        Trap(Source("vlstTemplates_MouseMoveOnListItem"), [&] {
            if (i >= 0 && rows_ && i < rows_->RecordCount())
                vlstTemplates_->Widget().ToolTip(RowText(*rows_, i, "Name"));
        });
    }));
    conns_.emplace_back(btnLoad_->Click.Connect([this] { Trap(Source("btnLoad_Click"), [&] { Load(); }); }));
    conns_.emplace_back(
        btnClose_->Click.Connect([this] { Trap(Source("btnClose_Click"), [&] { HideHostForm(*W); }); }));
    conns_.emplace_back(
        btnDelete_->Click.Connect([this] { Trap(Source("btnDelete_Click"), [&] { Delete(); }); }));
}

// The handlers capture this, so they are disconnected before the controls go.
cwLoadSettings::~cwLoadSettings() {
    conns_.clear();
}

void cwLoadSettings::TemplateTypesID(int32_t value) {
    templateTypesID_ = value;
    rows_ = TemplateRows(MainConnection(*host_), value);
    vlstTemplates_->ListCount(rows_->RecordCount());
}

void cwLoadSettings::CellChosen() {
    const bool chosen = vlstTemplates_->ListIndex() >= 0;
    btnLoad_->Widget().Enabled(chosen);
    btnDelete_->Widget().Enabled(chosen);
    btnLoad_->Widget().Refresh();
    btnDelete_->Widget().Refresh();
}

void cwLoadSettings::Load() {
    const int row = vlstTemplates_->ListIndex();
    if (row < 0 || !rows_) return;
    // Recordset positions count from 1 and list rows from 0, so cell 0 is record 1.
    rows_->AbsolutePosition(row + 1);
    name_ = RowText(*rows_, row, "Name");
    description_ = RowText(*rows_, row, "Description");
    const std::string settings = RowText(*rows_, row, "Settings");
    // Name and description are stored before this call because a listener may ask for them while
    // handling it, as cwGradient::ApplySettingsText does.
    SettingsChanged.Raise(settings);
    // Once the rows are dropped, another Load or Delete returns at its first test, so a preset is
    // not applied twice while the dialog closes.
    rows_.reset();
    HideHostForm(*W);
}

void cwLoadSettings::Delete() {
    const int row = vlstTemplates_->ListIndex();
    if (row < 0 || !rows_) return;
    const WidgetText question = WidgetLanguageText("DeleteTemplate");
    // Any answer other than Yes leaves the preset and the selection as they are.
    if (host_->ShowMsgBox(question.Text, question.ToolTip, msgbox::YesNo, "MsgDelTemplate") != msgbox::Yes)
        return;
    rows_->AbsolutePosition(row + 1);
    rows_->Delete();
    // The deletion is saved before TemplateDeleted is raised, because the gradient editor responds
    // by reading the presets from the database again.
    rows_->SaveChanges();
    vlstTemplates_->ListCount(rows_->RecordCount());
    // No cell stays chosen: Load and Delete must not act on a preset the user did not pick.
    vlstTemplates_->ListIndex(-1);
    CellChosen();
    TemplateDeleted.Raise();
}

void cwLoadSettings::W_GotFocus() {
    Trap(Source("W_GotFocus"), [&] {
        vlstTemplates_->Widget().SetFocus();
        // Selects the first preset when the dialog gets the focus; an empty grid gets -1, as there
        // is no cell 0.
        vlstTemplates_->ListIndex(vlstTemplates_->ListCount() > 0 ? 0 : -1);
    });
}

} // namespace pv
