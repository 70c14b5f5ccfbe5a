#pragma once
// The main database watched through the run: every page checked once after the start, beside the
// program's work (damage that keeps the file's size and time), and its statements that fail on damage.
// Damage is told only of the main database whose own pages fail their check; from then on nothing more
// is written into it. The user is told once what to do; every later step that needs the database
// answers with one readable message naming the damage, never with a raw error. A step whose statement
// failed because the system could not read the file (and no damage was found), or could not write it, is
// told that, once, in the same way; nothing is held then, and the steps after the reads or writes work
// again go on.
#include <cstdint>
#include <memory>
#include <string>

namespace pv {

class SqliteConnection;

class MainDatabaseWatch {
public:
    // Watches the connection; the check of its file begins on a thread of its own once the start is done.
    explicit MainDatabaseWatch(const std::shared_ptr<SqliteConnection>& cnn);
    // Stops the checks (a pass over the pages that has begun ends first) and the watch.
    ~MainDatabaseWatch();
    MainDatabaseWatch(const MainDatabaseWatch&) = delete;
    MainDatabaseWatch& operator=(const MainDatabaseWatch&) = delete;

    // True once the file's pages were found damaged.
    bool Damaged() const;
    // For a step that met damage or needs the database: a failure not checked yet is checked now. When
    // the file is damaged true comes back, and the user is told at the loop's next turn (the first time
    // what to do, later that the step was not carried out): once for the step, however often its
    // handlers report it, and not from inside them. True too where the step met a file that could not
    // be read or written, which is told likewise.
    bool TellStep();
    // True when an error report is of the damage, or of the file that could not be read or written: the
    // watch tells it in place of the raw report.
    bool Tells(int32_t number, const std::string& description);
    // Begins the check now if it has not begun and waits until it, and a check of a failure, has ended;
    // what was found is told at the timer's next turn.
    void WaitForCheck() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

// TellStep of the program's watch; false where there is none.
bool TellMainDatabaseDamage();

} // namespace pv
