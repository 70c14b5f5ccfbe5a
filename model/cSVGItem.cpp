/*
 * Keeps one layer of a design: its SVG bytes, its colour, a filter and a JSON bag holding the
 * remaining settings. A filter works by rewriting the colours in the SVG text, so the unfiltered
 * library drawing is kept beside the current bytes and a change of filter or colour can start from
 * it again. Bag numbers are stored as given and brought into range on reading, through accessors
 * that a macro list generates. Changing methods count on Touch to record the change, and several
 * open a Batch around their steps. Clone, RestoreFrom and SameAsStoredClone serve saved states,
 * sharing byte buffers where the drawing is equal.
 */
#include "model/cSVGItem.h"
#include "model/cSVGItemBatch.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>

#include "model/LayerCodes.h"
#include "model/ModelHost.h"
#include "model/cDesign.h"
#include "model/modPixelOps.h"
#include "model/modColorFunctions.h"
#include "platform/core/Json.h"
#include "platform/core/KeyedCollection.h"
#include "platform/core/TypedArrayList.h"
#include "platform/core/VbError.h"
#include "platform/core/VbRules.h"
#include "platform/core/VbText.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/cRecordset.h"
#include "platform/gfx/CairoEngine.h"
#include "platform/gfx/PathData.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/gfx/SvgRenderer.h"

namespace pv {

namespace cf = modColorFunctions;

namespace {

// The result is never null, so callers dereference it at once; an object of another type raises
// TypeMismatch here.
std::shared_ptr<KeyedCollection> AsCollection(const Variant& v) {
    auto c = std::dynamic_pointer_cast<KeyedCollection>(v.ToObject());
    if (!c) Raise(vberr::TypeMismatch);
    return c;
}

} // namespace

// Text counts as a number only when from_chars consumes all of it after trimming: " 12 " passes,
// "12a" and "" do not. from_chars accepts no leading plus, which is why a sign is taken off by
// hand first.
bool IsNumericId(const Variant& id) {
    if (id.IsNumeric()) return true;
    if (!id.IsString()) return false;
    std::string_view s = TrimChars(id.AsString(), kSpaceAndTab);
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) s.remove_prefix(1);
    if (s.empty()) return false;
    double d;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), d);
    return ec == std::errc() && end == s.data() + s.size();
}

// Empty bytes are set at once because readers such as XML() dereference svgBytes_ without a null
// test.
cSVGItem::cSVGItem() : colorItem_(std::make_shared<cColorItem>()), bag_(NewJsonObject()) {
    NewLayerUid();
    SetBytes(Bytes());
}

// The counter is raised before it is read, so the first layer gets 1 and 0 is not handed out.
// Being atomic, it gives layers made on different threads different uids.
void cSVGItem::NewLayerUid() {
    static std::atomic<uint64_t> last{0};
    uid_ = ++last;
}

// Copies the layer's own uid together with the four it holds beside it. Clone needs this because
// the constructor has just given the copy a fresh uid, and SameAsStoredClone compares all five, so
// leaving one out would make an untouched layer look changed.
void cSVGItem::TakeIdentity(const cSVGItem& other) {
    uid_ = other.uid_;
    effSymbolUid_ = other.effSymbolUid_;
    effBGUid_ = other.effBGUid_;
    clipIBaseUid_ = other.clipIBaseUid_;
    clipIOverlayUid_ = other.clipIOverlayUid_;
}
cSVGItem::~cSVGItem() = default;

void cSVGItem::Init(Variant ID, const Bytes& B, std::string FriendlyName, std::shared_ptr<cColorItem>& ColorItem,
                    bool Visible, int32_t Filter, int32_t FillOptions, std::string_view Settings,
                    bool RefreshColorItem, std::shared_ptr<const PathData> ClipIPath) {
    auto bytes = std::make_shared<const Bytes>(B);
    // The drawing the layer is made with is its image's own until the library gives it anew.
    libraryBytes_ = bytes;
    // Zero stands until a shape revision is recorded for these library bytes, as SvgBytes does.
    libraryShape_ = 0;
    InitShared(std::move(ID), std::move(bytes), std::move(FriendlyName), ColorItem, Visible, Filter,
               FillOptions, Settings, RefreshColorItem, std::move(ClipIPath));
}

// The common path of Init, Clone and RestoreFrom. It takes the bytes by pointer, so a copy of a
// layer shares the buffer. Callers set libraryBytes_ and libraryShape_ beforehand, since the
// colour step at the end may go back to them. ColorItem is passed by reference: a null one is
// created here, and the caller then holds the same object as the layer until a colour step puts a
// clone in its place.
void cSVGItem::InitShared(Variant ID, std::shared_ptr<const Bytes> B, std::string FriendlyName,
                          std::shared_ptr<cColorItem>& ColorItem, bool Visible, int32_t Filter, int32_t FillOptions,
                          std::string_view Settings, bool RefreshColorItem, std::shared_ptr<const PathData> ClipIPath) {
    Batch batch(*this);
    clipIPath_ = std::move(ClipIPath);
    id_ = std::move(ID);
    SetBytes(std::move(B));
    fillOptions_ = FillOptions;
    friendlyName_ = std::move(FriendlyName);
    if (!ColorItem) ColorItem = std::make_shared<cColorItem>();
    colorItem_ = ColorItem;
    filter_ = Filter;
    visible_ = Visible;
    // Text shorter than three characters, such as "{}", can hold no setting, so it gets a new bag
    // without parsing. Both branches end in Touch, the other one inside Settings.
    if (Settings.size() < 3 || Settings.front() != '{') {
        bag_ = NewJsonObject();
        Touch();
    }
    else this->Settings(Settings);
    // After the bag: the filter reads EffIsLine, TextContent and EffSymbolKey.
    if (RefreshColorItem && filter_ != FilterMode::Unchanged) this->ColorItem(*colorItem_);
}

