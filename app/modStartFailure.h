#pragma once
// What ends a start, told to the user: the file at fault, the cause and what to do, in the user's
// language; and the advice for a damaged main database, which the run tells too.
#include <string>
#include <string_view>

namespace pv {

enum class WriteRefusal;

struct StartFailure {
    std::string file, cause, remedy;
    bool empty() const { return file.empty(); }
    // The file, the cause and the remedy under each other.
    std::string Describe() const;
};

// A text of the start in the user's language: from Resources.db where it is open, in the language of
// the settings or, before they are read, of the system's locale; else the program's own English text.
// Tip: the key's tool tip instead of its text.
std::string StartText(std::string_view key, bool tip = false);

// What to do about a damaged or lost main database: a backup over it (the newest is named), else the
// file of a new installation.
std::string MainDatabaseRemedy();

// The failure of a start whose resource database does not open (why: its connection's error) or is
// damaged.
StartFailure ResourcesFailure(const std::string& why, bool damaged);
// The failure of the first script host: the script did not load (loaded false), its Init failed, or the
// host could not be made (raised: the error's text). Looks at the installation settings, the script
// file and the main database's connection to tell which file is at fault.
StartFailure ScriptFailure(const std::string& error, bool loaded, bool raised);
// The failure of a main database that opened but answers no query of its icons.
StartFailure NoLibraryFailure(const std::string& file, const std::string& error);
// The failure of a main database whose pages fail their check (found: what the check found).
StartFailure DamagedLibraryFailure(const std::string& file, const std::string& found);
// The failure of a main database the system could not read (why: SQLite's text, "disk I/O error"), whose
// pages could not be checked: the remedy is the drive, not a backup over it.
StartFailure UnreadableLibraryFailure(const std::string& file, const std::string& why);
// The failure of a main database the system would not write (why: SQLite's text), where it opens only once
// what a refused write left in its journal is undone, or where the user may not write it or its folder: the
// remedy is the drive, room on it or the right to write, never a backup over it.
StartFailure UnwritableLibraryFailure(const std::string& file, const std::string& why, WriteRefusal refused);
// What to do about a main database the system would not write, for that cause.
std::string UnwritableRemedy(WriteRefusal refused);

} // namespace pv
