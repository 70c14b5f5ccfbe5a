/*
 * Serves the shell with language texts, button painting, window placement, folder creation,
 * clip-path removal and INI reading. LanguageText finds rows through an index kept between calls,
 * and a shared counter decides whether its failures are reported. InstallWidgetServices puts the
 * texts, the template folder, the tool dialog and the message box behind hooks for the common
 * widgets, so it has to run before a widget relies on them.
 */
#include "app/modFunctions.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <cstdlib>
#include <unordered_map>

#include "app/cfToolDialog.h"
#include "app/modGlobals.h"
#include "app/modShowMsgBox.h"
#include "data/cConfig.h"
#include "platform/core/Trap.h"
#include "platform/core/VbError.h"
#include "platform/core/VbText.h"
#include "platform/db/cRecordset.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/XmlTree.h"
#include "platform/io/FileSystem.h"
#include "platform/io/IniFile.h"
#include "platform/ui/WidgetEngine.h"
#include "platform/widgets/cwButton.h"
#include "widgets/WidgetServices.h"

namespace pv {

namespace {

// Index of the texts recordset by key, rebuilt when another recordset is installed.
struct TextIndex {
    // Weak, so the index does not keep a replaced recordset alive; once that one is gone, lock()
    // gives null, which differs from the loaded one and forces a rebuild.
    std::weak_ptr<cRecordset> source;
    int rows = -1;
    std::unordered_map<std::string, int> rowOfKey;
};

TextIndex& Index() {
    static TextIndex idx;
    return idx;
}

// A count rather than a flag, so that QuietLanguageErrors objects can nest: reports resume when
// the last of them is destroyed.
int gQuiet = 0;

} // namespace

QuietLanguageErrors::QuietLanguageErrors() { ++gQuiet; }
QuietLanguageErrors::~QuietLanguageErrors() { --gQuiet; }

cLanguage LanguageText(std::string_view key) {
    cLanguage result;
    try {
        auto rs = rsTexts();
        if (!rs) Raise(vberr::ObjectNotSet, "The texts are not loaded");
        TextIndex& idx = Index();
        // The index holds row numbers only; the texts themselves are read from the recordset at
        // each call. A different recordset object or a changed row count makes it stale.
        if (idx.source.lock() != rs || idx.rows != rs->RecordCount()) {
            idx.rowOfKey.clear();
            int nameField = rs->FieldIndex("Name");
            if (nameField < 0) Raise(vberr::MissingColumn, "Texts has no column Name");
            for (int r = 0; r < rs->RecordCount(); ++r) {
                Variant name = rs->ValueMatrix(r, nameField);
                // emplace keeps the first row when a name occurs twice.
                if (!name.IsNull()) idx.rowOfKey.emplace(name.ToString(), r);
            }
            // Noted after the loop, so that a read which throws halfway does not mark a partly
            // filled index as belonging to this recordset.
            idx.source = rs;
            idx.rows = rs->RecordCount();
        }
        auto it = idx.rowOfKey.find(std::string(key));
        // An unknown key is no error: both texts stay empty and nothing is reported.
        if (it == idx.rowOfKey.end()) return result;
        int textField = rs->FieldIndex("Text");
        int tipField = rs->FieldIndex("Tooltip");
        if (textField < 0 || tipField < 0) Raise(vberr::MissingColumn, "Texts has no column Text or Tooltip");
        Variant text = rs->ValueMatrix(it->second, textField);
        Variant tip = rs->ValueMatrix(it->second, tipField);
        // A NULL field gives an empty text; it is still reported, the table is to hold empty strings.
        if (!text.IsNull()) result.Text = text.ToString();
        if (!tip.IsNull()) result.ToolTip = tip.ToString();
        // Raised after both fields were taken, so a text that is not NULL still reaches the caller
        // once the handler below has reported.
        if (text.IsNull() || tip.IsNull()) Raise(vberr::InvalidNull, "Invalid use of Null");
    } catch (const VbError& e) {
        if (gQuiet == 0) ReportError("modFunction:LanguageText", e.Number(), e.Description());
    }
    return result;
}

bool IsInIDE() {
    const char* v = std::getenv("PELLAVINE_DEVRUN");
    return v && std::string(v) == "1";
}

void ButtonDrawUpState(cwButton& button, DrawingContext& CC, double x, double y, double width, double height,
                       bool& cancelBuiltIn) {
    WidgetCore& w = button.Widget();
    // Disabled also through a container, as the pipette's button is when the pipette is.
    const bool enabled = w.IsEffectivelyEnabled();
    double s = button.ImageSize();
    // Centres the square image in the button. A 16 pixel image in a 40 by 25 button gets left 12
    // and top 4, the 4.5 being rounded down.
    double left = (width - s) / 2;
    double top = std::floor((height - s) / 2);
    if (!w.ImageKey().empty()) {
        CC.DrawSurface(w.ImageKey(), left, top, s, s, 1, enabled ? 1.0 : 0.2);
    } else if (!button.Caption().empty()) {
        w.ApplyFontTo(CC);
        CC.DrawTextInBox(0, 0, width, height, button.Caption(), true, 2);
    }
    // A focus colour of -1 means no hover frame; a disabled button gets none either.
    if (enabled && w.FocusColor() != -1 && w.MouseOver()) {
        CC.SetLineWidth(2);
        CC.RoundedRectangle(0, 0, width, height, 0, 15);
        CC.SetSourceColour(w.FocusColor(), 0.5 * w.Alpha(), 0.78);
        CC.Stroke();
    }
    cancelBuiltIn = true;
}

void KeepOnWorkArea(double& left, double& top, double width, double height) {
    auto m = WidgetEngine::Instance().Monitors().FromPoint(left + width / 2, top + height / 2);
    if (!m) return;
    // The inner min pulls the window back from the right edge, the outer max then lets the left
    // edge win. On a work area from 0 to 1920, a window 400 wide at 1700 moves to 1520; one 2000
    // wide gets min -80 and ends at 0.
    left = std::max<double>(m->WorkLeft, std::min(left, m->WorkRight - width));
    top = std::max<double>(m->WorkTop, std::min(top, m->WorkBottom - height));
}

std::shared_ptr<MonitorInfo> GetPrimaryDisplay() {
    MonitorList& list = WidgetEngine::Instance().Monitors();
    // The monitor list counts from 1. If no entry is marked primary, the first one is returned.
    for (int i = 1; i <= list.Count(); ++i) {
        auto m = list.Item(i);
        if (m && m->IsPrimary) return m;
    }
    return list.Item(1);
}

void CalcCenterTopLeft(double width, double height, double& left, double& top) {
    auto m = GetPrimaryDisplay();
    left = (m->WorkRight - m->WorkLeft - width) / 2;
    top = (m->WorkBottom - m->WorkTop - height) / 2;
}

bool MakePath(std::string path) {
    // The closing slash lets the loop treat the last folder like the others: "/a/b" becomes
    // "/a/b/" and is tried as "/a/" and then "/a/b/", so each parent exists before its child.
    if (path.empty() || path.back() != '/') path += '/';
    for (size_t pos = path.find('/'); pos != std::string::npos; pos = path.find('/', pos + 1)) {
        std::string part = path.substr(0, pos + 1);
        if (part == "/" ) continue;
        if (FileSystem::FolderExists(part)) continue;
        try {
            // Folders created before a failure are left in place.
            if (!FileSystem::CreateFolder(part)) return false;
        } catch (const VbError&) {
            return false;
        }
    }
    return true;
}

std::string RemoveClipPaths(const std::string& svgText) {
    std::shared_ptr<XmlTree> doc;
    try {
        doc = XmlTree::Parse(svgText);
    } catch (const VbError&) {
        // Text that does not parse is returned without a report; a failure during the edits below
        // is reported.
        return svgText;
    }
    try {
        auto& all = doc->AllElements();
        auto attr = [](const XmlTreeElement& e, std::string_view name) -> const XmlTreeAttribute* {
            return e.Attributes().Item(name);
        };
        std::vector<size_t> clips;
        for (size_t i = 1; i < all.size(); ++i) {
            if (LCase(all[i].Name()) != "clippath") continue;
            const XmlTreeAttribute* id = attr(all[i], "id");
            // Only positions are collected here. A removed element keeps its place in the list and
            // answers Removed(), so these positions stay valid while the second loop edits the
            // tree.
            if (id && LCase(id->Value()).rfind("clip", 0) == 0) clips.push_back(i);
        }
        for (size_t c : clips) {
            // The reference as a group writes it: the id clip1 gives url(#clip1). Both sides are
            // case-folded before they are compared.
            std::string ref = FoldCase("url(#" + attr(all[c], "id")->Value() + ")");
            std::vector<size_t> groups;
            for (size_t i = 1; i < all.size(); ++i) {
                if (all[i].Removed() || LCase(all[i].Name()) != "g") continue;
                const XmlTreeAttribute* cp = attr(all[i], "clip-path");
                if (cp && FoldCase(cp->Value()) == ref) groups.push_back(i);
            }
            // A clip path that no group refers to stays, since another kind of element, such as a
            // path, may use it.
            if (groups.empty()) continue;
            for (size_t g : groups) {
                all[g].RemoveAttribute("clip-path");
                all[g].RemoveAttribute("clip-rule");
            }
            int parent = all[c].ParentIndex();
            all[c].Remove();
            // An emptied container goes too, but never the document element.
            if (parent > 0 && !all[parent].HasChildNodes()) all[parent].Remove();
        }
        return doc->Serialize();
    } catch (const VbError& e) {
        ReportError("modFunction:RemoveClipPaths", e.Number(), e.Description());
        return svgText;
    }
}

std::string ReadIniValue(const std::string& file, std::string_view section, std::string_view key) {
    try {
        // Whatever ReadIniString throws ends as an empty string, so a caller cannot tell a failed
        // read from a missing value.
        return ReadIniString(file, section, key, "", 32);
    } catch (...) {
        return "";
    }
}

void InstallWidgetServices() {
    // The common widgets reach the shell's texts and settings through these hooks.
    WidgetServices& ws = WidgetServices::Instance();
    ws.LanguageText = [](std::string_view key) {
        // The optional lives until the lambda returns, so the silence covers exactly this one
        // lookup; QuietTexts is read afresh at each call.
        std::optional<QuietLanguageErrors> quiet;
        if (WidgetServices::Instance().QuietTexts > 0) quiet.emplace();
        cLanguage l = LanguageText(key);
        return WidgetText{l.Text, l.ToolTip};
    };
    // Evaluated at each call: the program folder serves until the settings are loaded, their
    // template path afterwards.
    ws.TemplatePath = [] { return GConfig() ? GConfig()->TemplatePath() : FileSystem::ProgramFolder(); };
    ws.ShowToolDialog = [](const std::shared_ptr<WidgetOwner>& body, const std::string& caption, double x, double y,
                           double width, double height) { ToolDialog().ShowWidget(body, caption, x, y, width, height); };
    ws.ShowMessage = [](const std::string& title, const std::string& message) {
        ShowMsgBox(title, message, 0);
    };
}

} // namespace pv
