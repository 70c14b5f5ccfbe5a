#pragma once
// The main database watched through the run: every page checked once after the start, beside the
// program's work (damage that keeps the file's size and time), and its statements that fail on damage.
// The first damage found is told once, with the file and what to do; error reports of damage met show no
// raw box.
#include <memory>
#include <string>

namespace pv {

class SqliteConnection;

class MainDatabaseWatch {
public:
    // Watches the connection; the check of its file begins on a thread of its own once the start is done.
    explicit MainDatabaseWatch(const std::shared_ptr<SqliteConnection>& cnn);
    // Stops the check (a pass over the pages that has begun ends first) and the watch.
    ~MainDatabaseWatch();
    MainDatabaseWatch(const MainDatabaseWatch&) = delete;
    MainDatabaseWatch& operator=(const MainDatabaseWatch&) = delete;

    // True when an error report's text is that of damage met: the user is told (or about to be) once.
    bool Covers(const std::string& description) const;
    // Begins the check now if it has not begun and waits until it has ended; what it found is told at the
    // timer's next turn.
    void WaitForCheck() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace pv
