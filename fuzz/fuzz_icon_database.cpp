// Icon database files from outside, merged into a fresh library the way the import does. A file that
// starts as plain SQLite is opened without a password: it stands for the decrypted pages of a file made
// with the shipped password, which anyone can recover. Anything else is opened as an encrypted file, with a
// raw key: the same decryption and page checks, without the key derivation that under the sanitizer takes
// most of a second per file. The drawings go to the program's drawing worker, as the merge sends them; one
// worker serves every input. A refusal is fine; what a merge leaves in the library must hold together.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "IconLibrary.h"
#include "ScratchFolder.h"
#include "platform/core/VbError.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/cRecordset.h"
#include "select/DrawingWorkers.h"
#include "select/modLibraryImport.h"

namespace li = pv::modLibraryImport;

namespace {

constexpr const char* kRawKey = "x'2DD29CA851E7B56E4697B0E1F08507293D761A05CE4D1B628663F411A8086D99'";

struct Files {
    std::string folder, input;
    std::shared_ptr<pv::SqliteConnection> library = pv::SqliteConnection::Create();
};

// The library stays open: after each input it is brought back to its rows, which spares reading its schema for
// every input.
Files& Setup() {
    static Files* files = [] {
        auto* made = new Files;
        made->folder = pvfuzz::ScratchFolder("fuzz_icon_database");
        made->input = made->folder + "/input.db";
        if (!pvfuzz::MakeIconLibrary(*made->library, made->folder + "/library.db")) __builtin_trap();
        return made;
    }();
    return *files;
}

using pvfuzz::Count;

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20) return 0;
    Files& files = Setup();
    {
        std::ofstream out(files.input, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    const bool plain = size >= 16 && std::memcmp(data, "SQLite format 3", 16) == 0;
    pv::SqliteConnection* main = files.library.get();
    li::MergeResult result;
    bool raised = false;
    try {
        result = li::MergeIconDatabase(*main, files.input, plain ? "" : kRawKey, pvfuzz::DrawingWorker());
    } catch (const pv::VbError&) {
        raised = true;
    }

    // The library is whole, its own rows are untouched, and every image is filed under rows it has.
    Check(!main->InTransaction());
    Check(main->Query("PRAGMA quick_check")->ValueMatrix(0, 0).ToString() == "ok");
    Check(Count(*main, "Select count(*) From Styles Where (ID, Name) In (Values (1, 'Bold'), (2, 'Pellavine'), "
                       "(3, 'Design Elements'))") == 3);
    Check(Count(*main, "Select count(*) From Themes Where (ID, Name) In (Values (19, 'People'), (20, 'Arrows'))") == 2);
    Check(Count(*main, "Select count(*) From Images Where ID = 1 And Name = 'Heart' And Styles_ID = 1 And "
                       "Themes_ID = 19") == 1);
    Check(Count(*main, "Select count(*) From Images Where Styles_ID Not In (Select ID From Styles) Or "
                       "Themes_ID Not In (Select ID From Themes)") == 0);
    const int added = Count(*main, "Select count(*) From Images") - 1;
    if (!raised && result.outcome == li::MergeResult::Outcome::Merged)
        Check(added == result.images && added > 0);
    else
        Check(added == 0 && result.images == 0);
    if (!result.classificationsAdded && !raised)
        Check(Count(*main, "Select count(*) From Styles") == 3 && Count(*main, "Select count(*) From Themes") == 2);
    Check(pvfuzz::ResetIconLibrary(*main));
    return 0;
}
