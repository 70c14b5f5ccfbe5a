#include "model/cSVGItem.h"

#include <charconv>
#include <cmath>

#include "model/ModelHost.h"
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
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/gfx/SvgRenderer.h"

namespace pv {

namespace cf = modColorFunctions;

namespace {

// A number, or a text that reads wholly as one.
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

std::shared_ptr<KeyedCollection> AsCollection(const Variant& v) {
    auto c = std::dynamic_pointer_cast<KeyedCollection>(v.ToObject());
    if (!c) Raise(vberr::TypeMismatch);
    return c;
}

} // namespace

cSVGItem::cSVGItem() : colorItem_(std::make_shared<cColorItem>()), bag_(NewJsonObject()) {}
cSVGItem::~cSVGItem() = default;

void cSVGItem::Init(Variant ID, const Bytes& B, std::string FriendlyName, std::shared_ptr<cColorItem>& ColorItem,
                    bool Visible, int32_t Filter, int32_t FillOptions, std::string_view Settings,
                    bool RefreshColorItem, std::shared_ptr<const PathData> ClipIPath) {
    clipIPath_ = std::move(ClipIPath);
    id_ = std::move(ID);
    svgBytes_ = B;
    fillOptions_ = FillOptions;
    friendlyName_ = std::move(FriendlyName);
    if (!ColorItem) ColorItem = std::make_shared<cColorItem>();
    colorItem_ = ColorItem;
    filter_ = Filter;
    visible_ = Visible;
    if (Settings.size() < 3 || Settings.front() != '{') bag_ = NewJsonObject();
    else this->Settings(Settings);
    // After the bag: the filter reads EffIsLine, TextContent and EffSymbolKey.
    if (RefreshColorItem && filter_ != -1) this->ColorItem(*colorItem_);
}

std::shared_ptr<cSVGItem> cSVGItem::Clone(bool RefreshColorItem) const {
    auto copy = std::make_shared<cSVGItem>();
    auto item = colorItem_->Clone();
    copy->Init(id_, svgBytes_, friendlyName_, item, visible_, filter_, fillOptions_, Settings(), RefreshColorItem,
               clipIPath_);
    return copy;
}

void cSVGItem::ResetSVGBYtes() {
    if (!TextContent().empty() || !EffSymbolKey().empty() || EffIsLine()) {
        // A nested reset (the mirroring's filter assignment inside a suppressed pass) must leave
        // the outer pass suppressed, so the flag goes back to what it was.
        struct Reset {
            bool& flag;
            bool previous;
            ~Reset() { flag = previous; }
        } reset{suppressColorStep_, suppressColorStep_};
        suppressColorStep_ = true;
        SettingsRefresh();
    } else {
        svgBytes_ = GetSVGBytes();
    }
}

void cSVGItem::ColorItem(const cColorItem& item) {
    colorItem_ = item.Clone();
    const cColorItem& P = *colorItem_;
    const bool outline = EffIsLine();
    if (filter_ != 0 && !outline) ResetSVGBYtes();
    switch (filter_) {
    case -1:
    case -2:
    case -3:
    case -6: colorItem_->InitColor(); break;
    case -5: colorItem_->InitRGB(); break;
    default: break;
    }
    if (filter_ != 0 && filter_ != -2 && filter_ != -3 && filter_ != -4 && filter_ != -5) return;

    std::string text = IsResource ? XML() : CairoEngine::BytesToText(svgBytes_);
    std::vector<int32_t> oldColors, newColors;
    if (filter_ == -3) {
        oldColors = RCOldColor()->ToIntVector();
        newColors = RCNewColor()->ToIntVector();
    }
    const auto declarations = cf::ColorDeclarations(text);
    cf::ColorTextRewriter rewriter(std::move(text));
    for (const auto& decl : declarations) {
        auto x = cf::ColorArrayToColorItem(decl.channels);
        std::shared_ptr<cColorItem> N;
        switch (filter_) {
        case 0: N = colorItem_; break;
        case -2: N = outline ? cf::RGBToBlack() : cf::RGBToGray(*x); break;
        case -3:
            if (outline) {
                x = std::make_shared<cColorItem>();
                x->Color(0);
            }
            N = cf::ReplaceColor(x, oldColors, newColors);
            break;
        case -4: N = cf::ColorizeColorItem(outline ? cf::RGBToBlack() : cf::RGBToGray(*x), P); break;
        case -5: N = cf::ChangeHSL(*x, P); break;
        }
        std::vector<std::string> channels = decl.channels;
        ReplaceColorPercentValues(channels, *N);
        rewriter.Replace(":rgb(" + Join(decl.channels, ",") + ")", ":rgb(" + Join(channels, ",") + ")");
    }
    XML(rewriter.Text());
}

void cSVGItem::ReplaceColorPercentValues(std::vector<std::string>& channels, const cColorItem& item) const {
    const cColorItem::Part parts[3] = {item.r(), item.G(), item.B()};
    for (size_t i = 0; i < 3 && i < channels.size(); ++i)
        if (parts[i]) channels[i] = cf::ChannelPercentText(*parts[i]);
}

void cSVGItem::Filter(int32_t value) {
    if (value == filter_) return;
    filter_ = value;
    ColorItem(*colorItem_);
}

std::string cSVGItem::XML() const {
    auto surface = CairoEngine::Instance().NewSurface(256, 256, 1);
    {
        auto cc = surface->NewContext();
        SvgRenderer renderer;
        renderer.ParseSvg(svgBytes_);
        renderer.RenderSvg(*cc, 0, 0, 256, 256, 0);
    }
    return CairoEngine::BytesToText(surface->ContentBytes());
}

void cSVGItem::XML(std::string_view text) { svgBytes_.assign(text.begin(), text.end()); }

void cSVGItem::SvgBytes(const Bytes& value) {
    svgBytes_ = value;
    if (filter_ != -1) ColorItem(*colorItem_);
}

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
    OffSetx = Divide(100 * (x - (cnvDX - dx) / 2), cnvDX);
    OffSetY = Divide(100 * (y - (cnvDY - dy) / 2), cnvDY);
}

