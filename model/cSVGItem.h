#pragma once
// One layer of a design (and every single icon): SVG bytes, colour item and filter, and a JSON
// property bag whose keys are reached through typed properties.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/PendingMove.h"
#include "model/cColorItem.h"
#include "platform/core/DispatchObject.h"
#include "platform/core/Variant.h"

// The typed properties of a layer's property bag: kind, property name, bag key, default. A getter
// answers the default while the key is absent and never adds it; a setter writes the key. Kinds:
// Float, Int, Bool, Text as they say; Offset a free position (writing it drops the anchor: Pos 0,
// Distance 0); AnchorFloat, AnchorInt an anchor setting (writing it sets both offsets to 0); Degrees
// an angle kept in 0 to 360 (360 is 0).
#define PV_SVGITEM_BAG(X)                                        \
    X(Float, Width, "Width", 256.0)                              \
    X(Float, Height, "Height", 256.0)                            \
    X(Int, Angle, "Angle", 0)                                    \
    X(Bool, IsOverlay, "IsOverlay", false)                       \
    X(Bool, UseAsOverlay, "UseAsOverlay", false)                 \
    X(Offset, OffSetx, "OffsetX", 0.0)                           \
    X(Offset, OffSetY, "OffsetY", 0.0)                           \
    X(Float, Opacity, "Opacity", 100.0)                          \
    X(AnchorFloat, Distance, "Distance", 0.0)                    \
    X(Float, ZoomPercent, "ZoomPercent", 100.0)                  \
    X(AnchorInt, Pos, "Pos", 0)                                  \
    X(Text, Style, "Style", "")                                  \
    X(Text, Theme, "Theme", "")                                  \
    X(Text, TextContent, "TextContent", "")                      \
    X(Text, TextFontName, "TextFontName", "Arial")               \
    X(Int, TextFontSize, "TextFontSize", 60)                     \
    X(Bool, TextFontBold, "TextFontBold", false)                 \
    X(Bool, TextFontItalic, "TextFontItalic", false)             \
    X(Bool, TextFontUnderline, "TextFontUnderline", false)       \
    X(Int, EffType, "EffType", 0)                                \
    X(Float, EffBlur, "EffBlur", 0.0)                            \
    X(Offset, EffOffsetX, "EffOffsetX", 0.0)                     \
    X(Offset, EffOffsetY, "EffOffsetY", 0.0)                     \
    X(Text, EffSymbolKey, "EffSymbolKey", "")                    \
    X(Text, EffBGKey, "EffBGKey", "")                            \
    X(Float, EffHeightPerc, "EffHeightPerc", 30.0)               \
    X(Float, EffOpacity1, "EffOpacity1", 100.0)                  \
    X(Float, EffOpacity2, "EffOpacity2", 0.0)                    \
    X(Bool, EffIsLine, "EffIsLine", false)                       \
    X(Float, EffLineWidth, "EffLineWidth", 3.0)                  \
    X(Bool, EffIsDash, "EffIsDash", false)                       \
    X(Float, EffDashValue1, "EffDashValue1", 40.0)               \
    X(Float, EffDashValue2, "EffDashValue2", 20.0)               \
    X(Float, LSAngle, "LSAngle", 135.0)                          \
    X(Bool, LSGradient, "LSGradient", false)                     \
    X(Text, ClipIBaseKey, "ClipIBaseKey", "")                    \
    X(Text, ClipIOverlayKey, "ClipIOverlayKey", "")              \
    X(Int, ClipIOffset, "ClipIOffset", 20)                       \
    X(Bool, ClipExists, "ClipExists", false)                     \
    X(Float, ClipX, "ClipX", 0.3515625)                          \
    X(Float, ClipY, "ClipY", 0.3515625)                          \
    X(Float, ClipDX, "ClipDX", 0.80078125)                       \
    X(Float, ClipDY, "ClipDY", 0.80078125)                       \
    X(Float, ClipBorderRadius, "ClipBorderRadius", 0.1171875)    \
    X(Int, ClipShapeForms, "ClipShapeForms", 1)                  \
    X(Bool, ClipInverted, "ClipInverted", true)                  \
    X(Int, ClipColor, "ClipColor", -1)                           \
    X(Float, ClipOpacity, "ClipOpacity", 100.0)                  \
    X(Bool, ClipVisible, "ClipVisible", true)                    \
    X(Bool, RCUseTheme, "RCUseTheme", false)                     \
    X(Text, RCOldColorString, "RCOldColor", "")                  \
    X(Text, RCNewColorString, "RCNewColor", "")                  \
    X(Int, EffGlowColor, "EffGlowColor", 16777215)               \
    X(Bool, EffIsGlow, "EffIsGlow", false)                       \
    X(Bool, GradRadial, "GradRadial", false)                     \
    X(Degrees, GradAngleDeg, "GradAngleDeg", 0.0)                \
    X(Float, GradPointCX, "GradPointCX", 0.1)                    \
    X(Float, GradPointCY, "GradPointCY", 0.1)                    \
    X(Bool, GradInvert, "GradInvert", false)
