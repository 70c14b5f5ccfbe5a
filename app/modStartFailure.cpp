/*
 * Turns a failed start into a StartFailure made of the file at fault, the cause and a remedy. The
 * failure functions take the error their caller holds, and some also look at the disk or the main
 * connection to choose the cause. Their sentences come from StartText, which asks the resource
 * database first and falls back to the English tables here, so a failure can be told even when
 * that database is the one that failed. A refused read or write of the main database gets a remedy
 * that warns against copying a backup over it, while its other failures lead to a backup.
 */
#include "app/modStartFailure.h"

#include <algorithm>
#include <cstdlib>
#include <span>
#include <utility>

#include "app/modBackup.h"
#include "app/modGlobals.h"
#include "data/cConfig.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/cRecordset.h"
#include "platform/io/FileSystem.h"
#include "platform/io/IniFile.h"

namespace pv {

namespace {

// The program's own texts where Resources.db cannot give them (the same as its English ones).
const std::pair<std::string_view, std::string_view> kEnglish[] = {
    {"DatabaseDamaged", "Damaged database"},
    {"DatabaseDamagedKept", "Until then the program writes nothing more into the file: changes are not saved, and "
                            "steps that need the database are not carried out."},
    {"DatabaseDamagedStep", "This step could not use the database: nothing was written into the file, and what needed "
                            "the database was not carried out."},
    {"DatabaseUnreadable", "Database not readable"},
    {"DatabaseUnreadableStep", "This step could not use the database: what needed it was not carried out."},
    {"DatabaseUnreadableUnchecked",
     "The file could not be checked for damage, as the check could not read it: check the drive it is on (a "
     "disk, a network or removable drive) and try again once it reads. Do not copy a backup over the file "
     "for this: it would lose what was saved since."},
    {"DatabaseUnwritable", "Database not writable"},
    {"DatabaseUnwritableFull", "The drive the file is on has no room left (or your quota on it is used up): make room "
                               "there and try again. Do not copy a backup over the file for this: it would lose what "
                               "was saved since."},
    {"DatabaseUnwritableReadOnly", "The file or its folder may not be written (or the drive is read-only): give "
                                   "yourself the right to write both, or move the program folder where you may write, "
                                   "and try again. Do not copy a backup over the file for this: it would lose what was "
                                   "saved since."},
    {"DatabaseUnwritableStep", "This step could not use the database: what needed it was not carried out, "
                               "and nothing of it was stored; the file keeps what was stored before."},
    {"StartCauseDamaged", "The file is damaged:"},
    {"StartCauseKeyMissing", "The key of the start-up script (section [Script]) is missing or empty in it."},
    {"StartCauseMissing", "The file is missing."},
    {"StartCauseNoLibrary", "The file holds no icon library: it is empty or is not the program's database."},
    {"StartCauseNotOpen", "The file does not open:"},
    {"StartCauseOtherPassword", "The file does not open as the program's database: it is damaged, or it comes from "
                                "another installation with another password."},
    {"StartCauseScript", "The start-up script does not run:"},
    {"StartCauseScriptKey", "The start-up script does not open with the key in Dat/Pellavine.ini, or one of the two "
                            "files is damaged:"},
    {"StartCauseUnreadable", "The file could not be read:"},
    {"StartCauseUnwritable", "The file could not be written:"},
    {"StartFileKept", "Nothing was changed in the file."},
    {"StartNewestBackup", "The newest backup is"},
    {"StartRemedyResources", "It comes with the program: install the program again, or copy Database/Resources.db "
                             "from an installation of the same version."},
    {"StartRemedyScript", "Dat/Pellavine.dat and Dat/Pellavine.ini come with the program and belong together: "
                          "install the program again, or copy both from an installation of the same version."},
};
// Their tool tips: what to do.
const std::pair<std::string_view, std::string_view> kEnglishTips[] = {
    {"DatabaseDamaged", "Close the program and copy a backup over the file: the folder Backup beside the program "
                        "holds the backups, named Pellavine_ and the date and time; without one, copy "
                        "Database/Pellavine.db from a new installation."},
    {"DatabaseUnreadable", "No damage was found in the file: check the drive it is on (a disk, a network or removable "
                           "drive) and try again once it reads. Do not copy a backup over the file for this: it "
                           "would lose what was saved since."},
    {"DatabaseUnwritable", "Check the drive the file is on (a disk, a network or removable drive) and try again once "
                           "it can be written to. Do not copy a backup over the file for this: it would lose what "
                           "was saved since."},
};
// SQLite's text of a read the system refused.
constexpr std::string_view kReadRefused = "disk I/O error";

// An unknown key comes back as itself, so a message still shows something to search for. A missing
// tip comes back empty: "StartFileKept" has a text but no tip, so asking for its tip gives "".
std::string Fallback(std::string_view key, bool tip) {
    using Texts = std::span<const std::pair<std::string_view, std::string_view>>;
    // Both tables are viewed as spans because arrays of different lengths could not share one
    // conditional expression.
    for (const auto& [k, text] : tip ? Texts(kEnglishTips) : Texts(kEnglish))
        if (k == key) return std::string(text);
    return tip ? std::string() : std::string(key);
}

// German (1) where the system's locale is German, else English (2).
int LocaleLanguage() {
    // The first variable that is set and not empty decides, and later ones are not looked at:
    // LC_ALL=en_US with LANG=de_DE gives 2. This is the usual precedence of the locale variables.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* value = std::getenv(name); value && *value) return std::string_view(value).starts_with("de") ? 1 : 2;
    return 2;
}

// The cause and its detail: the detail's first line (a script's error may run over hundreds).
std::string Joined(std::string_view text, const std::string& detail) {
    const size_t end = detail.find('\n');
    // The bytes are a UTF-8 ellipsis, added only when something was cut: "bad token\nat Init"
    // becomes "bad token …", while "bad token" stays as it is.
    return std::string(text) + " " + (end == std::string::npos ? detail : detail.substr(0, end) + " \xE2\x80\xA6");
}

// For a file that is there but could not be used. The failures of a missing file pass their remedy
// without this sentence, as there is nothing that could have been kept.
std::string FileKept(const std::string& remedy) { return StartText("StartFileKept") + " " + remedy; }

} // namespace

// A failure without a file still gives its line breaks, so test empty() before showing the result.
std::string StartFailure::Describe() const { return file + "\n" + cause + "\n\n" + remedy; }

std::string StartText(std::string_view key, bool tip) {
    // A query on a damaged resource database may throw. Swallowing that here lets the failure
    // functions build their report from the very database they report on.
    try {
        if (auto& res = ResourcesCnn(); res && res->IsOpen()) {
            // The settings may not be loaded yet when a start fails, so the language then comes
            // from the environment.
            const int language = GConfig() ? GConfig()->Language_ID() : LocaleLanguage();
            auto rs = res->Query("Select Text, Tooltip From Texts Where Language_ID = ? And Name = ?",
                                 {Variant(language), Variant(std::string(key))});
            if (rs->RecordCount() > 0) {
                // The columns follow the Select: 0 is Text, 1 is Tooltip.
                const Variant value = rs->ValueMatrix(0, tip ? 1 : 0);
                // A null or empty entry counts as missing and falls through to the English text,
                // so an untranslated row does not blank out part of the message.
                if (!value.IsNull() && !value.ToString().empty()) return value.ToString();
            }
        }
    } catch (const std::exception&) { // a resource database that does not answer: the program's own text
    }
    return Fallback(key, tip);
}

std::string MainDatabaseRemedy() {
    // The tip holds the advice; the text under the same key is just the heading "Damaged
    // database".
    std::string remedy = StartText("DatabaseDamaged", true), newest;
    const std::string folder = AppPath() + "/Backup";
    if (FileSystem::FolderExists(folder)) {
        const DirectoryListing list = FileSystem::ListFiles(folder, "Pellavine_*.db");
        // The pattern alone would also take other files that begin and end alike, so each name is
        // checked as well. All paths share the folder, so comparing them compares the names.
        for (size_t i = 0; i < list.Count(); ++i)
            if (IsBackupFileName(list.Item(i).Name)) newest = std::max(newest, list.FullPath(i)); // stamps sort by time
    }
    // Without a backup the general advice stands alone; it already names the database of a new
    // installation as the way out.
    if (!newest.empty()) remedy += " " + StartText("StartNewestBackup") + " " + newest + ".";
    return remedy;
}

StartFailure ResourcesFailure(const std::string& why, bool damaged) {
    const std::string file = AppPath() + "/Database/Resources.db";
    const std::string remedy = StartText("StartRemedyResources");
    // Tested before the connection's error is used, since a missing file does not open either and
    // its own cause says more.
    if (!FileSystem::FileExists(file)) return {file, StartText("StartCauseMissing"), remedy};
    return {file, Joined(StartText(damaged ? "StartCauseDamaged" : "StartCauseNotOpen"), why), FileKept(remedy)};
}

// Narrows the fault down in the order the parts depend on each other: settings file, its keys,
// script file, then the main database, and last the script itself. The first one that fails is
// reported.
StartFailure ScriptFailure(const std::string& error, bool loaded, bool raised) {
    const std::string ini = AppPath() + "/Dat/Pellavine.ini", dat = AppPath() + "/Dat/Pellavine.dat";
    const std::string remedy = StartText("StartRemedyScript");
    // Here the script never got as far as Init, so the main database is not looked at.
    if (raised || !loaded) {
        if (!FileSystem::FileExists(ini)) return {ini, StartText("StartCauseMissing"), remedy};
        // The default is "", so a missing key and an empty one look the same; one such key is
        // enough to blame the settings file.
        for (const char* key : {"SealedKey1", "SealedKey2", "KeyLiteral", "KeyPart"})
            if (ReadIniString(ini, "Script", key, "", 64).empty()) return {ini, StartText("StartCauseKeyMissing"), remedy};
        if (!FileSystem::FileExists(dat)) return {dat, StartText("StartCauseMissing"), remedy};
        // Both files are there and the keys are filled in, so which of the two is wrong cannot be
        // told. The script file is named, and the cause mentions both.
        return {dat, Joined(StartText("StartCauseScriptKey"), error), remedy};
    }
    // Init ran and failed: at the main database when that did not open, else in the script itself.
    const auto& cnn = Cnn();
    // An empty FileTried means that no file was tried, so the database is not to blame and the
    // script is reported below. The same holds when the connection is open.
    if (cnn && !cnn->IsOpen() && !cnn->FileTried().empty()) {
        const std::string& file = cnn->FileTried();
        const std::string& why = cnn->LastError();
        if (!FileSystem::FileExists(file)) return {file, StartText("StartCauseMissing"), MainDatabaseRemedy()};
        // The system refused to read it, or to write it (what a refused write left in its journal is undone
        // as it opens): no damage is known, and a backup copied over it would lose work.
        if (const WriteRefusal refused = cnn->OpenWriteRefused(); refused != WriteRefusal::None)
            return UnwritableLibraryFailure(file, why, refused);
        // An exact comparison with SQLite's text. It comes after the write refusal, so a refused
        // write is told as such even if its text is the same.
        if (why == kReadRefused) return UnreadableLibraryFailure(file, why);
        // SQLite gives this text when the file's header does not make sense, which a wrong
        // password also causes. The cause covers both, so the raw text is left out.
        const std::string cause = why == "file is not a database" ? StartText("StartCauseOtherPassword")
                                                                  : Joined(StartText("StartCauseNotOpen"), why);
        return {file, cause, FileKept(MainDatabaseRemedy())};
    }
    return {dat, Joined(StartText("StartCauseScript"), error), remedy};
}

StartFailure NoLibraryFailure(const std::string& file, const std::string& error) {
    // The error is put in brackets whole, not cut to its first line as Joined would do.
    return {file, StartText("StartCauseNoLibrary") + " (" + error + ")", FileKept(MainDatabaseRemedy())};
}

StartFailure DamagedLibraryFailure(const std::string& file, const std::string& found) {
    // What the check found may run over several lines; the first one is shown, with an ellipsis
    // for the rest.
    return {file, Joined(StartText("StartCauseDamaged"), found), FileKept(MainDatabaseRemedy())};
}

StartFailure UnwritableLibraryFailure(const std::string& file, const std::string& why, WriteRefusal refused) {
    return {file, Joined(StartText("StartCauseUnwritable"), why), FileKept(UnwritableRemedy(refused))};
}

// Room and Right have texts of their own that say what to do. Any other value, None included, gets
// the general advice, which is stored as the tip of "DatabaseUnwritable" because its text is just
// a heading.
std::string UnwritableRemedy(WriteRefusal refused) {
    switch (refused) {
    case WriteRefusal::Room: return StartText("DatabaseUnwritableFull");
    case WriteRefusal::Right: return StartText("DatabaseUnwritableReadOnly");
    default: return StartText("DatabaseUnwritable", true);
    }
}

StartFailure UnreadableLibraryFailure(const std::string& file, const std::string& why) {
    // Its pages were not read (it did not open, or the check could not read them): no damage is known either.
    return {file, Joined(StartText("StartCauseUnreadable"), why),
            FileKept(StartText("DatabaseUnreadableUnchecked"))};
}

} // namespace pv
