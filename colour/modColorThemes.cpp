/*
 * Runs each change of a theme inside a savepoint that is committed as the last step, so an early
 * return leaves the stored data as it was. WriteTheme saves the theme row first, because a new row
 * has its ID only afterwards and the colours are stored under that ID.
 */
#include "colour/modColorThemes.h"

#include "platform/core/VbError.h"
#include "platform/core/VbText.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/SqliteSavepoint.h"
#include "platform/db/cRecordset.h"

namespace pv::modColorThemes {

bool IsBuiltInName(std::string_view name) {
    // Both sides are put in upper case, so " web " matches "Web".
    const std::string n = UCase(Trim(name));
    return n == UCase(WebTheme) || n == UCase(OfficeTheme);
}

bool DeleteTheme(SqliteConnection& cnn, int32_t themeID) {
    const std::string id = std::to_string(themeID);
    SqliteSavepoint write(cnn, "pv_theme_delete");
    if (!cnn.ExecuteSql("Delete from ColorPalette where ColorThemes_ID = " + id)) return false;
    if (!cnn.ExecuteSql("Delete from ColorThemes where ID = " + id)) return false;
    write.Commit();
    return true;
}

bool WriteTheme(SqliteConnection& cnn, cRecordset& themeRow, const std::string& name,
                std::span<const int32_t> colors) {
    SqliteSavepoint write(cnn, "pv_theme_write");
    try {
        themeRow.Fields("Name").Value(Variant(name));
        themeRow.SaveChanges();
        const int64_t id = themeRow.Fields("ID").Value().ToLong();
        if (id <= 0) return false;
        if (!cnn.ExecuteSql("Delete From ColorPalette Where ColorThemes_ID=" + std::to_string(id))) return false;
        // The condition matches no row; the query supplies just the columns to which new rows are
        // added.
        auto rows = cnn.Query("Select * From ColorPalette Where 1=0");
        for (int32_t color : colors) {
            rows->AddNew();
            rows->Fields("ColorThemes_ID").Value(Variant(int64_t(id)));
            rows->Fields("ColorType").Value(Variant("C"));
            rows->Fields("Color").Value(Variant(color));
            rows->SaveChanges();
            // Without an ID the row was not stored, and the colours added before it are given up
            // too.
            if (rows->Fields("ID").Value().ToLong() == 0) return false;
        }
    } catch (const VbError&) {
        return false; // a refused write: the savepoint takes back what was written
    }
    write.Commit();
    return true;
}

} // namespace pv::modColorThemes