// The colour item is cloned because it can be changed in place, while the byte buffers are shared
// because they are const. The bag passes through its JSON text, so the copy owns a separate one.
std::shared_ptr<cSVGItem> cSVGItem::Clone(bool RefreshColorItem) const {
    auto copy = std::make_shared<cSVGItem>();
    auto item = colorItem_->Clone();
    // Before the colour step, which may start from them.
    copy->libraryBytes_ = libraryBytes_;
    copy->libraryShape_ = libraryShape_;
    copy->InitShared(id_, svgBytes_, friendlyName_, item, visible_, filter_, fillOptions_, Settings(),
                     RefreshColorItem, clipIPath_);
    copy->TakeIdentity(*this);
    // The same bytes: what was drawn from the one serves the other.
    if (copy->svgBytes_ == svgBytes_ || *copy->svgBytes_ == *svgBytes_) {
        // When the colour step rewrote the text, the comparison above fails and the copy keeps its
        // own revisions and memo; taking these over would pair it with pictures of other bytes.
        copy->bytesRevision_ = bytesRevision_;
        copy->shapeRevision_ = shapeRevision_;
        Memo();
        copy->memo_ = memo_;
    }
    return copy;
}

// Puts a saved state back into this same object, so pointers to the layer stay good. The saved
// colour item is cloned and the bag is parsed anew, which leaves the saved clone unchanged by
// later edits. No colour step runs, as the saved bytes already carry their colours.
void cSVGItem::RestoreFrom(const cSVGItem& saved) {
    Batch batch(*this);
    auto item = saved.colorItem_->Clone();
    libraryBytes_ = saved.libraryBytes_;
    libraryShape_ = saved.libraryShape_;
    InitShared(saved.id_, saved.svgBytes_, saved.friendlyName_, item, saved.visible_, saved.filter_,
               saved.fillOptions_, saved.Settings(), false, saved.clipIPath_);
    TakeIdentity(saved);
    // The same bytes as before: what was drawn from them serves again.
    if (saved.memo_) {
        bytesRevision_ = saved.bytesRevision_;
        shapeRevision_ = saved.shapeRevision_;
        memo_ = saved.memo_;
    }
}

// Decides whether a stored clone can stand for this layer again. A needless false costs one more
// clone, but a wrong true would make a saved state show an older layer.
bool cSVGItem::SameAsStoredClone(const cSVGItem& stored) const {
    // What Clone takes over, compared exactly (an ID's type too); the bag by its text, as Clone copies it.
    auto sameColour = [](const cColorItem& a, const cColorItem& b) {
        return a.r() == b.r() && a.G() == b.G() && a.B() == b.B() && a.H() == b.H() && a.s() == b.s() &&
               a.l() == b.l();
    };
    // A clip path made again from the same source is the same path.
    auto samePath = [](const std::shared_ptr<const PathData>& a, const std::shared_ptr<const PathData>& b) {
        if (a == b) return true;
        // Equal counts are required first, because the std::equal below takes no end for the
        // second range and would read past a shorter path.
        if (!a || !b || a->Count() != b->Count()) return false;
        return std::equal(a->Segments().begin(), a->Segments().end(), b->Segments().begin(),
                          [](const PathData::Segment& x, const PathData::Segment& y) {
                              return x.kind == y.kind && std::equal(std::begin(x.pts), std::end(x.pts), y.pts);
                          });
    };
    // The cheap comparisons come first. Comparing the bytes may walk the whole drawing and
    // Settings() serialises both bags, so these run only when everything else agrees.
    return id_.Type() == stored.id_.Type() && id_ == stored.id_ && visible_ == stored.visible_ &&
           filter_ == stored.filter_ && fillOptions_ == stored.fillOptions_ &&
           samePath(clipIPath_, stored.clipIPath_) &&
           uid_ == stored.uid_ && effSymbolUid_ == stored.effSymbolUid_ && effBGUid_ == stored.effBGUid_ &&
           clipIBaseUid_ == stored.clipIBaseUid_ && clipIOverlayUid_ == stored.clipIOverlayUid_ &&
           friendlyName_ == stored.friendlyName_ && sameColour(*colorItem_, *stored.colorItem_) &&
           (svgBytes_ == stored.svgBytes_ || *svgBytes_ == *stored.svgBytes_) && Settings() == stored.Settings();
}

