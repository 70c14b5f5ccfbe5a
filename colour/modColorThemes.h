#pragma once
// Writing and deleting colour themes: a theme row in ColorThemes and its colours in ColorPalette,
// always together or not at all.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace pv {
class SqliteConnection;
class cRecordset;
}

namespace pv::modColorThemes {

// The built-in themes: "Web" and "Office Themes", and the theme with ID 1 that the system relies on.
inline constexpr std::string_view WebTheme = "Web";
inline constexpr std::string_view OfficeTheme = "Office Themes";
inline constexpr int32_t SystemThemeID = 1;
// The order in which themes show their colours: by green, then red, then blue, each descending.
inline constexpr std::string_view ColorOrder =
    "Order By (Color / 256 & 255) Desc,(Color & 255) Desc, (Color / 65536 & 255) Desc";

// The name, without leading and trailing blanks and in any letter case, is a built-in theme's name.
bool IsBuiltInName(std::string_view name);

// Deletes the theme's colours (of every ColorType) and its row. False, with nothing deleted, when a
// statement fails.
bool DeleteTheme(SqliteConnection& cnn, int32_t themeID);

// Saves themeRow (a row of "Select * From ColorThemes", or a new row appended to it) with its Name set
// to name, then replaces all the theme's colours by "C" rows of the colours in order. False, with
// nothing written, when any write fails.
bool WriteTheme(SqliteConnection& cnn, cRecordset& themeRow, const std::string& name,
                std::span<const int32_t> colors);

} // namespace pv::modColorThemes
