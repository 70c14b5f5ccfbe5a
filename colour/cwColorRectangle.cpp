/*
 * Draws a field of HSL colours, spreads markers over it and reads a palette from the pixels
 * beneath them. Setting Value renders the field into one surface for painting and a second, of the
 * displayed size, for reading; SetPoints then spaces the inner markers between the two ends, and
 * GetColors fills the shared colorSelection_ that ColorsChange hands out. Dragging an end marker
 * arrives through W_BubblingEvent and repeats the last two steps. The end markers get their
 * starting places from ColorsCount; the constructor leaves the markers at 0, 0.
 */
#include "colour/cwColorRectangle.h"

#include <algorithm>
#include <cmath>

#include "colour/ColourWidgets.h"
#include "model/modColorFunctions.h"
#include "platform/core/KeyedCollection.h"
#include "platform/core/Trap.h"
#include "platform/gfx/CairoEngine.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/gfx/FillPattern.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/Theme.h"
#include "platform/ui/WidgetEngine.h"
#include "platform/widgets/WidgetRegistry.h"
#include "platform/widgets/cwImage.h"

namespace pv {

namespace {

constexpr int kThemeFrame = 8;
constexpr int kGoodFilter = 1;
constexpr int32_t kWhite = 16777215;
constexpr double kMarkerLine = 2;
constexpr int kDegrees = 360, kPercent = 100;
constexpr int kSampleBytesPerPixel = 4;

std::string MarkerKey(int number) { return "Pt" + std::to_string(number); }

// A component as the byte HSL2RGB takes; the field's percentages never leave 0..255.
uint8_t Percent(int32_t v) {
    if (v < 0 || v > 255) Raise(vberr::Overflow);
    return uint8_t(v);
}

// Packs red into the lowest byte: r = 255, g = 128, b = 0 gives 255 + 256 * 128 = 33023. GetColors
// builds its values the same way.
int32_t Hsl(int32_t h, int32_t s, int32_t l) {
    uint8_t r = 0, g = 0, b = 0;
    modColorFunctions::HSL2RGB(h, Percent(s), Percent(l), r, g, b);
    return r + 256 * g + 65536 * b;
}

// A 16 x 16 white ring of line width 2 on a transparent background.
std::shared_ptr<DrawingSurface> NewMarkerImage() {
    using L = cwColorRectangle::Layout;
    auto s = DrawingSurface::NewImage(int(L::MarkerImage), int(L::MarkerImage));
    auto cc = s->NewContext();
    cc->Ellipse(L::MarkerImage / 2, L::MarkerImage / 2, L::MarkerImage, L::MarkerImage);
    cc->SetLineWidth(kMarkerLine);
    cc->SetSourceColour(kWhite, 1.0);
    cc->Stroke();
    return s;
}

void Centre(const WidgetCore& w, double& cx, double& cy) {
    cx = w.Left() + w.Width() / 2;
    cy = w.Top() + w.Height() / 2;
}

} // namespace

cwColorRectangle::cwColorRectangle() {
    using L = Layout;
    fieldSrf_ = DrawingSurface::NewImage(kPercent, kPercent);
    sampleSrf_ = DrawingSurface::NewImage(int(L::FieldSize), int(L::FieldSize));
    markerImage_ = NewMarkerImage();
    colorSelection_ = KeyedCollection::New();
    // All ten images are made once and later only shown or hidden, so Marker(i) is valid for 1 to
    // 10 whatever the count in use.
    for (int i = 1; i <= MaxMarkers; ++i) {
        auto m = New_w<cwImage>("cwImage");
        m->Surface(markerImage_);
        Widgets().Add(m, MarkerKey(i), 0, 0, L::InnerMarker, L::InnerMarker, i <= colorsCount_);
        markers_[size_t(i - 1)] = m;
    }
    StartMarker().Moveable(true);
    EndMarker().Moveable(true);
    // Each marker in use starts with an entry of 0, so one that GetColors skips still has a value
    // under its key.
    for (int i = 1; i <= colorsCount_; ++i) colorSelection_->Add(Variant(0), MarkerKey(i));
}

cwColorRectangle::~cwColorRectangle() = default;

cwImage& cwColorRectangle::Marker(int number) const {
    if (number < 1 || number > MaxMarkers) Raise(vberr::Subscript);
    return *markers_[size_t(number - 1)];
}

void cwColorRectangle::MarkerCentre(int number, double& cx, double& cy) const {
    Centre(Marker(number).Widget(), cx, cy);
}

void cwColorRectangle::ColorModel(int32_t value) {
    if (value != HueLightness && value != SaturationLightness && value != HueSaturation)
        Raise(vberr::InvalidCall, "Unknown colour model");
    colorModel_ = value;
}

// The field must be drawn before the report, which reads its pixels. Where the value serves as
// saturation or lightness it has to lie in 0..255, or Percent raises Overflow during the drawing.
void cwColorRectangle::Value(int32_t value) {
    value_ = value;
    DrawColorRect();
    SetPoints();
    RaiseEventColorsChange();
}

void cwColorRectangle::ColorsCount(int32_t count) {
    using L = Layout;
    if (count < MinMarkers || count > MaxMarkers) Raise(vberr::InvalidCall, "2 to 10 markers");
    // Set before the layout, because EndMarker() finds its marker through this count.
    colorsCount_ = count;
    colorSelection_->RemoveAll();
    for (int i = 1; i <= MaxMarkers; ++i) {
        cwImage& m = Marker(i);
        WidgetCore& w = m.Widget();
        const bool used = i <= count;
        w.Visible(used);
        m.Moveable(i == 1 || i == count);
        if (!used) continue;
        // A marker that was an end marker under the old count shrinks back to the inner size here;
        // the two new ends are enlarged below.
        w.Move(w.Left(), w.Top(), L::InnerMarker, L::InnerMarker);
        colorSelection_->Add(Variant(0), MarkerKey(i));
    }
    {
        // The layout below is finished by SetPoints and one report, not by the markers' move notices.
        placing_ = true;
        // Clears the flag on leaving the block, also when a Move throws; left set, it would make
        // EndMarker_Moving ignore every later drag.
        struct Done {
            bool& flag;
            ~Done() { flag = false; }
        } done{placing_};
        StartMarker().Widget().Move(L::StartLeft, L::StartTop, L::EndMarker, L::EndMarker);
        EndMarker().Widget().Move(L::EndLeft, L::EndTop, L::EndMarker, L::EndMarker);
    }
    SetPoints();
    RaiseEventColorsChange();
}

void cwColorRectangle::Refresh() {
    if (W->Visible()) GetColors();
    W->Refresh();
}

// Stripes of one pixel along which the second varying component runs as a gradient.
void cwColorRectangle::DrawColorRect() {
    using L = Layout;
    // One pixel per step of the varying components: 100 x 100 for saturation and lightness, 360 x
    // 360 as soon as hue is one of them. The loops include k = s, whose stripe falls just outside
    // the surface and leaves no mark.
    const int s = colorModel_ == SaturationLightness ? kPercent : kDegrees;
    if (fieldSrf_->Width() != s || fieldSrf_->Height() != s) fieldSrf_ = DrawingSurface::NewImage(s, s);
    auto cc = fieldSrf_->NewContext();
    CairoEngine& engine = CairoEngine::Instance();
    if (colorModel_ == SaturationLightness) {
        for (int k = s; k >= 0; --k) { // rows: lightness k, saturation from left to right
            auto g = engine.NewLinearPattern(0, k, s, k);
            g->AddColourStop(0, Hsl(value_, 0, k));
            g->AddColourStop(1, Hsl(value_, kPercent, k));
            cc->Rectangle(0, k, s, 1);
            cc->Fill(false, g.get());
            cc->ClearPath();
        }
    } else {
        for (int k = 0; k <= s; ++k) { // columns: hue k, lightness or saturation from top to bottom
            auto g = engine.NewLinearPattern(k, 0, k, s);
            if (colorModel_ == HueLightness) {
                // Lightness 0 is black and 100 is white for any hue, so two stops would give only
                // greys. The stop in the middle brings in the hue, and between the stops RGB runs
                // linearly with lightness. With lightness fixed, RGB is linear in saturation, so
                // the other gradients need just two stops.
                g->AddColourStop(0, Hsl(k, value_, 0));
                g->AddColourStop(0.5, Hsl(k, value_, kPercent / 2));
                g->AddColourStop(1, Hsl(k, value_, kPercent));
            } else {
                g->AddColourStop(0, Hsl(k, 0, value_));
                g->AddColourStop(1, Hsl(k, kPercent, value_));
            }
            cc->Rectangle(k, 0, 1, s);
            cc->Fill(false, g.get());
            // Empties the path so that the next fill covers its own stripe only.
            cc->ClearPath();
        }
    }
    auto sc = sampleSrf_->NewContext();
    sc->SetOperator(0); // the old sample must not shine through the scaled edges
    sc->Paint();
    sc->SetOperator(2);
    // Scaled to the displayed size, so one sample pixel matches one widget unit and GetColors
    // needs no scaling.
    sc->DrawSurface(*fieldSrf_, 0, 0, L::FieldSize, L::FieldSize, kGoodFilter, 1.0);
}

void cwColorRectangle::RaiseEventColorsChange() {
    GetColors();
    // Handlers get the widget's own collection, not a copy; the next report overwrites its
    // entries.
    ColorsChange.Raise(colorSelection_);
}

// The inner markers stand at equal steps on the line between the end markers; the walk starts at
// whichever end marker lies further left (the end marker when both share one column).
void cwColorRectangle::SetPoints() {
    using L = Layout;
    double sx, sy, ex, ey;
    Centre(StartMarker().Widget(), sx, sy);
    Centre(EndMarker().Widget(), ex, ey);
    const int n = colorsCount_ - 1;
    // n is the number of gaps. With 5 markers at their starting places the end centres are (24,
    // 192) and (192, 24), so the steps are 168 / 4 = 42 and -42, and the inner centres are (66,
    // 150), (108, 108) and (150, 66). With 2 markers the loop below does not run.
    double x = sx, y = sy, stepX = (ex - sx) / n, stepY = (ey - sy) / n;
    // Once the end markers have swapped sides, marker 2 stands next to the last marker instead of
    // the first, so the inner keys keep counting from left to right.
    if (sx >= ex) {
        x = ex, y = ey;
        stepX = -stepX, stepY = -stepY;
    }
    for (int i = 2; i <= n; ++i) {
        x += stepX;
        y += stepY;
        Marker(i).Widget().Move(x - L::InnerMarker / 2, y - L::InnerMarker / 2);
    }
    W->Refresh();
}

// The sample's pixel under each marker centre; markers over the outermost pixels or outside keep
// their colour.
void cwColorRectangle::GetColors() {
    using L = Layout;
    PixelView2D<uint8_t> bytes;
    // Without access to the bytes the collection keeps its previous colours.
    if (!sampleSrf_->BindBytes2D(bytes)) return;
    struct Release {
        DrawingSurface& s;
        PixelView2D<uint8_t>& v;
        ~Release() { s.ReleaseBytes2D(v); }
    } release{*sampleSrf_, bytes};
    const int lastByte = int(L::FieldSize) * kSampleBytesPerPixel - 1, lastRow = int(L::FieldSize) - 1;
    for (int i = 1; i <= colorsCount_; ++i) {
        const WidgetCore& w = Marker(i).Widget();
        // FieldLeft serves for both axes, as the field has the same inset at the left and the top.
        // The first marker at its starting place gives px = 16 - 10 + 8 = 14 and py = 184 - 10 + 8
        // = 182.
        const int px = int(std::floor(w.Left() - L::FieldLeft + w.Width() / 2));
        const int py = int(std::floor(w.Top() - L::FieldLeft + w.Height() / 2));
        const int alpha = kSampleBytesPerPixel * px + 3;
        // Lets px and py from 1 to 198 through: px = 0 gives alpha = 3, and px = 199 gives 799,
        // which equals lastByte.
        if (!(alpha > 3 && alpha < lastByte && py > 0 && py < lastRow)) continue;
        // Each pixel lies in memory as blue, green, red, alpha, so the colours are read backwards
        // from the alpha byte; px = 14 has alpha at 59 and red at 58.
        const int32_t r = bytes(alpha - 1, py), g = bytes(alpha - 2, py), b = bytes(alpha - 3, py);
        colorSelection_->Item(MarkerKey(i), Variant(r + 256 * g + 65536 * b));
    }
}

void cwColorRectangle::EndMarker_Moving() {
    // ColorsCount moves the ends one after the other; a report in between would use a
    // half-finished layout.
    if (placing_) return;
    SetPoints();
    RaiseEventColorsChange();
}

// A released end marker comes back onto the field: its centre at most to the field's border.
void cwColorRectangle::EndMarker_MouseUp(cwImage& marker) {
    using L = Layout;
    WidgetCore& w = marker.Widget();
    double cx, cy;
    Centre(w, cx, cy);
    // std::clamp needs its lower bound not above the upper one, so the widget must be at least 20
    // units wide and high. A centre put exactly on the border gives px or py = 0 there, which
    // GetColors skips, so that marker keeps its last colour.
    const double x = std::clamp(cx, L::FieldLeft, W->InnerWidth() - L::FieldLeft);
    const double y = std::clamp(cy, L::FieldLeft, W->InnerHeight() - L::FieldLeft);
    if (x == cx && y == cy) return;
    w.Move(x - w.Width() / 2, y - w.Height() / 2);
    W->Refresh();
}

void cwColorRectangle::W_BubblingEvent(const std::shared_ptr<DispatchObject>& Sender, const std::string& EventName,
                                       EventParams&) {
    const bool start = Sender.get() == &StartMarker(), end = Sender.get() == &EndMarker();
    // Inner markers are ignored: SetPoints moves them itself, and answering their notices would
    // lead back into SetPoints.
    if (!start && !end) return;
    if (EventName == "W_Moving") EndMarker_Moving();
    else if (EventName == "W_MouseUp") EndMarker_MouseUp(start ? StartMarker() : EndMarker());
}

void cwColorRectangle::W_Paint(DrawingContext& CC, double, double, double dx, double dy, DispatchObject*) {
    using L = Layout;
    PaintBackColour(CC, *W, dx, dy);
    if (auto theme = WidgetEngine::Instance().Theme()) theme->DrawTo(CC, *W, kThemeFrame, 0, 0, 0, dx, dy);
    CC.DrawSurface(*fieldSrf_, L::FieldLeft, L::FieldLeft, L::FieldSize, L::FieldSize, kGoodFilter, 1.0);
}

void cwColorRectangle::W_MouseEnter(WidgetCore*) {
    // Redraws only; unlike the class's own Refresh, W->Refresh() does not read the colours again.
    Trap("cwColorRectangle:W_MouseEnter", [&] { W->Refresh(); });
}

void cwColorRectangle::W_MouseLeave(WidgetCore*) {
    Trap("cwColorRectangle:W_MouseLeave", [&] { W->Refresh(); });
}

} // namespace pv