#define PV_BAG_TYPE_Float double
#define PV_BAG_TYPE_Int int32_t
#define PV_BAG_TYPE_Bool bool
#define PV_BAG_TYPE_Text std::string
#define PV_BAG_TYPE_Offset double
#define PV_BAG_TYPE_AnchorFloat double
#define PV_BAG_TYPE_AnchorInt int32_t
#define PV_BAG_TYPE_Degrees double

namespace pv {

class DrawingContext;
class DrawingSurface;
class FillPattern;
class KeyedCollection;
class PathData;
class cDesign;
class TypedArrayList;
struct TransformMatrix;

class cSVGItem;

// A layer ID that names a library image: a number, or a text that reads wholly as one.
bool IsNumericId(const Variant& id);
// A stored clip source ID (ClipIOverlayID) against a layer ID of any type, compared as values.
bool SameId(int32_t stored, const Variant& id);

// What only the design canvas passes to cSVGItem::RenderTo.
struct RenderOptions {
    // The layer of the layer list's selected row.
    const cSVGItem* SelectedListLayer = nullptr;
    // A mouse button or key is held on the canvas or the zoom slider: the selected layer gets a
    // dashed frame.
    bool CanvasInputHeld = false;
    // Set: the canvas's ruler marks follow the selected layer (the centre of its drawn box).
    std::function<void(double cx, double cy)> ShowImgPos;
    // The layer being dragged.
    PendingMove Move;
};

class cSVGItem : public DispatchObject {
public:
    cSVGItem();
    ~cSVGItem() override;
    std::string TypeName() const override { return "cSVGItem"; }

    // One of the program's own images: GetSVGBytes reads the resource database.
    bool IsResource = false;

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
    // The clone shares the bytes (they are never changed in place, only replaced).
    std::shared_ptr<cSVGItem> Clone(bool RefreshColorItem = false) const;
    // A clone of this layer would hold just what stored, a clone made before (of this layer or another),
    // holds: the same bytes, names, colour item, filter, flags, bag, clip outline, identity and links.
    bool SameAsStoredClone(const cSVGItem& stored) const;
    // Takes back everything a clone of this layer holds (bytes, names, colour item, filter, flags, the
    // bag, the clip outline), so that whoever changed the layer for a while can put it back in place.
    void RestoreFrom(const cSVGItem& saved);
    // Restores the bytes from their source: the stored image, or a regeneration for text, effect and
    // outline layers. An image whose library row is gone keeps its own drawing: the one it was made with or
    // last read, else the one it has.
    void ResetSVGBYtes();

    // The held item itself, to read; the set stores a clone and recolours the SVG by the filter.
    std::shared_ptr<const cColorItem> ColorItem() const { return colorItem_; }
    void ColorItem(const cColorItem& item);
    // Stores a clone of the item as it is, without colouring the drawing anew (a glow's colour, which its
    // next rebuild applies; an editor putting back the colour it opened with).
    void ColorItemAsIs(const cColorItem& item);

