#pragma once
// The schema scripts of the two databases (data/schema/*.sql, compiled in) and the makers of new files.
#include <string>
#include <string_view>

namespace pv {
class SqliteConnection;
}

namespace pv::schema {

// The text of data/schema/Pellavine.sql (main database) and data/schema/Resources.sql.
std::string_view MainScript();
std::string_view ResourcesScript();

// Runs a script on an open connection in one transaction: on failure nothing stays and VbError is raised.
void RunScript(SqliteConnection& cnn, std::string_view script);

// Creates a new database file from the script (refused when the file exists) and leaves the connection
// open on it. Password empty: a plain file.
void CreateMainDatabase(SqliteConnection& cnn, const std::string& path, const std::string& password = "");
void CreateResourcesDatabase(SqliteConnection& cnn, const std::string& path,
                             const std::string& password = "");

} // namespace pv::schema