void cSVGItem::CalcOffSet(int32_t W, int32_t H, double& dx, double& dy, double& DistX1, double& DistY1) {
    const double Z = ZoomPercent() / 100;
    auto work = Host().WorkSurface();
    if (!work) Raise(vberr::ObjectNotSet, "No work surface");
    const double w = W != 0 ? W : work->Width();
    const double h = H != 0 ? H : work->Height();
    double L0 = 0, T0 = 0, R0 = 0, B0 = 0;
    Host().InnerMargins(*work, svgBytes_, Angle(), L0, T0, R0, B0);
    const double L = Z * L0, T = Z * T0, R = Z * R0, B = Z * B0;
    dx = Z * w;
    dy = Z * h;
    const int32_t pos = Pos();
    if (pos != 0) {
        double ox, oy;
        GetOffsetXY(pos, L, T, R, B, dx, dy, w, h, ox, oy);
        OffSetx(ox);
        OffSetY(oy);
    }
    DistX1 = L;
    DistY1 = T;
}

void cSVGItem::SetNewOffSet() {
    if (EffType() == 2) {
        auto symbol = Host().DesignLayer(EffSymbolKey());
        if (!symbol) return;
        auto S = symbol->Clone();
        double a, b, c, d;
        S->CalcOffSet(0, 0, a, b, c, d);
        OffSetx(OffSetx() + MoveX);
        OffSetY(OffSetY() + MoveY);
        EffOffsetX(Divide((OffSetx() - S->OffSetx()) * 100, ZoomPercent()));
        EffOffsetY(Divide((OffSetY() - S->OffSetY()) * 100, ZoomPercent()));
    } else {
        OffSetx(OffSetx() + MoveX);
        OffSetY(OffSetY() + MoveY);
    }
    MoveX = 0;
    MoveY = 0;
}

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

int32_t cSVGItem::SelectionIndex() const { return Host().SelectionIndex(UseAsOverlay()); }

void cSVGItem::SelectionIndex(int32_t value) {
    const bool overlay = UseAsOverlay();
    const int32_t n = Host().SelectionCount(overlay);
    if (value < 0) value = 0;
    if (value > n - 1) value = n - 1;
    Host().SelectionIndex(overlay, value);
    NavLeftEnabled = value > 0;
    NavRightEnabled = value < n - 1;
}

std::string cSVGItem::Settings() const { return bag_->SerializeToJson(); }

void cSVGItem::Settings(std::string_view json) {
    std::string err;
    auto parsed = ParseJsonText(json, err);
    // Only an object can be a bag; anything else leaves an empty one.
    if (!parsed || parsed->Kind() != JsonKind::Object) parsed = NewJsonObject();
    bag_ = std::move(parsed);
}

// --- property bag ---