    const Variant& ID() const { return id_; }
    void ID(Variant value) {
        id_ = std::move(value);
        Touch();
    }
    const std::string& FriendlyName() const { return friendlyName_; }
    void FriendlyName(std::string value) {
        friendlyName_ = std::move(value);
        Touch();
    }
    bool Visible() const { return visible_; }
    void Visible(bool value) {
        visible_ = value;
        Touch();
    }
    int32_t FillOptions() const { return fillOptions_; }
    void FillOptions(int32_t value) {
        fillOptions_ = value;
        Touch();
    }
    int32_t Filter() const { return filter_; }
    void Filter(int32_t value);

    // The SVG as the graphics library's SVG surface writes it (256 x 256, colours in style attributes).
    std::string XML() const;
    // Stores the text as the SVG bytes without recolouring.
    void XML(std::string_view text);

    Bytes SvgBytes() const { return *svgBytes_; }
    // Valid until the layer's bytes are set anew.
    const Bytes& SvgBytesRef() const { return *svgBytes_; }
    void SvgBytes(const Bytes& value);

    // Free offsets (percent) of the box an anchor places; for Pos 0 the current offsets.
    void GetOffsetXY(int32_t Pos, double x1, double y1, double x2, double y2, double dx, double dy, double cnvDX,
                     double cnvDY, double& OffSetx, double& OffSetY) const;
    // Measures the layer on the work surface (W, H 0: its size) and turns an anchor into free offsets.
    void CalcOffSet(int32_t W, int32_t H, double& dx, double& dy, double& DistX1, double& DistY1);
    // Ends a move: folds the move (percent of the canvas) into the offsets (a wall shadow also into its
    // effect offsets).
    void SetNewOffSet(double MoveX = 0, double MoveY = 0);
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
    void RenderTo(DrawingContext& CC, double cnvDX, double cnvDY, const RenderOptions& options = {});
    // The colours of a gradient filter for the drawing in the box of side DX x DY centred in the square
    // S at (X0, Y0); nullptr without a gradient filter or without stops.
    std::shared_ptr<FillPattern> GradientPattern(double X0, double Y0, double S, double DX, double DY) const;
    // A stop's numbers in their ranges (offset and alpha 0 to 1, a colour number).
    static void ReadStop(const KeyedCollection& stop, double& Offset, int32_t& Color, double& Alpha);
    // The bag's stop array, nullptr when the bag has none.
    std::shared_ptr<const KeyedCollection> ExistingGradStops() const;

    int32_t ClipIOverlayID() const { return clipIOverlayID_; }
    void ClipIOverlayID(int32_t value) {
        clipIOverlayID_ = value;
        Touch();
    }
    // The layer's identity: a number no other layer object gets, kept by its clones (an undo state brings
    // back the same layer) and by RestoreFrom. A copy put into the design beside the layer it was cloned
    // from gets a new one there (cDesign::AddLayer).
    uint64_t LayerUid() const { return uid_; }
    void NewLayerUid();
    // The identities of the partner layers named by EffSymbolKey, EffBGKey, ClipIBaseKey and
    // ClipIOverlayKey: which of the layers of that key is meant; 0, or no layer of the key with it, means
    // the top-most layer of the key (cDesign::LinkedLayer).
    uint64_t EffSymbolUid() const { return effSymbolUid_; }
    void EffSymbolUid(uint64_t value) { SetLink(effSymbolUid_, value); }
    uint64_t EffBGUid() const { return effBGUid_; }
    void EffBGUid(uint64_t value) { SetLink(effBGUid_, value); }
    uint64_t ClipIBaseUid() const { return clipIBaseUid_; }
    void ClipIBaseUid(uint64_t value) { SetLink(clipIBaseUid_, value); }
    uint64_t ClipIOverlayUid() const { return clipIOverlayUid_; }
    void ClipIOverlayUid(uint64_t value) { SetLink(clipIOverlayUid_, value); }

    std::shared_ptr<const PathData> ClipIPath() const { return clipIPath_; }
    void ClipIPath(std::shared_ptr<const PathData> value) {
        clipIPath_ = std::move(value);
        Touch();
    }