// Brings back the drawing without its filter, from the first source that applies: text, effect and
// line layers are drawn again from their settings, others take the library row, and failing that
// the library bytes kept in the layer. With none of these the current bytes stay.
void cSVGItem::ResetSVGBYtes() {
    Batch batch(*this);
    if (!TextContent().empty() || !EffSymbolKey().empty() || EffIsLine()) {
        // A nested reset (the mirroring's filter assignment inside a suppressed pass) must leave
        // the outer pass suppressed, so the flag goes back to what it was.
        struct Reset {
            // The flag is put back in a destructor, so that an exception out of SettingsRefresh
            // cannot leave the colour step switched off.
            bool& flag;
            bool previous;
            ~Reset() { flag = previous; }
        } reset{suppressColorStep_, suppressColorStep_};
        suppressColorStep_ = true;
        SettingsRefresh();
    } else if (Bytes own = GetSVGBytes(); !own.empty()) {
        // The same drawing as before is kept once.
        if (!libraryBytes_ || *libraryBytes_ != own) {
            libraryBytes_ = std::make_shared<const Bytes>(std::move(own));
            libraryShape_ = 0;
        }
        // Both members now point to one buffer. A later colour rewrite gives svgBytes_ a new
        // buffer, so the library drawing stays unfiltered.
        SetBytes(libraryBytes_);
    } else if (libraryBytes_ && !libraryBytes_->empty()) {
        // The library row is gone (the element was deleted): the layer keeps its image's drawing.
        SetBytes(libraryBytes_);
    }
}

void cSVGItem::ColorItem(const cColorItem& item) { TakeColour(item, true); }

// Stores the colour, brings back the unfiltered drawing where the filter needs it, then rewrites
// each colour declaration in the SVG text and stores the result. The order matters: without the
// reset, a second HSL shift would be added to colours that were already shifted.
void cSVGItem::TakeColour(const cColorItem& item, bool resetDrawing) {
    Batch batch(*this);
    // Callers pass *colorItem_ itself, so this assignment may destroy the object behind item. Use
    // own or P from here on, not item.
    colorItem_ = item.Clone();
    Touch();
    // Kept alive: a mirroring's reset below takes its symbol's filter, which colours it anew.
    const std::shared_ptr<const cColorItem> own = colorItem_;
    const cColorItem& P = *own;
    const bool outline = EffIsLine();
    // SingleColour overwrites the colours without computing from them, so it needs no fresh start.
    // Outlines are skipped because the loop below treats their strokes as black whatever the text
    // says.
    if (resetDrawing && filter_ != FilterMode::SingleColour && !outline) ResetSVGBYtes();
    switch (filter_) {
    case FilterMode::Unchanged:
    case FilterMode::Grey:
    case FilterMode::Replace:
    case FilterMode::Gradient: colorItem_->InitColor(); break;
    case FilterMode::HslShift: colorItem_->InitRGB(); break;
    default: break;
    }
    const bool recolours = filter_ == FilterMode::SingleColour || filter_ == FilterMode::Grey ||
                           filter_ == FilterMode::Replace || filter_ == FilterMode::Colorize ||
                           filter_ == FilterMode::HslShift;
    // An outline is stroked in black and keeps no drawing of its own to go back to: every mode colours it
    // from black, as stroking it anew does, not from what an earlier filter or colour left in its text.
    if (!recolours && !outline) return;

    // A resource is rendered first, so its colours are looked for in the text of the new surface;
    // other layers are searched in their stored bytes.
    std::string text = IsResource ? XML() : CairoEngine::BytesToText(*svgBytes_);
    std::vector<int32_t> oldColors, newColors;
    // Read once before the loop, since each call parses the list from the bag's text again.
    if (filter_ == FilterMode::Replace) {
        oldColors = RCOldColor()->ToIntVector();
        newColors = RCNewColor()->ToIntVector();
    }
    const auto declarations = cf::ColorDeclarations(text);
    cf::ColorTextRewriter rewriter(std::move(text));
    const auto black = cf::RGBToBlack();
    // With a recolouring filter the text is stored in any case. Without one, only an outline gets
    // this far, and it is stored only if a stroke that is not black turns up.
    bool rewritten = recolours;
    for (const auto& decl : declarations) {
        auto x = cf::ColorArrayToColorItem(decl.channels);
        if (outline) {
            // Without a filter a black stroke stays as written.
            if (!recolours && x->r().value_or(0) == 0 && x->G().value_or(0) == 0 && x->B().value_or(0) == 0)
                continue;
            x = std::make_shared<cColorItem>();
            x->Color(0);
            rewritten = true;
        }
        // N starts as the declared colour, so a filter without a case of its own writes x back.
        // For an outline x is black by now: a red stroke under the Gradient filter comes out
        // black.
        std::shared_ptr<cColorItem> N = x;
        switch (filter_) {
        case FilterMode::SingleColour: N = colorItem_; break;
        case FilterMode::Grey: N = outline ? cf::RGBToBlack() : cf::RGBToGray(*x); break;
        case FilterMode::Replace: N = cf::ReplaceColor(x, oldColors, newColors); break;
        case FilterMode::Colorize: N = cf::ColorizeColorItem(outline ? cf::RGBToBlack() : cf::RGBToGray(*x), P); break;
        case FilterMode::HslShift: N = cf::ChangeHSL(*x, P); break;
        default: break;
        }
        std::vector<std::string> channels = decl.channels;
        // A single colour may set some channels only: the others are the stroke's.
        if (outline) ReplaceColorPercentValues(channels, *black);
        ReplaceColorPercentValues(channels, *N);
        rewriter.Replace(":rgb(" + Join(decl.channels, ",") + ")", ":rgb(" + Join(channels, ",") + ")");
    }
    if (!rewritten) return;
    // Storing text through XML() counts as a new shape, so the revision is remembered first and
    // put back below. A resource keeps the new one, because its text was rendered anew and not
    // merely recoloured.
    const uint64_t shape = shapeRevision_;
    XML(rewriter.Text());
    if (!IsResource) shapeRevision_ = shape; // only colours were rewritten
}

