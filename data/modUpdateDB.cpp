/*
 * Brings an older main database up to the columns the program uses, by trying each one rather than
 * by steps per version. UpdateDB reads the stored version and returns early when it is not older
 * than ProgramVersion. Otherwise it runs the probe of each step, and a missing-column error leads
 * to that step's ALTER TABLE. The version is written last, and only after a column was added, so a
 * run that stops halfway is repeated at the next call.
 */
#include "data/modUpdateDB.h"

#include <cctype>

#include "data/DataContext.h"
#include "platform/core/Trap.h"
#include "platform/core/VbError.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/cRecordset.h"

namespace pv::modUpdateDB {

namespace {
// The leading digits of a part; anything else counts as 0.
long long PartNumber(std::string_view part) {
    long long n = 0;
    size_t i = 0;
    while (i < part.size() && part[i] == ' ')
        ++i;
    for (; i < part.size() && std::isdigit(static_cast<unsigned char>(part[i])); ++i) {
        n = n * 10 + (part[i] - '0');
        // Stops once n passes 1000000000, so a long run of digits cannot overflow it.
        if (n > 1000000000LL) break;
    }
    return n;
}

std::string_view NextPart(std::string_view& text) {
    // Without a dot, substr takes the whole text and the rest becomes empty; an empty text gives
    // an empty part, which PartNumber reads as 0.
    size_t dot = text.find('.');
    std::string_view part = text.substr(0, dot);
    text = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
    return part;
}

struct Step {
    const char* probe;
    const char* alter;
};
// Where 1=0 selects no rows, so a probe tests only that the column can be named.
constexpr Step kSteps[] = {
    {"Select Opacity from Layer Where 1=0", "ALTER TABLE Layer ADD COLUMN Opacity Integer Default 100"},
    {"Select UseOpacity from Layer Where 1=0", "ALTER TABLE Layer ADD COLUMN UseOpacity Integer Default 0"},
    {"Select Opacity from ColorFilter Where 1=0",
     "ALTER TABLE ColorFilter ADD COLUMN Opacity Integer Default 100"},
    {"Select UseGlobalOpacity from ColorFilter Where 1=0",
     "ALTER TABLE ColorFilter ADD COLUMN UseGlobalOpacity Integer Default 0"},
    {"Select Layers from ColorFilter Where 1=0",
     "ALTER TABLE ColorFilter ADD COLUMN Layers Integer Default 0"},
};

void ShowBox(int32_t number, const std::string& description) {
    if (HasDataContext()) DataCtx().SystemMessageBox("Error UpdateDB: " + std::to_string(number) + " " + description);
}
} // namespace

int CompareVersions(std::string_view a, std::string_view b) {
    // Runs until both texts are used up, so 1.1 equals 1.1.0; for 1.1.9 and 1.1.19 the third
    // parts, 9 and 19, give -1.
    while (!a.empty() || !b.empty()) {
        long long x = PartNumber(NextPart(a));
        long long y = PartNumber(NextPart(b));
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

bool UpdateDB() {
    return UpdateDB(*DataCtx().Cnn);
}

bool UpdateDB(SqliteConnection& cnn) {
    // A file found damaged is left as it is; its damage is told by the program's watch.
    if (!cnn.Frozen().empty()) return false;
    std::string stored;
    const bool read = Trap("modUpdateDB:UpdateDB", [&] {
        auto rs = cnn.Query("Select top 1 * From User");
        rs->MoveFirst();
        stored = rs->Fields("Version").Value().ToString();
    });
    if (!read) return false;
    if (CompareVersions(stored, ProgramVersion) >= 0) return true;

    bool added = false;
    for (const Step& step : kSteps) {
        try {
            cnn.Query(step.probe);
            continue; // the column exists
        } catch (const VbError& e) {
            // Any other error says nothing about the column, so no ALTER is tried and the stored
            // version stays.
            if (e.Number() != vberr::MissingColumn) {
                ShowBox(e.Number(), e.Description());
                return false;
            }
        }
        if (!cnn.ExecuteSql(step.alter)) {
            ShowBox(dberr::Failed, cnn.LastError());
            return false;
        }
        added = true;
    }
    if (added) {
        // A failed version write is harmless: the next start probes again and finds every column.
        try {
            auto rs = cnn.Query("Select top 1 * From User");
            rs->MoveFirst();
            rs->Fields("Version").Value(Variant(std::string(ProgramVersion)));
            rs->SaveChanges();
        } catch (const VbError&) { // the probes run again at the next start
        }
    }
    return true;
}

} // namespace pv::modUpdateDB