    // Revision changes with every change made through the layer's members (bytes, filter, colour item,
    // fields, the bag, the stops); BytesRevision only when the SVG bytes
    // change. Numbers are never reused; a clone keeps its original's BytesRevision while its bytes are the
    // same. What is drawn from a layer is kept by these numbers and the inputs it reads.
    uint64_t Revision() const { return revision_; }
    uint64_t BytesRevision() const { return bytesRevision_; }
    // What of the drawing is transparent: kept while only its colours are rewritten.
    uint64_t ShapeRevision() const { return shapeRevision_; }
    // The text hash (SHA-1) of the SVG bytes, computed once per bytes revision.
    const std::string& BytesHash() const;
    // The fully transparent margins of the picture rotated by angle on a W x H surface, as
    // modPixelOps::GetInnerDimensions gives them; measured on `surface` (W x H; null: a new one) only when
    // neither this layer or a clone nor any other drawing of the same bytes (modPixelOps::DrawingMargins)
    // has measured them at that size and angle.
    void InnerDimensions(DrawingSurface* surface, int32_t W, int32_t H, double angle, double& left, double& top,
                         double& right, double& bottom) const;
    // The outlines of the picture as the graphics library's SVG surface records it, once per bytes revision.
    std::vector<std::shared_ptr<PathData>> RecordedOutlines() const;