// Stores the colour without running the colour step, so the SVG text stays as it is even when a
// filter is set.
void cSVGItem::ColorItemAsIs(const cColorItem& item) {
    colorItem_ = item.Clone();
    Touch();
}

// Parts the item leaves unset keep the text already in channels. With only red set, TakeColour's
// earlier pass with black leaves green and blue at black.
void cSVGItem::ReplaceColorPercentValues(std::vector<std::string>& channels, const cColorItem& item) const {
    const cColorItem::Part parts[3] = {item.r(), item.G(), item.B()};
    for (size_t i = 0; i < 3 && i < channels.size(); ++i)
        if (parts[i]) channels[i] = cf::ChannelPercentText(*parts[i]);
}

// filter_ must be set before ColorItem is called, because the colour step chooses its work by it.
// Going back to Unchanged still passes through the reset there, which is what removes the former
// filter's colours from an ordinary drawing.
void cSVGItem::Filter(int32_t value) {
    Batch batch(*this);
    if (value == filter_) return;
    filter_ = value;
    Touch();
    ColorItem(*colorItem_);
}

// Not the counterpart of the setter: this renders the bytes onto a new 256 by 256 surface and
// returns that surface's text, whereas the setter stores the given text unrendered. The inner
// block ends the drawing context before the surface is read.
std::string cSVGItem::XML() const {
    auto surface = CairoEngine::Instance().NewSurface(256, 256, 1);
    {
        auto cc = surface->NewContext();
        SvgRenderer renderer;
        renderer.ParseSvg(*svgBytes_);
        renderer.RenderSvg(*cc, 0, 0, 256, 256, 0);
    }
    return CairoEngine::BytesToText(surface->ContentBytes());
}

void cSVGItem::XML(std::string_view text) { SetBytes(Bytes(text.begin(), text.end())); }

// The given bytes become the drawing that later resets can fall back on. They are recorded before
// the filter runs, as that replaces svgBytes_ with recoloured text.
void cSVGItem::SvgBytes(const Bytes& value) {
    Batch batch(*this);
    SetBytes(value);
    libraryBytes_ = svgBytes_;
    libraryShape_ = shapeRevision_;
    if (filter_ != FilterMode::Unchanged) ColorItem(*colorItem_);
}

// Turns an anchor into offsets from the centred position, in percent of the canvas. Pos 1 to 9
// counts a three by three grid row by row: 1 is top left, 5 the centre, 9 bottom right. The inner
// distances x1 to y2 are taken out, so the visible drawing is aligned and not its box. Any other
// Pos returns the stored offsets.
void cSVGItem::GetOffsetXY(int32_t Pos, double x1, double y1, double x2, double y2, double dx, double dy,
                           double cnvDX, double cnvDY, double& OffSetx, double& OffSetY) const {
    if (Pos < 1 || Pos > 9) {
        OffSetx = this->OffSetx();
        OffSetY = this->OffSetY();
        return;
    }
    const double d = Distance() / 100;
    double x, y;
    switch ((Pos - 1) % 3) {
    case 0: x = cnvDX * d - x1; break;
    case 1: x = (cnvDX - dx) / 2 + (x2 - x1) / 2; break;
    default: x = cnvDX - dx - cnvDX * d + x2; break;
    }
    switch ((Pos - 1) / 3) {
    case 0: y = cnvDY * d - y1; break;
    case 1: y = (cnvDY - dy) / 2 + (y2 - y1) / 2; break;
    default: y = cnvDY - dy - cnvDY * d + y2; break;
    }
    // For example, with a canvas of 256, a layer 128 wide, Distance 10, x1 0 and a left anchor, x
    // is 25.6 and the centred position 64, so the offset is 100 * (25.6 - 64) / 256 = -15.
    OffSetx = Divide(100 * (x - (cnvDX - dx) / 2), cnvDX);
    OffSetY = Divide(100 * (y - (cnvDY - dy) / 2), cnvDY);
}

