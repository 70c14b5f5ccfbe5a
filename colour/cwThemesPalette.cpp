/*
 * Keeps a theme as three recordsets and serves both drawing and the mouse from them. Init loads
 * them and sets the row width; until then the groups are null, and nothing is drawn or hit.
 * Painting and HitTest walk the same RenderRectGroup, so the tested squares are the drawn ones.
 * The mouse handlers turn the group letter and index of a hit back into a recordset row, then
 * report its colour or show its name.
 */
#include "colour/cwThemesPalette.h"

#include <string>

#include "colour/ColourHost.h"
#include "colour/modColorThemes.h"
#include "platform/core/Trap.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/cRecordset.h"
#include "platform/gfx/DrawingContext.h"

namespace pv {

namespace {

// The order must match the one in which Init fills groups_ and the "HCS" text in the mouse
// handlers.
constexpr char kGroups[3] = {'H', 'C', 'S'};
constexpr int kTipDelay = 500, kTipDuration = 2000;

// A colour without a value counts as 0, which is black.
int32_t ColorAt(const cRecordset& rs, int row) {
    Variant v = rs.ValueMatrix(row, rs.FieldIndex("Color"));
    return v.IsNull() || v.IsEmpty() ? 0 : v.ToInt();
}

} // namespace

cwThemesPalette::cwThemesPalette(std::shared_ptr<ColourHost> host) : host_(std::move(host)) {}

std::string cwThemesPalette::GetColorsSQL(int32_t ID) const {
    std::string sql = "Select * from ColorPalette where ColorType='C' and ColorThemes_ID=" + std::to_string(ID);
    // The theme the system relies on keeps its stored order; the others go by green, red, blue.
    if (ID != modColorThemes::SystemThemeID)
        sql += " " + std::string(modColorThemes::ColorOrder);
    return sql;
}

void cwThemesPalette::Init(int32_t ID) {
    Trap("cwThemesPalette:Init", [&] {
        auto cnn = host_->MainConnection();
        if (!cnn) Raise(vberr::ObjectNotSet);
        const std::string id = std::to_string(ID);
        auto h = cnn->Query("Select * from ColorPalette where ColorType='H' and ColorThemes_ID=" + id);
        auto c = cnn->Query(GetColorsSQL(ID));
        auto s = cnn->Query("Select * from ColorPalette where ColorType='S' and ColorThemes_ID=" + id);
        // Replaced only after all three queries, so an error raised by one of them leaves the
        // former theme whole.
        groups_ = {h, c, s};
        // RenderRectGroup divides by this number, so it must not become 0. The "H" colours set the
        // width for all groups: eight of them give rows of eight everywhere.
        columns_ = h->RecordCount() != 0 ? h->RecordCount() : DefaultColumns;
        W->Refresh();
    });
}

// An unknown letter or a group not yet loaded gives an empty list.
std::vector<int32_t> cwThemesPalette::GroupColors(char group) const {
    std::vector<int32_t> r;
    for (int g = 0; g < 3; ++g) {
        if (kGroups[g] != group || !groups_[size_t(g)]) continue;
        const cRecordset& rs = *groups_[size_t(g)];
        for (int i = 0; i < rs.RecordCount(); ++i) r.push_back(ColorAt(rs, i));
    }
    return r;
}

// Traces the swatches of one group with the translations of the grid; fills them, or tests the user
// point (ux, uy) against each and sets hit to the first 1-based index that contains it.
void cwThemesPalette::RenderRectGroup(DrawingContext& cc, const cRecordset* rs, bool fill, double ux, double uy,
                                      int& hit) {
    if (!rs) return;
    const int n = rs->RecordCount();
    int previousRow = -1;
    for (int i = 0; i < n; ++i) {
        const int row = i / columns_;
        // Each row moves the origin down, the first one too, and the moves add up across groups.
        // With 10 columns and 12 colours, the rows lie at y = 3 and 19; the gap leads to 25, and
        // the next group starts at 41.
        if (i == 0 || row != previousRow) cc.Translate(0, Pitch);
        previousRow = row;
        cc.Rectangle((i % columns_) * Pitch, 0, SwatchSize, SwatchSize);
        if (fill) {
            cc.SetSourceColour(ColorAt(*rs, i), 1.0);
            cc.Fill();
            continue;
        }
        // Converted anew for each swatch, since the origin shifts with the rows; copies are used
        // because DeviceToUser changes its arguments.
        double x = ux, y = uy;
        cc.DeviceToUser(x, y);
        const bool inside = cc.InFill(x, y);
        // Cleared before the early return as well, so that the measuring context keeps no path
        // from the test.
        cc.ClearPath();
        if (inside) {
            hit = i + 1;
            return;
        }
    }
    // An empty group takes up no room, not even the gap.
    if (n > 0) cc.Translate(0, GroupGap);
}

int cwThemesPalette::HitTest(double x, double y, char& group) {
    int hit = 0;
    group = 0;
    Trap("cwThemesPalette:GetRsAndIndex", [&] {
        DrawingContext& cc = W->MeasureContext();
        const double z = W->ZoomFactor();
        cc.Save();
        // Undoes the Save on every way out, also when an error is thrown.
        struct Restore {
            DrawingContext& cc;
            ~Restore() { cc.Restore(); }
        } restore{cc};
        cc.Translate(0, StartOffset);
        for (int g = 0; g < 3 && !hit; ++g) {
            // The point is multiplied by the zoom because RenderRectGroup expects device
            // coordinates. The spaces between swatches belong to none: at zoom 1, x = 14 misses,
            // as the first square ends at 13 and the next begins at 16.
            Trap("cwThemesPalette:GetRsIndex",
                 [&] { RenderRectGroup(cc, groups_[size_t(g)].get(), false, x * z, y * z, hit); });
            if (hit) group = kGroups[g];
        }
    });
    return hit;
}

void cwThemesPalette::W_Paint(DrawingContext& CC, double, double, double, double, DispatchObject*) {
    CC.Save();
    CC.Translate(0, StartOffset);
    int unused = 0;
    for (const auto& rs : groups_)
        Trap("cwThemesPalette:RenderRectGroup", [&] { RenderRectGroup(CC, rs.get(), true, 0, 0, unused); });
    CC.Restore();
}

void cwThemesPalette::W_MouseDown(int, int, double X, double Y) {
    Trap("cwThemesPalette:W_MouseDown", [&] {
        char group = 0;
        const int index = HitTest(X, Y, group);
        if (!index) return;
        // A nonzero index comes with one of the three letters and a loaded group, so the search
        // succeeds and the pointer is set.
        cRecordset& rs = *groups_[size_t(std::string_view("HCS").find(group))];
        // Positions count from 1 and matrix rows from 0, hence index and index - 1. The row is
        // made current before the event, so listeners already find it selected.
        rs.AbsolutePosition(index);
        ValueChanged.Raise(ColorAt(rs, index - 1));
        W->Refresh();
    });
}

void cwThemesPalette::W_MouseMove(int, int, double X, double Y) {
    Trap("cwThemesPalette:W_MouseMove", [&] {
        char group = 0;
        const int index = HitTest(X, Y, group);
        if (index) {
            cRecordset& rs = *groups_[size_t(std::string_view("HCS").find(group))];
            const int field = rs.FieldIndex("Name");
            Variant name = field < 0 ? Variant() : rs.ValueMatrix(index - 1, field);
            if (!name.IsNull() && !name.ToString().empty()) {
                rs.AbsolutePosition(index);
                W->ToolTipDelay(kTipDelay);
                W->ToolTipDuration(kTipDuration);
                W->ToolTip(name.ToString());
                return;
            }
        }
        // Reached between swatches and on nameless ones, where the tip of the previous swatch must
        // go.
        W->ToolTip("");
    });
}

void cwThemesPalette::W_MouseWheel(int, int, int LineOffset, double, double) {
    Trap("cwThemesPalette:W_MouseWheel", [&] { Scroll.Raise(LineOffset); });
}

void cwThemesPalette::W_MouseEnter(WidgetCore*) {
    Trap("cwThemesPalette:W_MouseEnter", [&] { W->Refresh(); });
}

void cwThemesPalette::W_MouseLeave(WidgetCore*) {
    Trap("cwThemesPalette:W_MouseLeave", [&] { W->Refresh(); });
}

} // namespace pv