Variant cSVGItem::ReadProp(std::string_view key, const Variant& dflt) const {
    return bag_->Exists(key) ? bag_->Item(key) : dflt;
}

void cSVGItem::WriteProp(std::string_view key, Variant value) { bag_->Prop(key, std::move(value)); }

#define PV_FLOAT(name, key, dflt)                                                   \
    double cSVGItem::name() const { return ReadProp(key, Variant(dflt)).ToDouble(); } \
    void cSVGItem::name(double value) { WriteProp(key, Variant(value)); }
#define PV_INT(name, key, dflt)                                                       \
    int32_t cSVGItem::name() const { return ReadProp(key, Variant(int32_t(dflt))).ToInt(); } \
    void cSVGItem::name(int32_t value) { WriteProp(key, Variant(value)); }
#define PV_BOOL(name, key, dflt)                                                  \
    bool cSVGItem::name() const { return ReadProp(key, Variant(dflt)).ToBool(); } \
    void cSVGItem::name(bool value) { WriteProp(key, Variant(value)); }
#define PV_TEXT(name, key, dflt)                                                                 \
    std::string cSVGItem::name() const { return ReadProp(key, Variant(dflt)).ToString(); }       \
    void cSVGItem::name(std::string value) { WriteProp(key, Variant(std::move(value))); }
// Moving a layer freely drops its anchor.
#define PV_OFFSET(name, key)                                                    \
    double cSVGItem::name() const { return ReadProp(key, Variant(0.0)).ToDouble(); } \
    void cSVGItem::name(double value) {                                          \
        WriteProp(key, Variant(value));                                          \
        WriteProp("Pos", Variant(int32_t(0)));                                   \
        WriteProp("Distance", Variant(0.0));                                     \
    }

PV_FLOAT(Width, "Width", 256.0)
PV_FLOAT(Height, "Height", 256.0)
PV_INT(Angle, "Angle", 0)
PV_BOOL(IsOverlay, "IsOverlay", false)
PV_BOOL(UseAsOverlay, "UseAsOverlay", false)
PV_OFFSET(OffSetx, "OffsetX")
PV_OFFSET(OffSetY, "OffsetY")
PV_FLOAT(Opacity, "Opacity", 100.0)
PV_FLOAT(ZoomPercent, "ZoomPercent", 100.0)
PV_TEXT(Style, "Style", "")
PV_TEXT(Theme, "Theme", "")
PV_TEXT(TextContent, "TextContent", "")
PV_TEXT(TextFontName, "TextFontName", "Arial")
PV_INT(TextFontSize, "TextFontSize", 60)
PV_BOOL(TextFontBold, "TextFontBold", false)
PV_BOOL(TextFontItalic, "TextFontItalic", false)
PV_BOOL(TextFontUnderline, "TextFontUnderline", false)
PV_INT(EffType, "EffType", 0)
PV_FLOAT(EffBlur, "EffBlur", 0.0)
PV_OFFSET(EffOffsetX, "EffOffsetX")
PV_OFFSET(EffOffsetY, "EffOffsetY")
PV_TEXT(EffSymbolKey, "EffSymbolKey", "")
PV_TEXT(EffBGKey, "EffBGKey", "")
PV_FLOAT(EffHeightPerc, "EffHeightPerc", 30.0)
PV_FLOAT(EffOpacity1, "EffOpacity1", 100.0)
PV_FLOAT(EffOpacity2, "EffOpacity2", 0.0)
PV_BOOL(EffIsLine, "EffIsLine", false)
PV_FLOAT(EffLineWidth, "EffLineWidth", 3.0)
PV_BOOL(EffIsDash, "EffIsDash", false)
PV_FLOAT(EffDashValue1, "EffDashValue1", 40.0)
PV_FLOAT(EffDashValue2, "EffDashValue2", 20.0)
PV_FLOAT(LSAngle, "LSAngle", 135.0)
PV_BOOL(LSGradient, "LSGradient", false)
PV_TEXT(ClipIBaseKey, "ClipIBaseKey", "")
PV_TEXT(ClipIOverlayKey, "ClipIOverlayKey", "")
PV_INT(ClipIOffset, "ClipIOffset", 20)
PV_BOOL(ClipExists, "ClipExists", false)
PV_FLOAT(ClipX, "ClipX", 0.3515625)
PV_FLOAT(ClipY, "ClipY", 0.3515625)
PV_FLOAT(ClipDX, "ClipDX", 0.80078125)
PV_FLOAT(ClipDY, "ClipDY", 0.80078125)
PV_FLOAT(ClipBorderRadius, "ClipBorderRadius", 0.1171875)
PV_INT(ClipShapeForms, "ClipShapeForms", 1)
PV_BOOL(ClipInverted, "ClipInverted", true)
PV_INT(ClipColor, "ClipColor", -1)
PV_FLOAT(ClipOpacity, "ClipOpacity", 100.0)
PV_BOOL(ClipVisible, "ClipVisible", true)
PV_BOOL(RCUseTheme, "RCUseTheme", false)
PV_TEXT(RCOldColorString, "RCOldColor", "")
PV_TEXT(RCNewColorString, "RCNewColor", "")
PV_INT(EffGlowColor, "EffGlowColor", 16777215)
PV_BOOL(EffIsGlow, "EffIsGlow", false)
PV_BOOL(GradRadial, "GradRadial", false)
PV_FLOAT(GradPointCX, "GradPointCX", 0.1)
PV_FLOAT(GradPointCY, "GradPointCY", 0.1)
PV_BOOL(GradInvert, "GradInvert", false)

