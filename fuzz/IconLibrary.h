#pragma once
// What the fuzz targets of the icon database merge share: a small library to merge into, and the program's
// drawing worker (one serves every input).
#include <string>

#include "data/SchemaScripts.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/cRecordset.h"
#include "select/DrawingWorkers.h"

namespace pvfuzz {

// A new library at the path with styles "Bold" (1), "Pellavine" (2), "Design Elements" (3), themes "People" (19),
// "Arrows" (20) and the icon "Heart" (1); false when it cannot be made.
inline bool MakeIconLibrary(pv::SqliteConnection& library, const std::string& path) {
    pv::schema::CreateMainDatabase(library, path);
    return library.ExecuteSql(
        "Insert Into Styles (ID, Name) Values (1, 'Bold'), (2, 'Pellavine'), (3, 'Design Elements');"
        "Insert Into Themes (ID, Name) Values (19, 'People'), (20, 'Arrows');"
        "Insert Into Images (ID, Name, SVG, Styles_ID, Themes_ID) Values (1, 'Heart', x'3c7376672f3e', 1, 19)");
}

// Brings the library back to those rows (IDs are not AUTOINCREMENT: the next rows get the IDs a new library
// gives).
inline bool ResetIconLibrary(pv::SqliteConnection& library) {
    return library.ExecuteSql("Delete From Images Where ID <> 1; Delete From Styles Where ID > 3; "
                              "Delete From Themes Where ID Not In (19, 20)");
}

inline pv::DrawingWorkers& DrawingWorker() {
    static auto* workers = new pv::DrawingWorkers(PV_DRAWING_WORKER, 1, {});
    return *workers;
}

inline int Count(pv::SqliteConnection& cnn, const char* sql) { return cnn.Query(sql)->ValueMatrix(0, 0).ToInt(); }

} // namespace pvfuzz
