#pragma once
// The settings object: one JSON map kept in the single row of table Config. Getters answer a fixed
// default while their key is absent and never add keys; setters change the map only, and every change
// is followed by Save, which writes the whole map back.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/DispatchObject.h"

namespace pv {

class cRecordset;
class KeyedCollection;
class SqliteConnection;

// Every setting once: kind, name (also its key in the JSON map and its name for the script), default.
// Getters answer the default while the key is absent and never add it. Kinds: Int, Bool, Text as they
// say; Upper a text stored in upper case; Constant a fixed text, read only; Folder a folder whose
// default gives way to the program's NewIconsDatabase folder when that exists; Zoom a factor read
// clamped to 1..4. Defaults may use the program folder (env_.AppPath) and the display (DisplayZoom:
// 1.25 on a primary display at least 900 pixels high, else 1).
#define PV_CONFIG_SETTINGS(X)                                   \
    X(Int, Language_ID, 2)                                      \
    X(Int, HistoryMax, 50)                                      \
    X(Int, CanvasColor, -1)                                     \
    X(Bool, ShowAppBG, true)                                    \
    X(Bool, CreateFolderFormat, false)                          \
    X(Bool, CreateFolderSize, false)                            \
    X(Bool, ColorsinPerc, false)                                \
    X(Bool, ShowExportNameOptions, true)                        \
    X(Bool, ShowMiniPreview, true)                              \
    X(Bool, ShowRuler, true)                                    \
    X(Bool, ShowIconBG, false)                                  \
    X(Bool, MsgSaveDesign, true)                                \
    X(Bool, MsgDelOverlay, true)                                \
    X(Bool, MsgDelTemplate, true)                               \
    X(Bool, MsgDelAllLayer, true)                               \
    X(Bool, MsgDelLayer, true)                                  \
    X(Bool, MsgDelBaseIcons, true)                              \
    X(Bool, MsgDelClip, true)                                   \
    X(Bool, MsgDelColorThemes, true)                            \
    X(Bool, MsgDelIcons, true)                                  \
    X(Bool, MsgDelStyle, true)                                  \
    X(Bool, MsgDelTheme, true)                                  \
    X(Bool, MsgDeleteColorPreset, true)                         \
    X(Text, ExportPath, "")                                     \
    X(Upper, ImgFormat, "PNG")                                  \
    X(Constant, IcoSizesAll, "16,20,24,32,40,48,64,96,128,256") \
    X(Constant, IcoSizesWin10, "16,20,24,32,40,48,64,256")      \
    X(Text, IcoSizes, "16,20,24,32,40,48,64,256")               \
    X(Text, ImgSizePresets,                                     \
      "12x12,16x16,18x18,20x20,22x22,24x24,32x32,48x48,57x57,64x64,96x96,120x120,128x128,256x256,512x512,1024x1024") \
    X(Text, ImgSize, "32x32")                                   \
    X(Bool, SizeExt, true)                                      \
    X(Bool, AdjustSize, false)                                  \
    X(Bool, RenameDuplicates, false)                            \
    X(Bool, RemoveBlank, false)                                 \
    X(Text, Prefix, "")                                         \
    X(Text, Delimiter, "_")                                     \
    X(Int, BGColorJPG, 16777215)                                \
    X(Int, BGColorPreview, -1)                                  \
    X(Int, BGColorBMP, 12632256)                                \
    X(Int, JPGQuality, 90)                                      \
    X(Text, ImportPath, env_.AppPath)                           \
    X(Text, TemplatePath, env_.AppPath + "/")                   \
    X(Folder, ImportIconsDBPath, env_.AppPath + "/")            \
    X(Int, LastStyleID, 1)                                      \
    X(Int, LastThemeID, 19)                                     \
    X(Text, ClipIconSettings, "")                               \
    X(Text, ClipSettings, "")                                   \
    X(Text, TextSettings, "")                                   \
    X(Text, LSSettings, "")                                     \
    X(Text, WSSettings, "")                                     \
    X(Text, GradSettings, "")                                   \
    X(Text, ReflectSettings, "")                                \
    X(Text, LineSettings, "")                                   \
    X(Text, BlurSettings, "")                                   \
    X(Text, GlowSettings, "")                                   \
    X(Zoom, UserZoom, DisplayZoom())                            \
    /* Password of icon database files: no default in code, the shipped settings row carries it. */ \
    X(Text, IconDatabasePassword, "")

class cConfig : public DispatchObject {
  public:
    struct Environment {
        std::string AppPath;                       // the program folder, no trailing separator
        std::function<int()> PrimaryDisplayHeight; // pixels; empty counts as 0
    };

    // Reads "Select * From Config" on the connection (a failing query raises).
    cConfig(std::shared_ptr<SqliteConnection> cnn, Environment env);
    ~cConfig() override;
    std::string TypeName() const override { return "cConfig"; }
    // Every property by name (get and let), Save and ResetMessages; unknown names raise 438.
    Variant Invoke(std::string_view name, CallKind kind, std::span<Variant> args) override;
    int MemberKinds(std::string_view name) const override;

    // Writes the whole map into the settings row (the row is created when the table has none).
    bool Save();
    void ResetMessages();
    std::string Settings() const;
    // Replaces the map; a text that is not a JSON object leaves an empty map.
    void Settings(std::string_view json);

    // The ask-again flags and every other Boolean setting by name; other names raise 438.
    bool Flag(std::string_view name) const;
    void Flag(std::string_view name, bool value);
    // The twelve ask-again flags in the order ResetMessages sets them.
    static const std::vector<std::string>& MessageFlagNames();

    // One getter and setter pair per row of PV_CONFIG_SETTINGS (a getter only for a Constant).
#define PV_CFG_GETSET(type, arg, name) \
    type name() const;                 \
    void name(arg value);
#define PV_CFG_DECLARE_Int(name) PV_CFG_GETSET(int32_t, int32_t, name)
#define PV_CFG_DECLARE_Bool(name) PV_CFG_GETSET(bool, bool, name)
#define PV_CFG_DECLARE_Text(name) PV_CFG_GETSET(std::string, const std::string&, name)
#define PV_CFG_DECLARE_Upper(name) PV_CFG_GETSET(std::string, const std::string&, name)
#define PV_CFG_DECLARE_Folder(name) PV_CFG_GETSET(std::string, const std::string&, name)
#define PV_CFG_DECLARE_Zoom(name) PV_CFG_GETSET(double, double, name)
#define PV_CFG_DECLARE_Constant(name) std::string name() const;
#define PV_CFG_DECLARE(kind, name, dflt) PV_CFG_DECLARE_##kind(name)
    PV_CONFIG_SETTINGS(PV_CFG_DECLARE)
#undef PV_CFG_DECLARE
#undef PV_CFG_DECLARE_Int
#undef PV_CFG_DECLARE_Bool
#undef PV_CFG_DECLARE_Text
#undef PV_CFG_DECLARE_Upper
#undef PV_CFG_DECLARE_Folder
#undef PV_CFG_DECLARE_Zoom
#undef PV_CFG_DECLARE_Constant
#undef PV_CFG_GETSET

  private:
    static std::string NewIconsFolderOr(const std::string& value, const std::string& dflt);
    double DisplayZoom() const;
    Variant GetValue(std::string_view key, Variant dflt) const;
    void SetValue(std::string_view key, Variant value);

    std::shared_ptr<SqliteConnection> cnn_;
    Environment env_;
    std::shared_ptr<cRecordset> rs_;
    std::shared_ptr<KeyedCollection> map_;
};

} // namespace pv
