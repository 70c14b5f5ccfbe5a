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

#define PV_CFG_INT(name)                                                                                     \
    int32_t name() const;                                                                                    \
    void name(int32_t value);
#define PV_CFG_BOOL(name)                                                                                    \
    bool name() const;                                                                                       \
    void name(bool value);
#define PV_CFG_TEXT(name)                                                                                    \
    std::string name() const;                                                                                \
    void name(const std::string& value);
    PV_CFG_INT(Language_ID)
    PV_CFG_INT(HistoryMax)
    PV_CFG_INT(CanvasColor)
    PV_CFG_BOOL(ShowAppBG)
    PV_CFG_BOOL(CreateFolderFormat)
    PV_CFG_BOOL(CreateFolderSize)
    PV_CFG_BOOL(ColorsinPerc)
    PV_CFG_BOOL(ShowExportNameOptions)
    PV_CFG_BOOL(ShowMiniPreview)
    PV_CFG_BOOL(ShowRuler)
    PV_CFG_BOOL(ShowIconBG)
    PV_CFG_BOOL(MsgSaveDesign)
    PV_CFG_BOOL(MsgDelOverlay)
    PV_CFG_BOOL(MsgDelTemplate)
    PV_CFG_BOOL(MsgDelAllLayer)
    PV_CFG_BOOL(MsgDelLayer)
    PV_CFG_BOOL(MsgDelBaseIcons)
    PV_CFG_BOOL(MsgDelClip)
    PV_CFG_BOOL(MsgDelColorThemes)
    PV_CFG_BOOL(MsgDelIcons)
    PV_CFG_BOOL(MsgDelStyle)
    PV_CFG_BOOL(MsgDelTheme)
    PV_CFG_BOOL(MsgDeleteColorPreset)
    PV_CFG_TEXT(ExportPath)
    PV_CFG_TEXT(ImgFormat) // the setter stores upper case
    std::string IcoSizesAll() const;
    std::string IcoSizesWin10() const;
    PV_CFG_TEXT(IcoSizes)
    PV_CFG_TEXT(ImgSizePresets)
    PV_CFG_TEXT(ImgSize)
    PV_CFG_BOOL(SizeExt)
    PV_CFG_BOOL(AdjustSize)
    PV_CFG_BOOL(RenameDuplicates)
    PV_CFG_BOOL(RemoveBlank)
    PV_CFG_TEXT(Prefix)
    PV_CFG_TEXT(Delimiter)
    PV_CFG_INT(BGColorJPG)
    PV_CFG_INT(BGColorPreview)
    PV_CFG_INT(BGColorBMP)
    PV_CFG_INT(JPGQuality)
    PV_CFG_TEXT(ImportPath)        // default: the program folder
    PV_CFG_TEXT(TemplatePath)      // default: the program folder and "/"
    PV_CFG_TEXT(ImportIconsDBPath) // default: the program folder and "/", or its NewIconsDatabase folder
    PV_CFG_INT(LastStyleID)
    PV_CFG_INT(LastThemeID)
    PV_CFG_TEXT(ClipIconSettings)
    PV_CFG_TEXT(ClipSettings)
    PV_CFG_TEXT(TextSettings)
    PV_CFG_TEXT(LSSettings)
    PV_CFG_TEXT(WSSettings)
    PV_CFG_TEXT(GradSettings)
    PV_CFG_TEXT(ReflectSettings)
    PV_CFG_TEXT(LineSettings)
    PV_CFG_TEXT(BlurSettings)
    PV_CFG_TEXT(GlowSettings)
    // Default 1.25 on a primary display at least 900 pixels high, else 1; read clamped to 1..4.
    double UserZoom() const;
    void UserZoom(double value);
    // Password of icon database files. No default in code: the shipped settings row carries it.
    PV_CFG_TEXT(IconDatabasePassword)
#undef PV_CFG_INT
#undef PV_CFG_BOOL
#undef PV_CFG_TEXT

  private:
    Variant GetValue(std::string_view key, Variant dflt) const;
    void SetValue(std::string_view key, Variant value);

    std::shared_ptr<SqliteConnection> cnn_;
    Environment env_;
    std::shared_ptr<cRecordset> rs_;
    std::shared_ptr<KeyedCollection> map_;
};

} // namespace pv
