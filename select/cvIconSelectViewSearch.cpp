// The selection view's commands on the library itself: search, rename and delete.
#include "select/cvIconSelectViewSearch.h"

#include "app/AppContext.h"
#include "app/cfMain.h"
#include "app/cfToolDialog.h"
#include "app/modFunctions.h"
#include "app/modGlobals.h"
#include "app/modShowMsgBox.h"
#include "data/LibraryValues.h"
#include "data/cIconRow.h"
#include "model/cDesign.h"
#include "model/cSVGItem.h"
#include "platform/core/KeyedCollection.h"
#include "platform/core/Trap.h"
#include "platform/core/VbText.h"
#include "platform/db/SqliteConnection.h"
#include "platform/widgets/cwButton.h"
#include "select/cvIconSelectView.h"
#include "select/cvIconSelectViewSelection.h"
#include "widgets/BoxText.h"
#include "widgets/cwRename.h"
#include "widgets/cwTextBox.h"
#include "widgets/cwVListNew.h"

namespace pv {

namespace {

constexpr int kEnter = 13;
constexpr int kYesNo = 4, kNo = 7;
// The rename dialog's size in widget units.
constexpr double kRenameWidth = 300, kRenameHeight = 90;

// Name or synonyms like the bound pattern; in parentheses, because the scope conditions are joined
// with And, and qualified, because the joined tables have names too.
constexpr const char* kNameOrSynonyms = "([Images].Name like ?1 Or [Images].Synonyms like ?1)";

std::shared_ptr<cSVGItem> IconIn(KeyedCollection& list, const std::string& key) { return IconOf(list.Item(key)); }

std::shared_ptr<cIconRow> ImageIn(KeyedCollection& list, const std::string& key) {
    auto image = std::dynamic_pointer_cast<cIconRow>(list.Item(key).ToObject());
    if (!image) Raise(vberr::TypeMismatch, "The grid's list holds no image");
    return image;
}

SqliteConnection& MainDatabase(AppContext& app) {
    if (!app.Cnn) Raise(vberr::ObjectNotSet, "The main database is not open");
    return *app.Cnn;
}

} // namespace

IconSearchQuery SearchQuery(SearchScope scope, const std::string& text, int32_t styleID, int32_t themeID) {
    IconSearchQuery q;
    if (scope == SearchScope::Style || scope == SearchScope::Theme) q.StyleID = styleID;
    if (scope == SearchScope::Theme) q.ThemeID = themeID;
    q.Condition = {kNameOrSynonyms, {Variant("%" + text + "%")}};
    return q;
}

// ---------------------------------------------------------------- search box

void cvIconSelectView::txtSearch_Click() {
    Trap("cvIconSelectView:txtSearch_Click", [&] {
        if (txtSearch->Text() == SearchCueText) txtSearch->Text("");
    });
}

void cvIconSelectView::txtSearch_KeyPress(int& KeyAscii) {
    if (KeyAscii != kEnter) return;
    const std::string text = txtSearch->Text();
    if (!text.empty() && text != SearchCueText) btnSearch_Click();
}

void cvIconSelectView::txtSearch_Validate(bool&) {
    if (!txtSearch->Text().empty()) return;
    txtSearch->Text(SearchCueText);
    DropThemes_Click();
}

SearchScope cvIconSelectView::CurrentScope() const {
    auto on = [](const std::shared_ptr<cwButton>& o) { return o && o->Value() != 0; };
    if (on(optSearchAll)) return SearchScope::All;
    if (on(optSearchStyle)) return SearchScope::Style;
    if (on(optSearchThemes)) return SearchScope::Theme;
    return SearchScope::None;
}

void cvIconSelectView::btnSearch_Click() { Trap("cvIconSelectView:btnSearch_Click", [&] { Search(); }); }

void cvIconSelectView::Search() {
    const std::string text = txtSearch->Text();
    if (text == SearchCueText) return;
    const SearchScope scope = CurrentScope();
    // Only the scopes that are limited to a style or theme need one chosen; without one (its list is
    // empty) they find nothing.
    const bool limited = scope == SearchScope::Style || scope == SearchScope::Theme;
    const std::optional<int32_t> unlimited = 0;
    const std::optional<int32_t> styleID = limited ? ChosenStyleID() : unlimited;
    const std::optional<int32_t> themeID = scope == SearchScope::Theme ? ChosenThemeID() : unlimited;
    ClearIconSelection();
    if (!styleID || !themeID) {
        ClearIconList();
    } else if (scope != SearchScope::None) {
        const IconSearchQuery q = SearchQuery(scope, text, *styleID, *themeID);
        LoadIconList(q.StyleID, q.ThemeID, q.Condition);
    }
    vlstIcons->ListCount(IconList().Count());
    UpdateStatusbar();
    // A box left empty shows its cue again; the list it found stays.
    if (text.empty() && !txtSearch->Widget().HasFocus()) txtSearch->Text(SearchCueText);
}

// ---------------------------------------------------------------- rename

void cvIconSelectView::btnRename_Click() { Trap("cvIconSelectView:btnRename_Click", [&] { RenameSelectedIcon(); }); }

void cvIconSelectView::RenameSelectedIcon() {
    const std::vector<int32_t> selected = vlstIcons->GetSelections();
    if (selected.size() != 1) return;
    RenameKey = IconList().KeyAtSortedIndex(selected.front());
    // The dialog's state lasts as long as the dialog, also when it ends by an error.
    struct Reset {
        cvIconSelectView& v;
        ~Reset() {
            v.Rename.reset();
            v.RenameKey.clear();
        }
    } reset{*this};
    const auto image = ImageIn(IconList(), RenameKey);
    double x = 0, y = 0;
    CentredOnMainWindow(kRenameWidth, kRenameHeight, x, y);
    Rename = std::make_shared<cwRename>();
    // The new name is one the library takes; a longer stored one shows its beginning.
    Rename->TextBox().MaxLength(int(libraryvalues::MaxNameCharacters));
    Rename->Name(std::string(FirstCharacters(image->Name, libraryvalues::MaxNameCharacters)));
    ScopedConnection named = Rename->NameChanged.Connect([this](const std::string& name) { Rename_NameChanged(name); });
    ToolDialog().ShowWidget(Rename, LanguageText("Rename").Text, x, y, kRenameWidth, kRenameHeight);
}

void cvIconSelectView::Rename_NameChanged(const std::string& Name) {
    if (RenameKey.empty()) return;
    const auto image = ImageIn(IconList(), RenameKey);
    const Variant id = image->ID;
    // A name that cannot be stored changes nothing, without a message.
    if (!MainDatabase(app_).ExecuteSql("Update Images Set Name = ? Where ID = ?", {Variant(Name), id})) return;
    image->Name = Name;
    if (auto at = iconsAtHand_.find(id.ToLong()); at != iconsAtHand_.end()) at->second.icon->FriendlyName(Name);
    // The keys stay as they are: only the names shown change.
    if (SelectedIcons().Exists(RenameKey)) {
        IconIn(SelectedIcons(), RenameKey)->FriendlyName(Name);
        vlstSelectedIcons->Widget().Refresh();
    }
    if (app_.OverlayList->Exists(RenameKey)) {
        IconIn(*app_.OverlayList, RenameKey)->FriendlyName(Name);
        app_.OverlayListChanged.Raise();
    }
    const std::string layerKey = id.ToString();
    if (auto layer = design_.Layer(layerKey)) design_.Edit(layer, [&](cSVGItem& l) { l.FriendlyName(Name); });
    vlstIcons->Widget().Refresh();
}

// ---------------------------------------------------------------- delete

void cvIconSelectView::btnDeleteIcons_Click() {
    Trap("cvIconSelectView:btnDeleteIcons_Click", [&] { DeleteSelectedIcons(); });
}

void cvIconSelectView::DeleteSelectedIcons() {
    const std::vector<int32_t> selected = vlstIcons->GetSelections();
    if (selected.empty()) return;
    // The question says how many go: a deletion from the library cannot be undone.
    const cLanguage question = LanguageText(selected.size() == 1 ? "DeleteIcon" : "DeleteIconsCount");
    const std::string message = Replace(question.ToolTip, "%1", std::to_string(selected.size()));
    if (ShowMsgBox(question.Text, message, kYesNo, "MsgDelIcons", false) == kNo) return;

    VariantArray ids;
    bool elementsChanged = false;
    for (int32_t row : selected) {
        const std::string key = IconList().KeyAtSortedIndex(row);
        const Variant id = ImageIn(IconList(), key)->ID;
        ids.push_back(id);
        if (SelectedIcons().Exists(key)) SelectedIcons().Remove(key);
        if (app_.OverlayList->Exists(key)) {
            app_.OverlayList->Remove(key);
            elementsChanged = true;
        }
        const std::string layerKey = id.ToString();
        if (auto layer = design_.Layer(layerKey)) {
            // Its effect layers and a shadow's link to it go with it: they would name a layer that is gone.
            design_.DeleteEffectItems(layerKey, true);
            design_.RemoveLayer(layerKey);
            if (design_.CurrentLayer() == layer) design_.CurrentLayer(nullptr);
        }
    }
    if (elementsChanged) app_.OverlayListChanged.Raise();
    SqliteConnection& cnn = MainDatabase(app_);
    const bool deleted = cnn.ExecuteSql("Delete From Images Where ID In (?)", {Variant(ids)});
    const std::string failure = deleted ? "" : cnn.LastError();
    // The grid shows what the library holds now, whether the rows went or not.
    DropThemes_Click();
    design_.NotifySelectedIconsChanged();
    if (!deleted) Raise(dberr::Failed, failure);
}

} // namespace pv
