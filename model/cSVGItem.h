#pragma once
// One layer of a design (and every single icon): SVG bytes, colour item and filter, and a JSON
// property bag whose keys are reached through typed properties.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/cColorItem.h"
#include "platform/core/DispatchObject.h"
#include "platform/core/Variant.h"

namespace pv {

class DrawingContext;
class DrawingSurface;
class FillPattern;
class KeyedCollection;
class PathData;
class TypedArrayList;
struct TransformMatrix;

class cSVGItem : public DispatchObject {
public:
    cSVGItem();
    ~cSVGItem() override;
    std::string TypeName() const override { return "cSVGItem"; }

    // Public fields.
    bool NavLeftEnabled = false;
    bool NavRightEnabled = false;
    float MouseX = 0;
    float MouseY = 0;
    bool IsResource = false;
    double MoveX = 0;
    double MoveY = 0;

    // A null ColorItem gets a new empty item, written back to the caller and shared with the layer.
    void Init(Variant ID, const Bytes& B, std::string FriendlyName, std::shared_ptr<cColorItem>& ColorItem,
              bool Visible, int32_t Filter, int32_t FillOptions, std::string_view Settings,
              bool RefreshColorItem = false, std::shared_ptr<const PathData> ClipIPath = nullptr);
    // The same for a caller that does not want the item back.
    void Init(Variant ID, const Bytes& B, std::string FriendlyName, std::shared_ptr<cColorItem>&& ColorItem,
              bool Visible, int32_t Filter, int32_t FillOptions, std::string_view Settings,
              bool RefreshColorItem = false, std::shared_ptr<const PathData> ClipIPath = nullptr) {
        Init(std::move(ID), B, std::move(FriendlyName), ColorItem, Visible, Filter, FillOptions, Settings,
             RefreshColorItem, std::move(ClipIPath));
    }
    std::shared_ptr<cSVGItem> Clone(bool RefreshColorItem = false) const;
    // Restores the bytes from their source: the stored image, or a regeneration for text, effect and
    // outline layers.
    void ResetSVGBYtes();

    // The held item itself; the set stores a clone and recolours the SVG by the filter.
    std::shared_ptr<cColorItem> ColorItem() const { return colorItem_; }
    void ColorItem(const cColorItem& item);

    const Variant& ID() const { return id_; }
    void ID(Variant value) { id_ = std::move(value); }
    const std::string& FriendlyName() const { return friendlyName_; }
    void FriendlyName(std::string value) { friendlyName_ = std::move(value); }
    bool Visible() const { return visible_; }
    void Visible(bool value) { visible_ = value; }
    int32_t FillOptions() const { return fillOptions_; }
    void FillOptions(int32_t value) { fillOptions_ = value; }
    int32_t Filter() const { return filter_; }
    void Filter(int32_t value);

    // The SVG as the graphics library's SVG surface writes it (256 x 256, colours in style attributes).
    std::string XML() const;
    // Stores the text as the SVG bytes without recolouring.
    void XML(std::string_view text);

    Bytes SvgBytes() const { return svgBytes_; }
    const Bytes& SvgBytesRef() const { return svgBytes_; }
    void SvgBytes(const Bytes& value);

    // Free offsets (percent) of the box an anchor places; for Pos 0 the current offsets.
    void GetOffsetXY(int32_t Pos, double x1, double y1, double x2, double y2, double dx, double dy, double cnvDX,
                     double cnvDY, double& OffSetx, double& OffSetY) const;
    // Measures the layer on the work surface (W, H 0: its size) and turns an anchor into free offsets.
    void CalcOffSet(int32_t W, int32_t H, double& dx, double& dy, double& DistX1, double& DistY1);
    // Ends a move: folds MoveX, MoveY into the offsets (a wall shadow also into its effect offsets).
    void SetNewOffSet();
    // The image's own SVG from the database; empty for a non-numeric ID or a missing row.
    Bytes GetSVGBytes() const;
    // The ID names a library row (a number, or a text that reads wholly as one).
    bool IDIsNumeric() const;

    int32_t SelectionIndex() const;
    void SelectionIndex(int32_t value);

    std::string Settings() const;
    void Settings(std::string_view json);
    // Rebuilds generated layers from the bag, then recolours unless SuppressColorStep.
    void SettingsRefresh();
    bool SuppressColorStep() const { return suppressColorStep_; }

    // Draws the layer into the context in the square of the larger canvas side: placement, zoom,
    // rotation, gradient, clips, blur, mirror fade, opacity and (raster targets only) fill option.
    // ShowImgPos lets the design canvas's ruler marks follow the selected layer.
    void RenderTo(DrawingContext& CC, double cnvDX, double cnvDY, bool ShowImgPos = false);

    int32_t ClipIOverlayID() const { return clipIOverlayID_; }
    void ClipIOverlayID(int32_t value) { clipIOverlayID_ = value; }
    std::shared_ptr<const PathData> ClipIPath() const { return clipIPath_; }
    void ClipIPath(std::shared_ptr<const PathData> value) { clipIPath_ = std::move(value); }