#undef PV_FLOAT
#undef PV_INT
#undef PV_BOOL
#undef PV_TEXT
#undef PV_OFFSET

double cSVGItem::Distance() const { return ReadProp("Distance", Variant(0.0)).ToDouble(); }
void cSVGItem::Distance(double value) {
    WriteProp("Distance", Variant(value));
    WriteProp("OffsetX", Variant(0.0));
    WriteProp("OffsetY", Variant(0.0));
}

int32_t cSVGItem::Pos() const { return ReadProp("Pos", Variant(int32_t(0))).ToInt(); }
void cSVGItem::Pos(int32_t value) {
    WriteProp("Pos", Variant(value));
    WriteProp("OffsetX", Variant(0.0));
    WriteProp("OffsetY", Variant(0.0));
}

double cSVGItem::GradAngleDeg() const { return ReadProp("GradAngleDeg", Variant(0.0)).ToDouble(); }
void cSVGItem::GradAngleDeg(double value) {
    if (value == 360) value = 0;
    if (value > 360) value -= 360;
    if (value < 0) value += 360;
    WriteProp("GradAngleDeg", Variant(value));
}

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

void cSVGItem::WriteColorList(std::string_view key, const std::shared_ptr<TypedArrayList>& list) {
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

std::shared_ptr<KeyedCollection> cSVGItem::GradStops() {
    if (!bag_->Exists("GradStops")) bag_->Prop("GradStops", Variant(NewJsonArray()));
    return AsCollection(bag_->Item("GradStops"));
}

void cSVGItem::GradStops(std::shared_ptr<KeyedCollection> stops) { WriteProp("GradStops", Variant(std::move(stops))); }

void cSVGItem::GradStopsAdd(double Offset, int32_t Color, double Alpha, int32_t BeforeIndex) {
    auto stops = GradStops();
    if (stops->Count() < BeforeIndex) BeforeIndex = stops->Count();
    if (BeforeIndex < 0) BeforeIndex = 0; // a negative position would otherwise append
    auto stop = NewJsonObject();
    stop->Prop("Offset", Variant(Offset));
    stop->Prop("Color", Variant(Color));
    stop->Prop("Alpha", Variant(Alpha));
    stops->Add(Variant(stop), {}, BeforeIndex);
}

void cSVGItem::GradStopsSet(double Offset, int32_t Color, double Alpha, int32_t ZeroBasedIndex) {
    auto stop = GradStopsItem(ZeroBasedIndex);
    stop->Prop("Offset", Variant(Offset));
    stop->Prop("Color", Variant(Color));
    stop->Prop("Alpha", Variant(Alpha));
}

std::shared_ptr<KeyedCollection> cSVGItem::GradStopsItem(int32_t ZeroBasedIndex) {
    return AsCollection(GradStops()->ItemAt(ZeroBasedIndex));
}

void cSVGItem::GradStopsRemove(int32_t ZeroBasedIndex) { GradStops()->RemoveAt(ZeroBasedIndex); }

void cSVGItem::GradCloneIntoMeFrom(cSVGItem& other) {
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
        theirs.push_back({s->Prop("Offset").ToDouble(), s->Prop("Color").ToInt(), s->Prop("Alpha").ToDouble()});
    }
    GradStops()->RemoveAll();
    for (auto it = theirs.rbegin(); it != theirs.rend(); ++it) GradStopsAdd(it->offset, it->color, it->alpha, 0);
}

} // namespace pv
