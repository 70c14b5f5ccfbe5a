/*
 * Keeps the program's settings in a JSON map that is read once from table Config and written back
 * by Save. The constructor opens the recordset and fills the map; from then on the typed getters
 * and setters work on the map alone, so a change reaches the table only when Save runs.
 * PV_CONFIG_SETTINGS is expanded here twice, once into the getter and setter bodies and once into
 * a table of members by name. Flag, Invoke and MemberKinds look names up in that table and end in
 * the same getters and setters, so access by name follows the same defaults and conversions.
 */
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

// Raises when there is no connection. The check reads cnn_ because the parameter has already been
// moved from. The recordset stays open in rs_, since Save writes through it.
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
    // The shortest text with content has to be longer than "{}", so that one, an empty text and
    // anything not starting with a brace skip parsing and keep the empty map made above.
    if (text.size() >= 3 && text.front() == '{') Settings(text);
}

cConfig::~cConfig() = default;

// Compares the serialized map with the stored text and writes only on a difference. Both paths
// return true, so the result does not tell whether a write took place.
bool cConfig::Save() {
    const std::string text = Settings();
    // A table without its row would make every save fail: the first save creates it.
    if (rs_->RowCount() == 0)
        rs_->AddNew();
    else if (rs_->Eof() || rs_->Bof())
        rs_->MoveFirst();
    // Settings stored as they are write nothing (a file left as it was found stays so).
    if (!rs_->HasChanges() && rs_->Fields("Settings").Value() == Variant(text)) return true;
    // The cursor stands on a row by now: the one just added, the first one, or the one it was
    // already on.
    rs_->Fields("Settings").Value(Variant(text));
    rs_->SaveChanges();
    return true;
}

// These texts are used as map keys by ResetMessages, so each must match the name of its row in
// PV_CONFIG_SETTINGS exactly; a misspelt one would set a key no getter reads.
const std::vector<std::string>& cConfig::MessageFlagNames() {
    static const std::vector<std::string> names{"MsgSaveDesign", "MsgDelAllLayer",    "MsgDelBaseIcons",
                                                "MsgDelClip",    "MsgDelColorThemes", "MsgDeleteColorPreset",
                                                "MsgDelIcons",   "MsgDelLayer",       "MsgDelOverlay",
                                                "MsgDelStyle",   "MsgDelTemplate",    "MsgDelTheme"};
    return names;
}

// Changes the map only, so the caller still has to call Save. All the flags are written as
// explicit keys, even those that were absent and already answered true.
void cConfig::ResetMessages() {
    for (const auto& n : MessageFlagNames())
        SetValue(n, Variant(true));
}

std::string cConfig::Settings() const {
    return map_->SerializeToJson();
}

// Replaces the map instead of merging into it: keys set earlier and missing from the new text fall
// back to their defaults. The parse error text is dropped.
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