    // --- property bag: one typed property per row of PV_SVGITEM_BAG ---
#define PV_BAG_DECLARE(kind, name, key, dflt) \
    PV_BAG_TYPE_##kind name() const;          \
    void name(PV_BAG_TYPE_##kind value);
    PV_SVGITEM_BAG(PV_BAG_DECLARE)
#undef PV_BAG_DECLARE

    // Colour lists "255,65280": a new list on every get; none or an empty list stores "".
    std::shared_ptr<TypedArrayList> RCOldColor() const;
    void RCOldColor(const std::shared_ptr<TypedArrayList>& list);
    std::shared_ptr<TypedArrayList> RCNewColor() const;
    void RCNewColor(const std::shared_ptr<TypedArrayList>& list);

    // The bag's stop array to read (an empty one while the bag has none; reading adds no key). The
    // writers below create "GradStops" when it is missing and tell the design once the stops are in.
    std::shared_ptr<const KeyedCollection> GradStops() const;
    void GradStops(std::shared_ptr<KeyedCollection> stops);
    void GradStopsAdd(double Offset, int32_t Color, double Alpha, int32_t BeforeIndex);
    void GradStopsSet(double Offset, int32_t Color, double Alpha, int32_t ZeroBasedIndex);
    // One value ("Offset", "Color" or "Alpha") of the stop at that position.
    void GradStopsSet(std::string_view Key, const Variant& Value, int32_t ZeroBasedIndex);
    std::shared_ptr<const KeyedCollection> GradStopsItem(int32_t ZeroBasedIndex) const;
    void GradStopsRemove(int32_t ZeroBasedIndex);
    void GradCloneIntoMeFrom(const cSVGItem& other);

    // The most characters (code points) of a text layer's text: what the text editor takes, and what the
    // text step lays out of a longer one an earlier build stored.
    static constexpr size_t MaxTextCharacters = 1000;
    // How the bag holds a key: a number in the range its reader takes, a switch, a text, or the stop array;
    // nullptr for a key no property reads. Keys compare without regard to case, as the bag's do.
    struct BagKeyRule {
        enum class Kind { Number, Switch, Text, Stops };
        Kind kind;
        double lo, hi;
        const char* key; // the spelling the bag writes
    };
    static const BagKeyRule* BagRuleOf(std::string_view key);

    // The bag itself, for readers that walk its keys.
    std::shared_ptr<const KeyedCollection> Bag() const { return bag_; }
    // The keys as the other layer's bag holds them: written where it has them, removed where it has not.
    void CopyBagKeys(const cSVGItem& from, std::initializer_list<std::string_view> keys);

    // The design that holds the layer (set and cleared by it), told of every change made through the
    // layer's members: a change of several steps tells it once, at its end. nullptr outside a design.
    const cDesign* Owner() const { return owner_; }

private:
    friend class cDesign;
    class Batch;
    // What is drawn from the layer and kept between calls: margins, the bytes' hash and outlines, blurred
    // copies. Shared with the layer's clones; each record names the bytes revision it was made from (the
    // margins and outlines, which no colour changes, the shape revision).
    struct DrawMemo;

    void Touch();
    void SetLink(uint64_t& link, uint64_t value) {
        link = value;
        Touch();
    }
    // Identity and links as the other layer holds them.
    void TakeIdentity(const cSVGItem& other);
    void SetBytes(Bytes value);
    void SetBytes(std::shared_ptr<const Bytes> value);
    void InitShared(Variant ID, std::shared_ptr<const Bytes> B, std::string FriendlyName,
                    std::shared_ptr<cColorItem>& ColorItem, bool Visible, int32_t Filter, int32_t FillOptions,
                    std::string_view Settings, bool RefreshColorItem, std::shared_ptr<const PathData> ClipIPath);
    DrawMemo& Memo() const;
    // The blurred copy of the layer's raster that Blur draws at side x side, with its margin.
    std::shared_ptr<DrawingSurface> BlurredCopy(DrawingSurface& raster, int32_t side, int32_t blur,
                                                int32_t& margin) const;
    void RenderLine(DrawingContext& cc, const PathData* linePath, double width, int32_t colour, double cnvW,
                    double cnvH);
    void PaintMirrorFade(DrawingSurface& mirror, const TransformMatrix& saved, DrawingContext& cc, double top,
                         double bottom);
    Variant ReadProp(std::string_view key, const Variant& dflt = Variant()) const;
    void WriteProp(std::string_view key, Variant value);
    // Writes a bag property by its kind's rule (see PV_SVGITEM_BAG).
    void WriteBag(std::string_view key, Variant value, int rule);
    std::shared_ptr<TypedArrayList> ReadColorList(std::string_view key) const;
    void WriteColorList(std::string_view key, const std::shared_ptr<TypedArrayList>& list);
    // The bag's stop array for a writer, created empty when missing; the writer tells.
    KeyedCollection& WritableGradStops();
    void ReplaceColorPercentValues(std::vector<std::string>& channels, const cColorItem& item) const;
    // ColorItem's work; without resetDrawing the drawing held is coloured as it is (a rebuild's own drawing,
    // uncoloured, which a reset would only make again).
    void TakeColour(const cColorItem& item, bool resetDrawing);

    Variant id_;
    std::shared_ptr<const Bytes> svgBytes_; // never null
    // The image's own drawing, uncoloured: as the layer was made or its library row last read; shared
    // with the clones.
    std::shared_ptr<const Bytes> libraryBytes_;
    std::string friendlyName_;
    std::shared_ptr<cColorItem> colorItem_;
    int32_t filter_ = 0;
    int32_t fillOptions_ = 0;
    bool visible_ = false;
    int32_t clipIOverlayID_ = 0;
    std::shared_ptr<const PathData> clipIPath_;
    bool suppressColorStep_ = false;
    std::shared_ptr<KeyedCollection> bag_;
    uint64_t uid_ = 0;
    uint64_t effSymbolUid_ = 0, effBGUid_ = 0, clipIBaseUid_ = 0, clipIOverlayUid_ = 0;
    uint64_t revision_ = 0;
    uint64_t bytesRevision_ = 0;
    // What of the drawing is transparent, by revision: bytes rewritten in their colours only keep it, and
    // the library drawing set again (the same object) has the one it had.
    uint64_t shapeRevision_ = 0, libraryShape_ = 0;
    // A mirroring's last picture by what decides its shape (its symbol's shape and the height): drawn
    // again from the same, in other colours, it keeps that shape.
    uint64_t mirrorOfShape_ = 0, mirrorShape_ = 0;
    double mirrorHeight_ = 0;
    cDesign* owner_ = nullptr;
    bool batching_ = false, batchTouched_ = false;
    // What the design saw of the layer's opacity at its last follow-up (kept by the design).
    double followedOpacity_ = -1;
    mutable std::shared_ptr<DrawMemo> memo_;
};

} // namespace pv
