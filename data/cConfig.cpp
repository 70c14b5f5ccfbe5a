#include "data/cConfig.h"

#include <algorithm>

#include "platform/core/Json.h"
#include "platform/core/KeyedCollection.h"
#include "platform/core/VbError.h"
#include "platform/core/VbText.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/cRecordset.h"
#include "platform/io/FileSystem.h"

namespace pv {

namespace {
constexpr const char* kIcoSizesAll = "16,20,24,32,40,48,64,96,128,256";
constexpr const char* kIcoSizesWin10 = "16,20,24,32,40,48,64,256";
constexpr const char* kImgSizePresets = "12x12,16x16,18x18,20x20,22x22,24x24,32x32,48x48,57x57,64x64,96x96,"
                                        "120x120,128x128,256x256,512x512,1024x1024";
} // namespace

cConfig::cConfig(std::shared_ptr<SqliteConnection> cnn, Environment env)
    : cnn_(std::move(cnn)), env_(std::move(env)), map_(NewJsonObject()) {
    if (!cnn_) Raise(vberr::ObjectNotSet, "No database connection");
    rs_ = cnn_->Query("Select * From Config");
    std::string text;
    if (rs_->RowCount() > 0) {
        rs_->MoveFirst();
        Variant v = rs_->Fields("Settings").Value();
        if (!v.IsNull() && !v.IsEmpty()) text = v.ToString();
    }
    if (text.size() >= 3 && text.front() == '{') Settings(text);
}

cConfig::~cConfig() = default;

bool cConfig::Save() {
    const std::string text = Settings();
    // A table without its row would make every save fail: the first save creates it.
    if (rs_->RowCount() == 0)
        rs_->AddNew();
    else if (rs_->Eof() || rs_->Bof())
        rs_->MoveFirst();
    rs_->Fields("Settings").Value(Variant(text));
    rs_->SaveChanges();
    return true;
}

const std::vector<std::string>& cConfig::MessageFlagNames() {
    static const std::vector<std::string> names{"MsgSaveDesign", "MsgDelAllLayer",    "MsgDelBaseIcons",
                                                "MsgDelClip",    "MsgDelColorThemes", "MsgDeleteColorPreset",
                                                "MsgDelIcons",   "MsgDelLayer",       "MsgDelOverlay",
                                                "MsgDelStyle",   "MsgDelTemplate",    "MsgDelTheme"};
    return names;
}

void cConfig::ResetMessages() {
    for (const auto& n : MessageFlagNames())
        SetValue(n, Variant(true));
}

std::string cConfig::Settings() const {
    return map_->SerializeToJson();
}

void cConfig::Settings(std::string_view json) {
    std::string err;
    auto parsed = ParseJsonText(json, err);
    map_ = (parsed && parsed->Kind() == JsonKind::Object) ? parsed : NewJsonObject();
}

Variant cConfig::GetValue(std::string_view key, Variant dflt) const {
    return map_->Exists(key) ? map_->Item(key) : dflt;
}

void cConfig::SetValue(std::string_view key, Variant value) {
    map_->Prop(key, std::move(value));
}

#define PV_CFG_INT(name, dflt)                                                                               \
    int32_t cConfig::name() const {                                                                          \
        return GetValue(#name, Variant(int32_t(dflt))).ToInt();                                              \
    }                                                                                                        \
    void cConfig::name(int32_t value) {                                                                      \
        SetValue(#name, Variant(value));                                                                     \
    }
#define PV_CFG_BOOL(name, dflt)                                                                              \
    bool cConfig::name() const {                                                                             \
        return GetValue(#name, Variant(dflt)).ToBool();                                                      \
    }                                                                                                        \
    void cConfig::name(bool value) {                                                                         \
        SetValue(#name, Variant(value));                                                                     \
    }
#define PV_CFG_TEXT(name, dflt)                                                                              \
    std::string cConfig::name() const {                                                                      \
        return GetValue(#name, Variant(std::string(dflt))).ToString();                                       \
    }                                                                                                        \
    void cConfig::name(const std::string& value) {                                                           \
        SetValue(#name, Variant(value));                                                                     \
    }

PV_CFG_INT(Language_ID, 2)
PV_CFG_INT(HistoryMax, 50)
PV_CFG_INT(CanvasColor, -1)
PV_CFG_BOOL(ShowAppBG, true)
PV_CFG_BOOL(CreateFolderFormat, false)
PV_CFG_BOOL(CreateFolderSize, false)
PV_CFG_BOOL(ColorsinPerc, false)
PV_CFG_BOOL(ShowExportNameOptions, true)
PV_CFG_BOOL(ShowMiniPreview, true)
PV_CFG_BOOL(ShowRuler, true)
PV_CFG_BOOL(ShowIconBG, false)
PV_CFG_BOOL(MsgSaveDesign, true)
PV_CFG_BOOL(MsgDelOverlay, true)
PV_CFG_BOOL(MsgDelTemplate, true)
PV_CFG_BOOL(MsgDelAllLayer, true)
PV_CFG_BOOL(MsgDelLayer, true)
PV_CFG_BOOL(MsgDelBaseIcons, true)
PV_CFG_BOOL(MsgDelClip, true)
PV_CFG_BOOL(MsgDelColorThemes, true)
PV_CFG_BOOL(MsgDelIcons, true)
PV_CFG_BOOL(MsgDelStyle, true)
PV_CFG_BOOL(MsgDelTheme, true)
PV_CFG_BOOL(MsgDeleteColorPreset, true)
PV_CFG_TEXT(ExportPath, "")
std::string cConfig::ImgFormat() const {
    return GetValue("ImgFormat", Variant("PNG")).ToString();
}
void cConfig::ImgFormat(const std::string& value) {
    SetValue("ImgFormat", Variant(UCase(value)));
}
std::string cConfig::IcoSizesAll() const {
    return kIcoSizesAll;
}
std::string cConfig::IcoSizesWin10() const {
    return kIcoSizesWin10;
}
PV_CFG_TEXT(IcoSizes, kIcoSizesWin10)
PV_CFG_TEXT(ImgSizePresets, kImgSizePresets)
PV_CFG_TEXT(ImgSize, "32x32")
PV_CFG_BOOL(SizeExt, true)
PV_CFG_BOOL(AdjustSize, false)
PV_CFG_BOOL(RenameDuplicates, false)
PV_CFG_BOOL(RemoveBlank, false)
PV_CFG_TEXT(Prefix, "")
PV_CFG_TEXT(Delimiter, "_")
PV_CFG_INT(BGColorJPG, 16777215)
PV_CFG_INT(BGColorPreview, -1)
PV_CFG_INT(BGColorBMP, 12632256)
PV_CFG_INT(JPGQuality, 90)
PV_CFG_TEXT(ImportPath, env_.AppPath)
PV_CFG_TEXT(TemplatePath, env_.AppPath + "/")
PV_CFG_INT(LastStyleID, 1)
PV_CFG_INT(LastThemeID, 19)
PV_CFG_TEXT(ClipIconSettings, "")
PV_CFG_TEXT(ClipSettings, "")
PV_CFG_TEXT(TextSettings, "")
PV_CFG_TEXT(LSSettings, "")
PV_CFG_TEXT(WSSettings, "")
PV_CFG_TEXT(GradSettings, "")
PV_CFG_TEXT(ReflectSettings, "")
PV_CFG_TEXT(LineSettings, "")
PV_CFG_TEXT(BlurSettings, "")
PV_CFG_TEXT(GlowSettings, "")
PV_CFG_TEXT(IconDatabasePassword, "")

std::string cConfig::ImportIconsDBPath() const {
    const std::string dflt = env_.AppPath + "/";
    std::string value = GetValue("ImportIconsDBPath", Variant(dflt)).ToString();
    if (value != dflt) return value;
    const std::string sub = dflt + "NewIconsDatabase/";
    return FileSystem::FolderExists(sub) ? sub : dflt;
}
void cConfig::ImportIconsDBPath(const std::string& value) {
    SetValue("ImportIconsDBPath", Variant(value));
}

double cConfig::UserZoom() const {
    const int height = env_.PrimaryDisplayHeight ? env_.PrimaryDisplayHeight() : 0;
    const double v = GetValue("UserZoom", Variant(height >= 900 ? 1.25 : 1.0)).ToDouble();
    if (v < 1) return 1;
    if (v > 4) return 4;
    return v;
}
void cConfig::UserZoom(double value) {
    SetValue("UserZoom", Variant(value));
}

// ---- access by name ----

namespace {
using Self = cConfig;
struct Member {
    std::string name;
    char kind; // 'i' integer, 'b' Boolean, 't' text, 'd' double, 'c' constant text
    std::function<Variant(const Self&)> get;
    std::function<void(Self&, const Variant&)> let;
};

void Int(std::vector<Member>& m, const char* n, int32_t (Self::*g)() const, void (Self::*s)(int32_t)) {
    m.push_back({n, 'i', [g](const Self& c) { return Variant((c.*g)()); },
                 [s](Self& c, const Variant& v) { (c.*s)(v.ToInt()); }});
}
void Bool(std::vector<Member>& m, const char* n, bool (Self::*g)() const, void (Self::*s)(bool)) {
    m.push_back({n, 'b', [g](const Self& c) { return Variant((c.*g)()); },
                 [s](Self& c, const Variant& v) { (c.*s)(v.ToBool()); }});
}
void Text(std::vector<Member>& m, const char* n, std::string (Self::*g)() const,
          void (Self::*s)(const std::string&)) {
    m.push_back({n, 't', [g](const Self& c) { return Variant((c.*g)()); },
                 [s](Self& c, const Variant& v) { (c.*s)(v.ToString()); }});
}
void Double(std::vector<Member>& m, const char* n, double (Self::*g)() const, void (Self::*s)(double)) {
    m.push_back({n, 'd', [g](const Self& c) { return Variant((c.*g)()); },
                 [s](Self& c, const Variant& v) { (c.*s)(v.ToDouble()); }});
}
void Const(std::vector<Member>& m, const char* n, std::string (Self::*g)() const) {
    m.push_back({n, 'c', [g](const Self& c) { return Variant((c.*g)()); }, nullptr});
}

const std::vector<Member>& Members() {
    static const std::vector<Member> members = [] {
        std::vector<Member> m;
        Int(m, "Language_ID", &Self::Language_ID, &Self::Language_ID);
        Int(m, "HistoryMax", &Self::HistoryMax, &Self::HistoryMax);
        Int(m, "CanvasColor", &Self::CanvasColor, &Self::CanvasColor);
        Bool(m, "ShowAppBG", &Self::ShowAppBG, &Self::ShowAppBG);
        Bool(m, "CreateFolderFormat", &Self::CreateFolderFormat, &Self::CreateFolderFormat);
        Bool(m, "CreateFolderSize", &Self::CreateFolderSize, &Self::CreateFolderSize);
        Bool(m, "ColorsinPerc", &Self::ColorsinPerc, &Self::ColorsinPerc);
        Bool(m, "ShowExportNameOptions", &Self::ShowExportNameOptions, &Self::ShowExportNameOptions);
        Bool(m, "ShowMiniPreview", &Self::ShowMiniPreview, &Self::ShowMiniPreview);
        Bool(m, "ShowRuler", &Self::ShowRuler, &Self::ShowRuler);
        Bool(m, "ShowIconBG", &Self::ShowIconBG, &Self::ShowIconBG);
        Bool(m, "MsgSaveDesign", &Self::MsgSaveDesign, &Self::MsgSaveDesign);
        Bool(m, "MsgDelOverlay", &Self::MsgDelOverlay, &Self::MsgDelOverlay);
        Bool(m, "MsgDelTemplate", &Self::MsgDelTemplate, &Self::MsgDelTemplate);
        Bool(m, "MsgDelAllLayer", &Self::MsgDelAllLayer, &Self::MsgDelAllLayer);
        Bool(m, "MsgDelLayer", &Self::MsgDelLayer, &Self::MsgDelLayer);
        Bool(m, "MsgDelBaseIcons", &Self::MsgDelBaseIcons, &Self::MsgDelBaseIcons);
        Bool(m, "MsgDelClip", &Self::MsgDelClip, &Self::MsgDelClip);
        Bool(m, "MsgDelColorThemes", &Self::MsgDelColorThemes, &Self::MsgDelColorThemes);
        Bool(m, "MsgDelIcons", &Self::MsgDelIcons, &Self::MsgDelIcons);
        Bool(m, "MsgDelStyle", &Self::MsgDelStyle, &Self::MsgDelStyle);
        Bool(m, "MsgDelTheme", &Self::MsgDelTheme, &Self::MsgDelTheme);
        Bool(m, "MsgDeleteColorPreset", &Self::MsgDeleteColorPreset, &Self::MsgDeleteColorPreset);
        Text(m, "ExportPath", &Self::ExportPath, &Self::ExportPath);
        Text(m, "ImgFormat", &Self::ImgFormat, &Self::ImgFormat);
        Const(m, "IcoSizesAll", &Self::IcoSizesAll);
        Const(m, "IcoSizesWin10", &Self::IcoSizesWin10);
        Text(m, "IcoSizes", &Self::IcoSizes, &Self::IcoSizes);
        Text(m, "ImgSizePresets", &Self::ImgSizePresets, &Self::ImgSizePresets);
        Text(m, "ImgSize", &Self::ImgSize, &Self::ImgSize);
        Bool(m, "SizeExt", &Self::SizeExt, &Self::SizeExt);
        Bool(m, "AdjustSize", &Self::AdjustSize, &Self::AdjustSize);
        Bool(m, "RenameDuplicates", &Self::RenameDuplicates, &Self::RenameDuplicates);
        Bool(m, "RemoveBlank", &Self::RemoveBlank, &Self::RemoveBlank);
        Text(m, "Prefix", &Self::Prefix, &Self::Prefix);
        Text(m, "Delimiter", &Self::Delimiter, &Self::Delimiter);
        Int(m, "BGColorJPG", &Self::BGColorJPG, &Self::BGColorJPG);
        Int(m, "BGColorPreview", &Self::BGColorPreview, &Self::BGColorPreview);
        Int(m, "BGColorBMP", &Self::BGColorBMP, &Self::BGColorBMP);
        Int(m, "JPGQuality", &Self::JPGQuality, &Self::JPGQuality);
        Text(m, "ImportPath", &Self::ImportPath, &Self::ImportPath);
        Text(m, "TemplatePath", &Self::TemplatePath, &Self::TemplatePath);
        Text(m, "ImportIconsDBPath", &Self::ImportIconsDBPath, &Self::ImportIconsDBPath);
        Int(m, "LastStyleID", &Self::LastStyleID, &Self::LastStyleID);
        Int(m, "LastThemeID", &Self::LastThemeID, &Self::LastThemeID);
        Text(m, "ClipIconSettings", &Self::ClipIconSettings, &Self::ClipIconSettings);
        Text(m, "ClipSettings", &Self::ClipSettings, &Self::ClipSettings);
        Text(m, "TextSettings", &Self::TextSettings, &Self::TextSettings);
        Text(m, "LSSettings", &Self::LSSettings, &Self::LSSettings);
        Text(m, "WSSettings", &Self::WSSettings, &Self::WSSettings);
        Text(m, "GradSettings", &Self::GradSettings, &Self::GradSettings);
        Text(m, "ReflectSettings", &Self::ReflectSettings, &Self::ReflectSettings);
        Text(m, "LineSettings", &Self::LineSettings, &Self::LineSettings);
        Text(m, "BlurSettings", &Self::BlurSettings, &Self::BlurSettings);
        Text(m, "GlowSettings", &Self::GlowSettings, &Self::GlowSettings);
        Double(m, "UserZoom", &Self::UserZoom, &Self::UserZoom);
        Text(m, "IconDatabasePassword", &Self::IconDatabasePassword, &Self::IconDatabasePassword);
        m.push_back({"Settings", 't', [](const Self& c) { return Variant(c.Settings()); },
                     [](Self& c, const Variant& v) { c.Settings(v.ToString()); }});
        return m;
    }();
    return members;
}

const Member* FindMember(std::string_view name) {
    for (const auto& m : Members())
        if (EqualsNoCase(m.name, name)) return &m;
    return nullptr;
}

[[noreturn]] void NoMember(std::string_view name) {
    Raise(vberr::NotSupported, "cConfig has no setting " + std::string(name));
}
} // namespace

bool cConfig::Flag(std::string_view name) const {
    const Member* m = FindMember(name);
    if (!m || m->kind != 'b') NoMember(name);
    return m->get(*this).ToBool();
}

void cConfig::Flag(std::string_view name, bool value) {
    const Member* m = FindMember(name);
    if (!m || m->kind != 'b') NoMember(name);
    m->let(*this, Variant(value));
}

Variant cConfig::Invoke(std::string_view name, CallKind kind, std::span<Variant> args) {
    if (kind == CallKind::Method || (kind == CallKind::PropertyGet && args.empty())) {
        if (EqualsNoCase(name, "Save")) return Variant(Save());
        if (EqualsNoCase(name, "ResetMessages")) {
            ResetMessages();
            return Variant();
        }
    }
    const Member* m = FindMember(name);
    if (m) {
        if (kind == CallKind::PropertyGet || kind == CallKind::Method) return m->get(*this);
        if (kind == CallKind::PropertyLet && m->let && !args.empty()) {
            m->let(*this, args.back());
            return Variant();
        }
    }
    return DispatchObject::Invoke(name, kind, args);
}

int cConfig::MemberKinds(std::string_view name) const {
    if (EqualsNoCase(name, "Save") || EqualsNoCase(name, "ResetMessages")) return int(CallKind::Method);
    const Member* m = FindMember(name);
    if (!m) return 0;
    return int(CallKind::PropertyGet) | (m->let ? int(CallKind::PropertyLet) : 0);
}

} // namespace pv