// Besides returning the zoomed size and inner distances, this stores new offsets in the layer when
// Pos is not 0. A W or H of 0 means the size of the work surface.
void cSVGItem::CalcOffSet(int32_t W, int32_t H, double& dx, double& dy, double& DistX1, double& DistY1) {
    Batch batch(*this);
    const double Z = ZoomPercent() / 100;
    auto work = Host().WorkSurface();
    if (!work) Raise(vberr::ObjectNotSet, "No work surface");
    const double w = W != 0 ? W : work->Width();
    const double h = H != 0 ? H : work->Height();
    double L0 = 0, T0 = 0, R0 = 0, B0 = 0;
    InnerDimensions(work.get(), work->Width(), work->Height(), Angle(), L0, T0, R0, B0);
    const double L = Z * L0, T = Z * T0, R = Z * R0, B = Z * B0;
    dx = Z * w;
    dy = Z * h;
    const int32_t pos = Pos();
    if (pos != 0) {
        double ox, oy;
        // Both offsets are computed before either is stored, because a write under the FreeOffset
        // rule sets Pos and Distance to 0 and the second offset would then be computed without its
        // anchor.
        GetOffsetXY(pos, L, T, R, B, dx, dy, w, h, ox, oy);
        OffSetx(ox);
        OffSetY(oy);
    }
    DistX1 = L;
    DistY1 = T;
}

void cSVGItem::SetNewOffSet(double MoveX, double MoveY) {
    Batch batch(*this);
    if (EffType() == EffType::WallShadow) {
        auto symbol = Host().Design().SymbolOf(*this);
        if (!symbol) return;
        // CalcOffSet writes offsets into the layer it is called on, so it runs on a clone and the
        // symbol in the design stays as it was.
        auto S = symbol->Clone();
        double a, b, c, d;
        S->CalcOffSet(0, 0, a, b, c, d);
        OffSetx(OffSetx() + MoveX);
        OffSetY(OffSetY() + MoveY);
        // The shadow's distance from its symbol is kept in percent of the zoom: offsets of 12 and
        // 10 at a zoom of 50 give 2 * 100 / 50 = 4.
        EffOffsetX(Divide((OffSetx() - S->OffSetx()) * 100, ZoomPercent()));
        EffOffsetY(Divide((OffSetY() - S->OffSetY()) * 100, ZoomPercent()));
    } else {
        OffSetx(OffSetx() + MoveX);
        OffSetY(OffSetY() + MoveY);
    }
}

bool cSVGItem::IDIsNumeric() const { return IsNumericId(id_); }

// An empty result means there is no library drawing, whether the ID is not numeric, the row is
// missing or its SVG field is null; ResetSVGBYtes then falls back on the kept bytes. A missing
// connection raises instead.
Bytes cSVGItem::GetSVGBytes() const {
    if (!IsNumericId(id_)) return {};
    const int32_t n = CLng(id_);
    std::string sql = (IsResource ? "Select * From Resources where ID=" : "Select * From Images where ID=") +
                      std::to_string(n);
    // The Resources table lives in the resource database.
    auto cnn = IsResource ? Host().ResourcesConnection() : Host().MainConnection();
    if (!cnn) Raise(vberr::ObjectNotSet, "No database connection");
    auto rs = cnn->Query(sql);
    if (rs->RecordCount() < 1) return {};
    rs->MoveFirst();
    Variant v = rs->Fields("SVG").Value();
    if (v.IsNull() || v.IsEmpty()) return {};
    return v.ToBytes();
}

int32_t cSVGItem::SelectionIndex() const { return Host().Design().SelectionIndex(*this); }

void cSVGItem::SelectionIndex(int32_t value) { Host().Design().SelectionIndex(*this, value); }

std::string cSVGItem::Settings() const { return bag_->SerializeToJson(); }

// Replaces the whole bag and merges nothing, so keys absent from the text read as their defaults
// afterwards. The drawing is not renewed here.
void cSVGItem::Settings(std::string_view json) {
    Batch batch(*this);
    std::string err;
    auto parsed = ParseJsonText(json, err);
    // Only an object can be a bag; anything else leaves an empty one.
    if (!parsed || parsed->Kind() != JsonKind::Object) parsed = NewJsonObject();
    bag_ = std::move(parsed);
    Touch();
}

// --- property bag ---

Variant cSVGItem::ReadProp(std::string_view key, const Variant& dflt) const {
    return bag_->Exists(key) ? bag_->Item(key) : dflt;
}

// Stores the value as it is, without ranges or side effects; WriteBag adds the rules between keys,
// and ranges apply on reading.
void cSVGItem::WriteProp(std::string_view key, Variant value) {
    bag_->Prop(key, std::move(value));
    Touch();
}

