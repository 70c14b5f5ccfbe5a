#pragma once
// The start-up migration of the main database to the current schema.
#include <string>
#include <string_view>

namespace pv {
class SqliteConnection;
}

namespace pv::modUpdateDB {

// The program's version: the schema version that UpdateDB writes.
inline constexpr std::string_view ProgramVersion = "1.1.19";

// Dotted versions compared part by part as numbers ("1.1.9" < "1.1.19"); a missing or non-numeric
// part counts as 0. Returns < 0, 0 or > 0.
int CompareVersions(std::string_view a, std::string_view b);

// Migrates DataCtx().Cnn: adds the columns that releases before this one lack and then writes the
// version. True when the database is current afterwards; failures go to DataCtx().SystemMessageBox
// ("Error UpdateDB: ...") or the one error report and give false.
bool UpdateDB();
bool UpdateDB(SqliteConnection& cnn);

} // namespace pv::modUpdateDB
