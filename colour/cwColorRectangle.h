#pragma once
// A square field of HSL colours in which two components vary and the third is fixed, with 2 to 10
// round markers on it: the user drags the first and the last, the others stand evenly spaced on the
// line between them, and the colours under the markers are the generated palette.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Event.h"
#include "platform/ui/WidgetCore.h"

namespace pv {

class cwImage;
class DrawingSurface;
class KeyedCollection;

class cwColorRectangle : public WidgetOwner {
public:
    // Layout in widget units.
    struct Layout {
        static constexpr double FieldLeft = 10, FieldSize = 200; // the field square inside the widget
        static constexpr double EndMarker = 16, InnerMarker = 12, MarkerImage = 16;
        static constexpr double StartLeft = 16, StartTop = 184, EndLeft = 184, EndTop = 16;
    };
    static constexpr int MinMarkers = 2, MaxMarkers = 10, StartCount = 5;
    // Colour models: which components vary across and down the field.
    enum Model : int32_t { HueLightness = 0, SaturationLightness = 1, HueSaturation = 2 };

    cwColorRectangle();
    ~cwColorRectangle() override;
    std::string TypeName() const override { return "cwColorRectangle"; }

    // 0 H/L, 1 S/L, 2 H/S; the let only stores it: the field is drawn anew at the next Value.
    int32_t ColorModel() const { return colorModel_; }
    void ColorModel(int32_t value);
    // The fixed component: S for H/L, H for S/L, L for H/S. The let draws the field, places the inner
    // markers, reads the colours and raises ColorsChange.
    int32_t Value() const { return value_; }
    void Value(int32_t value);
    // 2 to 10 markers; the let lays them out anew, the end markers at their starting places.
    int32_t ColorsCount() const { return colorsCount_; }
    void ColorsCount(int32_t count);
    // The colours under the markers in use, keyed "Pt1", "Pt2", ...: the same object for the widget's life.
    const std::shared_ptr<KeyedCollection>& ColorSelection() const { return colorSelection_; }
    // Reads the colours under the markers (only while visible; raises nothing), then redraws.
    void Refresh();

    // Marker number 1 to 10 ("Pt1" to "Pt10").
    cwImage& Marker(int number) const;
    // A marker's centre in the rectangle's units.
    void MarkerCentre(int number, double& cx, double& cy) const;
    const DrawingSurface& FieldSurface() const { return *fieldSrf_; }
    const DrawingSurface& SampleSurface() const { return *sampleSrf_; }

    Event<const std::shared_ptr<KeyedCollection>&> ColorsChange; // Colors

    void W_Paint(DrawingContext& CC, double xAbs, double yAbs, double dx, double dy, DispatchObject* UserObj) override;
    void W_MouseEnter(WidgetCore* MouseLeaveWidget) override;
    void W_MouseLeave(WidgetCore* MouseEnterWidget) override;
    void W_BubblingEvent(const std::shared_ptr<DispatchObject>& Sender, const std::string& EventName,
                         EventParams& P) override;

private:
    cwImage& StartMarker() const { return Marker(1); }
    cwImage& EndMarker() const { return Marker(colorsCount_); }
    void DrawColorRect();
    void RaiseEventColorsChange();
    void SetPoints();
    void GetColors();
    void EndMarker_Moving();
    void EndMarker_MouseUp(cwImage& marker);

    std::array<std::shared_ptr<cwImage>, MaxMarkers> markers_;
    std::shared_ptr<DrawingSurface> markerImage_, fieldSrf_, sampleSrf_;
    std::shared_ptr<KeyedCollection> colorSelection_;
    int32_t colorsCount_ = StartCount, value_ = 0, colorModel_ = HueLightness;
    bool placing_ = false; // the end markers are being laid out from code
};

} // namespace pv