namespace {

// What a write does beyond its own key. FreeOffset and Anchor clear each other's keys, so a layer
// is placed either by offsets or by an anchor; Degrees folds the angle by one turn.
enum class BagRule { Plain, FreeOffset, Anchor, Degrees };

// The range a number of the bag is read in: what its editor offers, or for values no editor limits (free
// positions, angles) a span far beyond anything drawn. Bags come from templates, settings and other
// installations' files, and these numbers size surfaces, strokes, blurs and flattened paths.
struct BagRange {
    double lo, hi;
};

// Colour numbers (the shadow background is -197380) and codes (a form or an effect kind unknown to the
// drawing means none): any 32-bit value, saturated rather than overflowing.
constexpr BagRange kAnyInt{-2147483648.0, 2147483647.0};
// The editors offer: opacities 0 to 100, blur 0 to 20, line width and dash lengths 1 to 100, font sizes 1 to
// 256, mirror heights 10 to 100, clip-with-icon offsets 0 to 40, distances 0 to 256 of 256, zooms up to 100
// (imported design elements start below the slider's 5). Dragging and the canvas's clip frame have no limit:
// positions and clip boxes end ten canvas sides away, clip boxes are at least a 256th wide.
constexpr BagRange kRangeWidth{0, 256};
constexpr BagRange kRangeHeight{0, 256};
constexpr BagRange kRangeAngle{-360, 360};
// Offsets are percentages of the canvas side, so 1000 is ten sides; the clip boxes below are
// limited in whole sides instead.
constexpr BagRange kRangeOffSetx{-1000, 1000};
constexpr BagRange kRangeOffSetY{-1000, 1000};
constexpr BagRange kRangeOpacity{0, 100};
constexpr BagRange kRangeDistance{0, 100};
constexpr BagRange kRangeZoomPercent{0, 100};
// No narrower limit is needed, as GetOffsetXY handles values outside 1 to 9 itself.
constexpr BagRange kRangePos = kAnyInt;
constexpr BagRange kRangeTextFontSize{1, 256};
constexpr BagRange kRangeEffType = kAnyInt;
constexpr BagRange kRangeEffBlur{0, 20};
constexpr BagRange kRangeEffOffsetX{-1000, 1000};
constexpr BagRange kRangeEffOffsetY{-1000, 1000};
constexpr BagRange kRangeEffHeightPerc{10, 100};
constexpr BagRange kRangeEffOpacity1{0, 100};
constexpr BagRange kRangeEffOpacity2{0, 100};
constexpr BagRange kRangeEffLineWidth{1, 100};
constexpr BagRange kRangeEffDashValue1{1, 100};
constexpr BagRange kRangeEffDashValue2{1, 100};
constexpr BagRange kRangeLSAngle{-360, 360};
constexpr BagRange kRangeClipIOffset{0, 40};
constexpr BagRange kRangeClipX{-10, 10};
constexpr BagRange kRangeClipY{-10, 10};
constexpr BagRange kRangeClipDX{1.0 / 256, 10};
constexpr BagRange kRangeClipDY{1.0 / 256, 10};
constexpr BagRange kRangeClipBorderRadius{0, 10};
constexpr BagRange kRangeClipShapeForms = kAnyInt;
constexpr BagRange kRangeClipColor = kAnyInt;
constexpr BagRange kRangeClipOpacity{0, 100};
constexpr BagRange kRangeEffGlowColor = kAnyInt;
constexpr BagRange kRangeGradAngleDeg{-360, 720};
constexpr BagRange kRangeGradPointCX{0, 1};
constexpr BagRange kRangeGradPointCY{0, 1};

// A stored number brought into its range; a number that is none (NaN) reads as the default. A stored text
// that is no number still raises, as any conversion does.
double InRange(const Variant& stored, double dflt, BagRange range) {
    const double d = stored.ToDouble();
    // NaN needs its own test because it fails every comparison, so clamp would let it through.
    // Infinities end at the nearer bound.
    return std::isnan(d) ? dflt : std::clamp(d, range.lo, range.hi);
}

double FromBag(const Variant& v, double dflt, BagRange range) {
    return InRange(v, dflt, range);
}
// Clamping comes before the conversion, so 3000000000 under kAnyInt becomes 2147483647 and does
// not overflow.
int32_t FromBag(const Variant& v, int32_t dflt, BagRange range) {
    return Variant(InRange(v, dflt, range)).ToInt();
}
bool FromBag(const Variant& v, bool, BagRange) {
    return v.ToBool();
}
std::string FromBag(const Variant& v, const std::string&, BagRange) {
    return v.ToString();
}

// Texts and switches have no range.
constexpr BagRange kNoRange{0, 0};
// The accessor's name is pasted onto kRange, so a numeric entry in the bag list without a constant
// above fails to compile. Switches and texts take kNoRange, which their FromBag overloads ignore.
#define PV_BAG_RANGE_OF_Float(name) kRange##name
#define PV_BAG_RANGE_OF_Int(name) kRange##name
#define PV_BAG_RANGE_OF_Offset(name) kRange##name
#define PV_BAG_RANGE_OF_AnchorFloat(name) kRange##name
#define PV_BAG_RANGE_OF_AnchorInt(name) kRange##name
#define PV_BAG_RANGE_OF_Degrees(name) kRange##name
#define PV_BAG_RANGE_OF_Bool(name) kNoRange
#define PV_BAG_RANGE_OF_Text(name) kNoRange

} // namespace