// The name serves as both method name and map key through #name. X(Int, HistoryMax, 50) gives a
// getter that looks up "HistoryMax" and answers 50 while it is absent, and a setter that stores
// under the same key.
#define PV_CFG_DEFINE_Int(name, dflt)                                                                        \
    int32_t cConfig::name() const { return GetValue(#name, Variant(int32_t(dflt))).ToInt(); }                \
    void cConfig::name(int32_t value) { SetValue(#name, Variant(value)); }
#define PV_CFG_DEFINE_Bool(name, dflt)                                                                       \
    bool cConfig::name() const { return GetValue(#name, Variant(bool(dflt))).ToBool(); }                     \
    void cConfig::name(bool value) { SetValue(#name, Variant(value)); }
#define PV_CFG_DEFINE_Text(name, dflt)                                                                       \
    std::string cConfig::name() const { return GetValue(#name, Variant(std::string(dflt))).ToString(); }     \
    void cConfig::name(const std::string& value) { SetValue(#name, Variant(value)); }
// Upper case is applied on the way in only: setting "png" stores "PNG", while a text that came
// with the loaded JSON is returned as it stands.
#define PV_CFG_DEFINE_Upper(name, dflt)                                                                      \
    std::string cConfig::name() const { return GetValue(#name, Variant(std::string(dflt))).ToString(); }     \
    void cConfig::name(const std::string& value) { SetValue(#name, Variant(UCase(value))); }
// Never looks in the map, so a key of this name in the stored JSON has no effect.
#define PV_CFG_DEFINE_Constant(name, dflt)                                                                   \
    std::string cConfig::name() const { return dflt; }
// The default is an expression evaluated inside the getter on each call, so it may use members
// such as env_. The folder is therefore chosen at reading time and is not stored.
#define PV_CFG_DEFINE_Folder(name, dflt)                                                                     \
    std::string cConfig::name() const {                                                                      \
        return NewIconsFolderOr(GetValue(#name, Variant(std::string(dflt))).ToString(), dflt);               \
    }                                                                                                        \
    void cConfig::name(const std::string& value) { SetValue(#name, Variant(value)); }
// The limits apply on reading only: a stored 5 reads as 4 and a stored 0.5 as 1, while the map
// keeps the number that was set.
#define PV_CFG_DEFINE_Zoom(name, dflt)                                                                       \
    double cConfig::name() const { return std::clamp(GetValue(#name, Variant(double(dflt))).ToDouble(), 1.0, 4.0); } \
    void cConfig::name(double value) { SetValue(#name, Variant(value)); }
#define PV_CFG_DEFINE(kind, name, dflt) PV_CFG_DEFINE_##kind(name, dflt)
PV_CONFIG_SETTINGS(PV_CFG_DEFINE)

std::string cConfig::NewIconsFolderOr(const std::string& value, const std::string& dflt) {
    // A stored folder equal to the default is treated like an absent one. The default must end in
    // a separator, because the subfolder name is appended directly: "/app/" gives
    // "/app/NewIconsDatabase/".
    if (value != dflt) return value;
    const std::string sub = dflt + "NewIconsDatabase/";
    return FileSystem::FolderExists(sub) ? sub : dflt;
}

// The height is asked for on every call. A height of 900 gives 1.25 and 899 gives 1; without a
// callback it counts as 0 and gives 1.
double cConfig::DisplayZoom() const {
    const int height = env_.PrimaryDisplayHeight ? env_.PrimaryDisplayHeight() : 0;
    return height >= 900 ? 1.25 : 1.0;
}

// ---- access by name ----

namespace {
using Self = cConfig;
// One entry of the table used for access by name. An empty let marks a read-only member, which
// Invoke and MemberKinds test for.
struct Member {
    std::string name;
    char kind; // 'i' integer, 'b' Boolean, 't' text, 'd' double, 'c' constant text
    std::function<Variant(const Self&)> get;
    std::function<void(Self&, const Variant&)> let;
};

// The parameter types of this helper and the ones below pick the right overload: &Self::name
// stands for both getter and setter, and each parameter accepts just one of them.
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

// Built on the first call and unchanged afterwards, so the pointers FindMember hands out stay
// valid.
const std::vector<Member>& Members() {
    static const std::vector<Member> members = [] {
        std::vector<Member> m;
#define PV_CFG_MEMBER_Int(name) Int(m, #name, &Self::name, &Self::name);
#define PV_CFG_MEMBER_Bool(name) Bool(m, #name, &Self::name, &Self::name);
// Upper and Folder share the text helper because their signatures are the same; their special
// handling sits in the getters and setters it calls.
#define PV_CFG_MEMBER_Text(name) Text(m, #name, &Self::name, &Self::name);
#define PV_CFG_MEMBER_Upper(name) Text(m, #name, &Self::name, &Self::name);
#define PV_CFG_MEMBER_Folder(name) Text(m, #name, &Self::name, &Self::name);
#define PV_CFG_MEMBER_Zoom(name) Double(m, #name, &Self::name, &Self::name);
#define PV_CFG_MEMBER_Constant(name) Const(m, #name, &Self::name);
#define PV_CFG_MEMBER(kind, name, dflt) PV_CFG_MEMBER_##kind(name)
        PV_CONFIG_SETTINGS(PV_CFG_MEMBER)
        m.push_back({"Settings", 't', [](const Self& c) { return Variant(c.Settings()); },
                     [](Self& c, const Variant& v) { c.Settings(v.ToString()); }});
        return m;
    }();
    return members;
}

// Ignores case, unlike the map lookup by key. The getter or setter found carries the exact key, so
// a name in another case still reaches the right value.
const Member* FindMember(std::string_view name) {
    for (const auto& m : Members())
        if (EqualsNoCase(m.name, name)) return &m;
    return nullptr;
}

// Being noreturn, it lets Flag use the member pointer right after the check.
[[noreturn]] void NoMember(std::string_view name) {
    Raise(vberr::NotSupported, "cConfig has no setting " + std::string(name));
}
} // namespace

// A name that exists but is not Boolean, such as "HistoryMax", is refused just like an unknown
// one.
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

// Tries the two methods first, then the settings, and leaves everything else to the base class. A
// property get without arguments also runs Save or ResetMessages, since a script may name a method
// without parentheses.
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
        // The new value is the last argument. A let on a constant, or one without arguments, falls
        // through to the base class.
        if (kind == CallKind::PropertyLet && m->let && !args.empty()) {
            m->let(*this, args.back());
            return Variant();
        }
    }
    return DispatchObject::Invoke(name, kind, args);
}

// Combines the kinds as bits: a normal setting answers get and let, a constant get only, an
// unknown name 0.
int cConfig::MemberKinds(std::string_view name) const {
    if (EqualsNoCase(name, "Save") || EqualsNoCase(name, "ResetMessages")) return int(CallKind::Method);
    const Member* m = FindMember(name);
    if (!m) return 0;
    return int(CallKind::PropertyGet) | (m->let ? int(CallKind::PropertyLet) : 0);
}

} // namespace pv