    // --- property bag ---
#define PV_BAG_PROP(type, name) \
    type name() const;          \
    void name(type value);
    PV_BAG_PROP(double, Width)
    PV_BAG_PROP(double, Height)
    PV_BAG_PROP(int32_t, Angle)
    PV_BAG_PROP(bool, IsOverlay)
    PV_BAG_PROP(bool, UseAsOverlay)
    PV_BAG_PROP(double, OffSetx)
    PV_BAG_PROP(double, OffSetY)
    PV_BAG_PROP(double, Opacity)
    PV_BAG_PROP(double, Distance)
    PV_BAG_PROP(double, ZoomPercent)
    PV_BAG_PROP(int32_t, Pos)
    PV_BAG_PROP(std::string, Style)
    PV_BAG_PROP(std::string, Theme)
    PV_BAG_PROP(std::string, TextContent)
    PV_BAG_PROP(std::string, TextFontName)
    PV_BAG_PROP(int32_t, TextFontSize)
    PV_BAG_PROP(bool, TextFontBold)
    PV_BAG_PROP(bool, TextFontItalic)
    PV_BAG_PROP(bool, TextFontUnderline)
    PV_BAG_PROP(int32_t, EffType)
    PV_BAG_PROP(double, EffBlur)
    PV_BAG_PROP(double, EffOffsetX)
    PV_BAG_PROP(double, EffOffsetY)
    PV_BAG_PROP(std::string, EffSymbolKey)
    PV_BAG_PROP(std::string, EffBGKey)
    PV_BAG_PROP(double, EffHeightPerc)
    PV_BAG_PROP(double, EffOpacity1)
    PV_BAG_PROP(double, EffOpacity2)
    PV_BAG_PROP(bool, EffIsLine)
    PV_BAG_PROP(double, EffLineWidth)
    PV_BAG_PROP(bool, EffIsDash)
    PV_BAG_PROP(double, EffDashValue1)
    PV_BAG_PROP(double, EffDashValue2)
    PV_BAG_PROP(double, LSAngle)
    PV_BAG_PROP(bool, LSGradient)
    PV_BAG_PROP(std::string, ClipIBaseKey)
    PV_BAG_PROP(std::string, ClipIOverlayKey)
    PV_BAG_PROP(int32_t, ClipIOffset)
    PV_BAG_PROP(bool, ClipExists)
    PV_BAG_PROP(double, ClipX)
    PV_BAG_PROP(double, ClipY)
    PV_BAG_PROP(double, ClipDX)
    PV_BAG_PROP(double, ClipDY)
    PV_BAG_PROP(double, ClipBorderRadius)
    PV_BAG_PROP(int32_t, ClipShapeForms)
    PV_BAG_PROP(bool, ClipInverted)
    PV_BAG_PROP(int32_t, ClipColor)
    PV_BAG_PROP(double, ClipOpacity)
    PV_BAG_PROP(bool, ClipVisible)
    PV_BAG_PROP(bool, RCUseTheme)
    PV_BAG_PROP(std::string, RCOldColorString)
    PV_BAG_PROP(std::string, RCNewColorString)
    PV_BAG_PROP(int32_t, EffGlowColor)
    PV_BAG_PROP(bool, EffIsGlow)
    PV_BAG_PROP(bool, GradRadial)
    PV_BAG_PROP(double, GradAngleDeg)
    PV_BAG_PROP(double, GradPointCX)
    PV_BAG_PROP(double, GradPointCY)
    PV_BAG_PROP(bool, GradInvert)
#undef PV_BAG_PROP

    // Colour lists "255,65280": a new list on every get; none or an empty list stores "".
    std::shared_ptr<TypedArrayList> RCOldColor() const;
    void RCOldColor(const std::shared_ptr<TypedArrayList>& list);
    std::shared_ptr<TypedArrayList> RCNewColor() const;
    void RCNewColor(const std::shared_ptr<TypedArrayList>& list);

    // The bag's own stop array, created empty under "GradStops" on first read.
    std::shared_ptr<KeyedCollection> GradStops();
    void GradStops(std::shared_ptr<KeyedCollection> stops);
    void GradStopsAdd(double Offset, int32_t Color, double Alpha, int32_t BeforeIndex);
    void GradStopsSet(double Offset, int32_t Color, double Alpha, int32_t ZeroBasedIndex);
    std::shared_ptr<KeyedCollection> GradStopsItem(int32_t ZeroBasedIndex);
    void GradStopsRemove(int32_t ZeroBasedIndex);
    void GradCloneIntoMeFrom(cSVGItem& other);

    // The bag itself, for readers that walk its keys.
    const std::shared_ptr<KeyedCollection>& Bag() const { return bag_; }

private:
    void RenderLine(DrawingContext& cc, const PathData* linePath, double width, int32_t colour, double cnvW,
                    double cnvH);
    void PaintMirrorFade(DrawingSurface& mirror, const TransformMatrix& saved, DrawingContext& cc, double top,
                         double bottom);
    // The stops without creating the bag key, nullptr when there are none.
    std::shared_ptr<KeyedCollection> ExistingGradStops() const;
    Variant ReadProp(std::string_view key, const Variant& dflt = Variant()) const;
    void WriteProp(std::string_view key, Variant value);
    std::shared_ptr<TypedArrayList> ReadColorList(std::string_view key) const;
    void WriteColorList(std::string_view key, const std::shared_ptr<TypedArrayList>& list);
    void ReplaceColorPercentValues(std::vector<std::string>& channels, const cColorItem& item) const;

    Variant id_;
    Bytes svgBytes_;
    std::string friendlyName_;
    std::shared_ptr<cColorItem> colorItem_;
    int32_t filter_ = 0;
    int32_t fillOptions_ = 0;
    bool visible_ = false;
    int32_t clipIOverlayID_ = 0;
    std::shared_ptr<const PathData> clipIPath_;
    bool suppressColorStep_ = false;
    std::shared_ptr<KeyedCollection> bag_;
};

} // namespace pv
