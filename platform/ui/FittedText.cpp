// The texts that widgets' paints draw in boxes: the shortened ones become tool tips, and a recording
// collects them all.
#include "platform/ui/FittedText.h"

#include <algorithm>

#include "platform/core/VbError.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/ui/UiEngine.h"

namespace pv {

namespace {

PaintRecording* recording = nullptr;
ui_detail::PaintingWidget* painting = nullptr;
const FormWindow* paintedWindow = nullptr;

void FittedPaintSeen(DrawingContext& cc, const FittedPaint& d) {
    // Only what a widget draws on the window itself (not on a picture of its own).
    if (!painting || &painting->cc != &cc) return;
    const PixelRect room = PixelRect::FromSize(d.x, d.y, d.w, d.h);
    if (d.kind == FittedPaint::Text && d.cut)
        WidgetAccess::Shortened(painting->widget).push_back({room, std::string(d.text)});
    if (!recording) return;
    PaintedItem item;
    item.picture = d.kind == FittedPaint::Picture;
    item.line = d.kind == FittedPaint::Line;
    item.widget = painting->widget.shared_from_this();
    item.window = paintedWindow;
    item.text = std::string(d.text);
    item.room = room;
    item.drawn = PixelRect::FromSize(d.textX, d.textY, d.textW, d.textH);
    item.ink = PixelRect::FromSize(d.inkX, d.inkY, d.inkW, d.inkH);
    item.visible = painting->visible;
    item.fullWidth = d.fullWidth;
    item.fullHeight = d.fullHeight;
    item.cut = d.cut;
    item.singleLine = d.singleLine;
    item.brokenWord = d.brokenWord;
    recording->Add(std::move(item));
}

} // namespace

PaintRecording::PaintRecording() {
    if (recording) Raise(vberr::InvalidCall, "A paint recording is running already");
    recording = this;
}

PaintRecording::~PaintRecording() { recording = nullptr; }

std::string ShortenedTextAt(const WidgetCore& widget, double x, double y) {
    const auto& shortened = WidgetAccess::Shortened(widget);
    for (const auto& s : shortened)
        if (x >= s.where.x0 && x < s.where.x1 && y >= s.where.y0 && y < s.where.y1) return s.text;
    // Beside the text in its row: over an option's mark, a list row's picture.
    for (const auto& s : shortened)
        if (y >= s.where.y0 && y < s.where.y1) return s.text;
    return "";
}

namespace ui_detail {

PaintingWidget::PaintingWidget(WidgetCore& w, DrawingContext& context, const PixelRect& area)
    : widget(w), cc(context), visible(area), outer(painting) {
    DrawingContext::ObserveFittedPaint(&FittedPaintSeen);
    // This paint draws anew what lies in its reach.
    std::erase_if(WidgetAccess::Shortened(w), [&](const auto& s) { return !s.where.Intersected(area).Empty(); });
    painting = this;
}

PaintingWidget::~PaintingWidget() { painting = outer; }

void PaintingWidget::Window(const FormWindow* window) { paintedWindow = window; }

const WidgetCore& TipOwner(const WidgetCore& w) {
    const WidgetCore* outermostDisabled = nullptr;
    for (const WidgetCore* c = &w; c; c = c->Parent())
        if (!c->Enabled()) outermostDisabled = c;
    if (!outermostDisabled) return w;
    const WidgetCore* owner = &w;
    for (const WidgetCore* c = &w; c; c = c->Parent()) {
        if (!c->ToolTip().empty()) owner = c;
        if (c == outermostDisabled) break;
    }
    return *owner;
}

std::string TipTextAt(const WidgetCore& w, double x, double y) {
    const std::string whole = ShortenedTextAt(w, x, y);
    const std::string& tip = TipOwner(w).ToolTip();
    if (whole.empty()) return tip;
    if (tip.empty() || tip == whole) return whole;
    return whole + "\n" + tip;
}

} // namespace ui_detail
} // namespace pv