// For Degrees, 360 becomes 0, 370 becomes 10 and -30 becomes 330. The batch spans the main key and
// the keys cleared with it.
void cSVGItem::WriteBag(std::string_view key, Variant value, int rule) {
    Batch batch(*this);
    if (rule == int(BagRule::Degrees)) {
        double d = value.ToDouble();
        if (d == 360) d = 0;
        if (d > 360) d -= 360;
        if (d < 0) d += 360;
        value = Variant(d);
    }
    WriteProp(key, std::move(value));
    if (rule == int(BagRule::FreeOffset)) {
        // Moving a layer freely drops its anchor.
        WriteProp("Pos", Variant(int32_t(0)));
        WriteProp("Distance", Variant(0.0));
    } else if (rule == int(BagRule::Anchor)) {
        WriteProp("OffsetX", Variant(0.0));
        WriteProp("OffsetY", Variant(0.0));
    }
}

#define PV_BAG_RULE_Float BagRule::Plain
#define PV_BAG_RULE_Int BagRule::Plain
#define PV_BAG_RULE_Bool BagRule::Plain
#define PV_BAG_RULE_Text BagRule::Plain
#define PV_BAG_RULE_Offset BagRule::FreeOffset
#define PV_BAG_RULE_AnchorFloat BagRule::Anchor
#define PV_BAG_RULE_AnchorInt BagRule::Anchor
#define PV_BAG_RULE_Degrees BagRule::Degrees
// The getter returns the default for a missing key without storing it, so reading leaves the
// Settings text unchanged. The key in the bag is given apart from the method's name, so renaming a
// method does not touch stored settings.
#define PV_BAG_DEFINE(kind, name, key, dflt)                                                                 \
    PV_BAG_TYPE_##kind cSVGItem::name() const {                                                              \
        const PV_BAG_TYPE_##kind fallback(dflt);                                                             \
        return bag_->Exists(key) ? FromBag(bag_->Item(key), fallback, PV_BAG_RANGE_OF_##kind(name))          \
                                 : fallback;                                                                 \
    }                                                                                                        \
    void cSVGItem::name(PV_BAG_TYPE_##kind value) { WriteBag(key, Variant(std::move(value)), int(PV_BAG_RULE_##kind)); }
PV_SVGITEM_BAG(PV_BAG_DEFINE)
#undef PV_BAG_DEFINE

#define PV_BAG_KIND_Float Number
#define PV_BAG_KIND_Int Number
#define PV_BAG_KIND_Offset Number
#define PV_BAG_KIND_AnchorFloat Number
#define PV_BAG_KIND_AnchorInt Number
#define PV_BAG_KIND_Degrees Number
#define PV_BAG_KIND_Bool Switch
#define PV_BAG_KIND_Text Text
const cSVGItem::BagKeyRule* cSVGItem::BagRuleOf(std::string_view key) {
// The rows come from the same list as the accessors, so both use the same keys and ranges.
// GradStops is added by hand because it is an array with its own methods.
#define PV_BAG_RULE_ROW(kind, name, key, dflt)                                                               \
    {BagKeyRule::Kind::PV_BAG_KIND_##kind, PV_BAG_RANGE_OF_##kind(name).lo, PV_BAG_RANGE_OF_##kind(name).hi, key},
    static constexpr BagKeyRule rules[] = {PV_SVGITEM_BAG(PV_BAG_RULE_ROW){BagKeyRule::Kind::Stops, 0, 0, "GradStops"}};
#undef PV_BAG_RULE_ROW
    // The comparison ignores case, and an unknown key gives null. The returned pointer stays
    // valid, as the table is static.
    for (const BagKeyRule& rule : rules)
        if (EqualsNoCase(rule.key, key)) return &rule;
    return nullptr;
}

// Applies the ranges to one stored stop: Offset and Alpha end up within 0 to 1. A NaN alpha reads
// as 1, fully opaque, while the other two fall back to 0.
void cSVGItem::ReadStop(const KeyedCollection& stop, double& Offset, int32_t& Color, double& Alpha) {
    constexpr BagRange fraction{0, 1};
    Offset = InRange(stop.Prop("Offset"), 0, fraction);
    Color = Variant(InRange(stop.Prop("Color"), 0, kAnyInt)).ToInt();
    Alpha = InRange(stop.Prop("Alpha"), 1, fraction);
}

// The list is built anew from comma-separated text on each call, so changing it does not alter the
// layer until it is written back. Empty text returns early, because the loop would otherwise try
// to convert one empty piece.
std::shared_ptr<TypedArrayList> cSVGItem::ReadColorList(std::string_view key) const {
    const std::string text = ReadProp(key, Variant("")).ToString();
    auto list = std::make_shared<TypedArrayList>(TypedArrayList::kLong);
    if (text.empty()) return list;
    size_t start = 0;
    for (;;) {
        size_t comma = text.find(',', start);
        std::string_view piece = std::string_view(text).substr(start, comma == std::string::npos ? std::string::npos
                                                                                                  : comma - start);
        list->Add(double(CLng(Variant(std::string(TrimChars(piece, kSpaceAndTab))))));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return list;
}

// A null list and an empty one both store empty text, which ReadColorList turns back into an empty
// list.
void cSVGItem::WriteColorList(std::string_view key, const std::shared_ptr<TypedArrayList>& list) {
    Batch batch(*this);
    std::string text;
    if (list) {
        for (int i = 0; i < list->Count(); ++i) {
            if (i) text.push_back(',');
            text += std::to_string(list->IntAt(i));
        }
    }
    WriteProp(key, Variant(std::move(text)));
}

std::shared_ptr<TypedArrayList> cSVGItem::RCOldColor() const { return ReadColorList("RCOldColor"); }
void cSVGItem::RCOldColor(const std::shared_ptr<TypedArrayList>& list) { WriteColorList("RCOldColor", list); }
std::shared_ptr<TypedArrayList> cSVGItem::RCNewColor() const { return ReadColorList("RCNewColor"); }
void cSVGItem::RCNewColor(const std::shared_ptr<TypedArrayList>& list) { WriteColorList("RCNewColor", list); }

// A layer without stops gets one shared empty array, const because all such layers receive the
// same object. Creating an array in the bag here would make a mere read change the Settings text.
std::shared_ptr<const KeyedCollection> cSVGItem::GradStops() const {
    if (auto stops = ExistingGradStops()) return stops;
    static const std::shared_ptr<const KeyedCollection> none = NewJsonArray();
    return none;
}

// Hands out the live array, creating it on first use. This bypasses WriteProp, so each caller has
// to call Touch after its change.
KeyedCollection& cSVGItem::WritableGradStops() {
    if (!bag_->Exists("GradStops")) bag_->Prop("GradStops", Variant(NewJsonArray()));
    return *AsCollection(bag_->Item("GradStops"));
}

void cSVGItem::GradStops(std::shared_ptr<KeyedCollection> stops) { WriteProp("GradStops", Variant(std::move(stops))); }

void cSVGItem::GradStopsAdd(double Offset, int32_t Color, double Alpha, int32_t BeforeIndex) {
    KeyedCollection& stops = WritableGradStops();
    // The position is held within 0 to Count: with two stops, 9 becomes 2 and -1 becomes 0.
    if (stops.Count() < BeforeIndex) BeforeIndex = stops.Count();
    if (BeforeIndex < 0) BeforeIndex = 0; // a negative position would otherwise append
    auto stop = NewJsonObject();
    stop->Prop("Offset", Variant(Offset));
    stop->Prop("Color", Variant(Color));
    stop->Prop("Alpha", Variant(Alpha));
    stops.Add(Variant(stop), {}, BeforeIndex);
    Touch();
}

void cSVGItem::GradStopsSet(double Offset, int32_t Color, double Alpha, int32_t ZeroBasedIndex) {
    auto stop = AsCollection(WritableGradStops().ItemAt(ZeroBasedIndex));
    stop->Prop("Offset", Variant(Offset));
    stop->Prop("Color", Variant(Color));
    stop->Prop("Alpha", Variant(Alpha));
    Touch();
}

// Writes one field of a stop unchecked; its range is applied when ReadStop reads it.
void cSVGItem::GradStopsSet(std::string_view Key, const Variant& Value, int32_t ZeroBasedIndex) {
    AsCollection(WritableGradStops().ItemAt(ZeroBasedIndex))->Prop(Key, Value);
    Touch();
}

std::shared_ptr<const KeyedCollection> cSVGItem::GradStopsItem(int32_t ZeroBasedIndex) const {
    return AsCollection(GradStops()->ItemAt(ZeroBasedIndex));
}

void cSVGItem::GradStopsRemove(int32_t ZeroBasedIndex) {
    WritableGradStops().RemoveAt(ZeroBasedIndex);
    Touch();
}

// Afterwards each listed key is present here exactly when it is in the source. A key the source
// lacks is removed, so this layer falls back to the same default. The side effects of WriteBag do
// not apply.
void cSVGItem::CopyBagKeys(const cSVGItem& from, std::initializer_list<std::string_view> keys) {
    for (std::string_view key : keys) {
        if (from.bag_->Exists(key))
            bag_->Prop(key, from.bag_->Prop(key));
        else if (bag_->Exists(key))
            bag_->Remove(key);
    }
    Touch();
}

void cSVGItem::GradCloneIntoMeFrom(const cSVGItem& other) {
    Batch batch(*this);
    GradPointCX(other.GradPointCX());
    GradPointCY(other.GradPointCY());
    GradRadial(other.GradRadial());
    GradAngleDeg(other.GradAngleDeg());
    GradInvert(other.GradInvert());
    // Read the other's stops first, so that copying a layer onto itself keeps them.
    struct Stop {
        double offset;
        int32_t color;
        double alpha;
    };
    std::vector<Stop> theirs;
    auto src = other.GradStops();
    for (int i = 0; i < src->Count(); ++i) {
        auto s = AsCollection(src->ItemAt(i));
        Stop stop;
        ReadStop(*s, stop.offset, stop.color, stop.alpha);
        theirs.push_back(stop);
    }
    WritableGradStops().RemoveAll();
    Touch();
    // Inserting from last to first at position 0 keeps the order: for stops a, b, c the array
    // grows as c, then b c, then a b c.
    for (auto it = theirs.rbegin(); it != theirs.rend(); ++it) GradStopsAdd(it->offset, it->color, it->alpha, 0);
}

} // namespace pv
