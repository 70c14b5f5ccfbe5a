/*
 * Gives the colour-filter tools their common steps around the database, dialogs and presets, and
 * keeps no state of its own between calls. A preset list starts with the connection from
 * MainConnection, takes its rows from TemplateRows, reads them with RowField or RowText and hands
 * the picture field to DrawThumbnail. Missing things are treated in two ways: a closed database or
 * an unknown field raises an error, while an absent value or picture gives an empty text or an
 * empty cell.
 */
#include "filters/FilterWidgets.h"

#include "colour/ColourHost.h"
#include "data/cConfig.h"
#include "filters/FilterHost.h"
#include "model/cSVGItem.h"
#include "platform/core/VbError.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/cRecordset.h"
#include "platform/gfx/CairoEngine.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/ui/Centred.h"
#include "platform/ui/WidgetCore.h"
#include "widgets/WidgetServices.h"

namespace pv {

namespace {
constexpr int kToolTipDelay = 1000, kToolTipDuration = 2000;
constexpr int kGoodFilter = 1;
} // namespace

void SetToolTipTiming(WidgetCore& w) {
    w.ToolTipDelay(kToolTipDelay);
    w.ToolTipDuration(kToolTipDuration);
}

void SetKeyToolTip(WidgetCore& w, std::string_view key) {
    w.ToolTip(WidgetLanguageText(key).ToolTip);
    SetToolTipTiming(w);
}

// The returned reference does not keep the connection alive, so use it at once instead of storing
// it.
SqliteConnection& MainConnection(ColourHost& host) {
    auto cnn = host.MainConnection();
    if (!cnn) Raise(vberr::ObjectNotSet, "The main database is not open");
    return *cnn;
}

void ShowCentred(FilterHost& host, const std::shared_ptr<WidgetOwner>& body, const std::string& caption,
                 double width, double height) {
    double left = 0, top = 0, w = 0, h = 0;
    host.MainWindowRect(left, top, w, h);
    const ScreenPoint at = ToolDialogCentredOn(left, top, w, h, width, height, host.UserZoom());
    host.ShowToolDialog(body, caption, at.x, at.y, width, height);
}

std::shared_ptr<cRecordset> TemplateRows(SqliteConnection& cnn, int32_t templateType) {
    return cnn.Query("Select * From Templates where TemplateTypes_ID = " + std::to_string(templateType) +
                     " Order By Name");
}

Variant RowField(const cRecordset& rows, int row, std::string_view name) {
    const int field = rows.FieldIndex(name);
    if (field < 0) Raise(vberr::InvalidCall, "No field " + std::string(name));
    return rows.ValueMatrix(row, field);
}

// Null and Empty both become "", but an unknown field name still raises through RowField.
std::string RowText(const cRecordset& rows, int row, std::string_view name) {
    Variant v = RowField(rows, row, name);
    return v.IsNull() || v.IsEmpty() ? std::string() : v.ToString();
}

void DrawThumbnail(DrawingContext& CC, const Variant& png, double x, double y, double side) {
    if (png.IsNull() || png.IsEmpty()) return;
    Bytes bytes = png.ToBytes();
    if (bytes.empty()) return;
    std::shared_ptr<DrawingSurface> picture;
    try {
        picture = CairoEngine::Instance().NewSurface(0, 0, 0, bytes);
    } catch (const VbError&) {
        return; // a damaged picture leaves its cell empty
    }
    CC.DrawSurface(*picture, x, y, side, side, kGoodFilter, 1.0);
}

void ReadGradientSettings(cSVGItem& layer, std::string_view settings) {
    // The text is read into a scratch layer, because reading it straight into the target would
    // also overwrite settings other than the gradient.
    cSVGItem scratch;
    scratch.Settings(settings);
    layer.GradCloneIntoMeFrom(scratch);
}

} // namespace pv
