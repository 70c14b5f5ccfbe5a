#pragma once
// Drawings and icon database files for the import tests.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/db/SqliteConnection.h"
#include "select/DrawingWorkers.h"

namespace importtest {

// A limit that ends no run of these tests: a run that hangs fails by it rather than by the test's time.
inline constexpr std::chrono::minutes kNoDeadline{5};

// The workers' limits but a start that no start reaches, however starved the machine, for the tests that
// are not about starts.
inline pv::DrawingWorkers::Limits Unhurried() {
    pv::DrawingWorkers::Limits limits;
    limits.start = kNoDeadline;
    return limits;
}

// The icon database password of the shipped settings.
inline constexpr const char* kPassword = "Tw7kRb4mWq9sLe2hXv";

inline std::string Svg(const std::string& body) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 256 256\">" + body + "</svg>";
}
// A star drawn over most of the square, in orange.
inline const std::string kStar = Svg("<path d=\"M128 16 L160 96 L244 96 L176 148 L200 232 L128 184 L56 232 L80 148 "
                                     "L12 96 L96 96 Z\" fill=\"#ff8000\"/>");

// An icon database file with the tables of `library`: styles 7 "bold" and 8 "Kid's", themes 5 "Animals"
// and 6 "People"; images "Cat" (Kid's, Animals, a favourite with zoom, offsets and search words), "Dog"
// (bold, People), and "Lost", whose theme row is missing.
inline void WriteIconFile(pv::SqliteConnection& library, const std::string& path, const std::string& password,
                          bool withImages = true) {
    using pv::Variant;
    pv::SqliteConnection file;
    ASSERT_TRUE(file.CreateNewDB(path, password)) << file.LastError();
    for (const char* table : {"Images", "Styles", "Themes"}) ASSERT_TRUE(file.ExecuteSql(library.TableDefinition(table)));
    file.ExecuteSql("Insert Into Styles (ID, Name) Values (7, 'bold'), (8, 'Kid''s')");
    file.ExecuteSql("Insert Into Themes (ID, Name) Values (5, 'Animals'), (6, 'People')");
    if (!withImages) return;
    const Variant svg(pv::Bytes(kStar.begin(), kStar.end()));
    file.ExecuteSql("Insert Into Images (ID, Name, SVG, Styles_ID, Themes_ID, Overlay, Zoom, OffsetX, OffsetY, Synonyms) "
                    "Values (40, 'Cat', ?, 8, 5, -1, 80, 5, -5, 'kitten,pet')",
                    {svg});
    file.ExecuteSql("Insert Into Images (ID, Name, SVG, Styles_ID, Themes_ID) Values (41, 'Dog', ?, 7, 6)", {svg});
    file.ExecuteSql("Insert Into Images (ID, Name, SVG, Styles_ID, Themes_ID) Values (42, 'Lost', ?, 8, 99)", {svg});
}

} // namespace importtest
