#include "app/modDatabaseWatch.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <vector>

#include "app/AppContext.h"
#include "app/modGlobals.h"
#include "app/modShowMsgBox.h"
#include "app/modStartFailure.h"
#include "platform/core/Event.h"
#include "platform/db/SqliteConnection.h"
#include "platform/ui/PlatformTimer.h"

namespace pv {

namespace {
// The check begins once the start has shown its window (reads of the start meanwhile check their own
// pages); then the UI loop looks this often whether it has ended.
constexpr int kBeginAfterMs = 1000, kLookEveryMs = 50;

bool Ready(const std::shared_future<std::string>& f) {
    return f.valid() && f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}
} // namespace

struct MainDatabaseWatch::State {
    std::weak_ptr<SqliteConnection> cnn;
    std::string file;
    std::shared_ptr<SqliteConnection::PageCheck> check; // the one after the start
    std::shared_future<std::string> result;
    bool begun = false;
    // A statement's failure as of damage, checked before anything is told of it.
    bool suspected = false;
    std::shared_ptr<SqliteConnection::PageCheck> verify;
    std::shared_future<std::string> verifying;
    std::vector<std::string> otherTexts; // SQLite's texts of such failures that may be of another file
    std::string cause;                   // of the damage, as the user is told it
    bool damaged = false, told = false;
    bool stepPending = false; // a step met the damage and has not said so yet
    // What the system refused of the file, where a step's statement failed so (and no damage was found): a
    // read, with the file's pages read whole by the check or not read at all (which proves nothing), or a
    // write, which no check follows.
    enum class Refusal { Read, ReadUnchecked, Write }; // in the order of TellSystemRefusal's table
    // The text of the failure and what was refused, where a step met that and has not said so yet; for a
    // write, what would mend it.
    std::string refused;
    Refusal refusal = Refusal::Read;
    WriteRefusal writeRefusal = WriteRefusal::Drive;
    bool showing = false;     // a box of the watch is shown
    std::shared_ptr<PlatformTimer> timer;
    ScopedConnection timerConn;

    void Wake() {
        timer->Interval(1);
        timer->Enabled(true);
    }
    // The file, the cause and the key's text under them.
    std::string Described(const char* key) const {
        return file + "\n" + StartText("StartCauseDamaged") + " " + cause + "\n\n" + StartText(key);
    }
    void Freeze() {
        if (auto c = cnn.lock(); c && c->IsOpen() && c->Frozen().empty()) c->Freeze(Described("DatabaseDamagedStep"));
    }
    // Inside the failing statement: where no other file was reached the file is damaged, and nothing
    // more is written while that is checked again. Once it is known damaged, the failing step is told
    // of at the loop's next turn unless it reports the failure itself.
    void Suspect(const std::string& message, bool otherFiles) {
        if (damaged) {
            if (!otherFiles) Pend();
            return;
        }
        if (otherFiles) {
            otherTexts.push_back(message);
        } else if (cause.empty()) {
            cause = message;
            Freeze();
        }
        suspected = true;
        Wake();
    }
    void Confirm(const std::string& found) {
        if (damaged) return;
        damaged = true;
        if (cause.empty()) cause = found;
        Freeze();
        Wake();
    }
    void Verify() {
        if (!suspected || verifying.valid()) return;
        auto c = cnn.lock();
        if (!c || !c->IsOpen()) return;
        verify = c->NewPageCheck(true);
        verifying = std::async(std::launch::async, [check = verify] { return check->Run(); }).share();
    }
    // The check of a failure has ended: the file damaged, or the failure was not of its pages. A check that
    // could not read the file proves nothing: the damage the failure's own check found stands.
    void Resolve() {
        const std::string found = verifying.get();
        verifying = {};
        suspected = false;
        if (!found.empty()) {
            Confirm(found);
        } else if (!verify->Unread().empty() && !damaged) {
            std::fprintf(stderr, "%s: the pages of the main database %s could not be checked again: %s\n",
                         ProductName, file.c_str(), verify->Unread().c_str());
            if (!cause.empty()) Confirm(cause);
        } else if (!damaged) {
            std::fprintf(stderr, "%s: a statement failed as on damage, but the pages of the main database %s are whole\n",
                         ProductName, file.c_str());
            cause.clear();
            if (auto c = cnn.lock()) c->Thaw();
        }
        otherTexts.clear();
    }
    void Begin() {
        if (begun) return;
        begun = true;
        timer->Interval(kLookEveryMs);
        result = std::async(std::launch::async, [check = check] {
                     // Behind the program's own work where the processors are busy.
                     setpriority(PRIO_PROCESS, pid_t(syscall(SYS_gettid)), 10);
                     return check->Run();
                 }).share();
    }
    void TakeResults() {
        if (Ready(result)) {
            const std::string found = result.get();
            result = {};
            if (!found.empty()) Confirm(found);
            else if (check->UndoWaits())
                std::fprintf(stderr,
                             "%s: the pages of the main database %s could not be checked: what a write the system "
                             "refused left in its journal waits to be undone\n",
                             ProductName, file.c_str());
            else if (!check->Unread().empty())
                std::fprintf(stderr, "%s: the pages of the main database %s could not be checked: %s\n",
                             ProductName, file.c_str(), check->Unread().c_str());
        }
        Verify();
        if (Ready(verifying)) Resolve();
    }
    // A step told at the loop's next turn, once however often its handlers report it, and never from
    // inside them (a view they build is not shown half built behind the box). What reports it while a
    // box of the watch is shown (the paints behind it) is told by that box.
    void Pend() {
        if (showing) return;
        stepPending = true;
        Wake();
    }
    // Inside the failing statement: the file could not be read or written, and is not known damaged.
    // Nothing is frozen (the statement's transaction is undone, and SQLite's journal keeps the file whole
    // across a failed write): the step is told at the loop's next turn, once, and a step after the reads or
    // writes work again goes on.
    void SystemRefused(Refusal what, const std::string& message, WriteRefusal why = WriteRefusal::Drive) {
        refusal = what;
        refused = message;
        writeRefusal = why;
        if (!showing) Wake();
    }
    // A report of the step that failed so: told by the watch's box in place of the raw one.
    bool TellsSystemRefusal(const std::string& description) const {
        return !refused.empty() && description.find(refused) != std::string::npos;
    }
    void Show(const std::string& text, const char* caption = "DatabaseDamaged") {
        showing = true;
        struct Shown {
            State& s;
            ~Shown() {
                s.showing = false;
                s.stepPending = false;
                s.refused.clear();
            }
        } shown{*this};
        ShowMsgBox(StartText(caption), text, 0);
    }
    void TellFirst() {
        told = true; // the box's own loop turns this timer too
        timer->Enabled(false);
        std::fprintf(stderr, "%s: the main database %s is damaged: %s\n", ProductName, file.c_str(), cause.c_str());
        Show(file + "\n" + StartText("StartCauseDamaged") + " " + cause + "\n\n" + MainDatabaseRemedy() + "\n\n" +
             StartText("DatabaseDamagedKept"));
    }
    // From the UI loop: begins the check, takes the results of the checks, then tells the damage found,
    // once.
    void Look() {
        timer->Interval(kLookEveryMs); // after a wake
        if (showing) return;
        if (!told) Begin();
        TakeResults();
        if (damaged && !told) return TellFirst();
        if (told || (!result.valid() && !verifying.valid())) timer->Enabled(false); // nothing more to look for
        if (told && stepPending) TellRefused();
        else if (!refused.empty()) TellSystemRefusal();
    }
    // The file, the cause with the system's text, what the step did not do and what to do: the drive (or,
    // for a write, room on it or the right to write), never a backup over the file.
    void TellSystemRefusal() {
        struct Told {
            const char *done, *caption, *cause, *step, *remedy; // no remedy: the write's, by its cause
            bool remedyIsTip;
        };
        static constexpr Told kTold[] = {
            {"read", "DatabaseUnreadable", "StartCauseUnreadable", "DatabaseUnreadableStep", "DatabaseUnreadable", true},
            {"read", "DatabaseUnreadable", "StartCauseUnreadable", "DatabaseUnreadableStep",
             "DatabaseUnreadableUnchecked", false},
            {"written", "DatabaseUnwritable", "StartCauseUnwritable", "DatabaseUnwritableStep", nullptr, false},
        };
        const Told& t = kTold[static_cast<size_t>(refusal)];
        std::fprintf(stderr, "%s: the main database %s could not be %s: %s\n", ProductName, file.c_str(), t.done,
                     refused.c_str());
        const std::string remedy = t.remedy ? StartText(t.remedy, t.remedyIsTip) : UnwritableRemedy(writeRefusal);
        Show(file + "\n" + StartText(t.cause) + " " + refused + "\n\n" + StartText(t.step) + " " + remedy, t.caption);
    }
    void TellRefused() {
        std::fprintf(stderr, "%s: refused, the main database %s is damaged\n", ProductName, file.c_str());
        Show(Described("DatabaseDamagedStep"));
    }
    bool TellStep() {
        TakeResults();
        if (verifying.valid()) {
            verifying.wait();
            Resolve();
        }
        if (!damaged) return !refused.empty();
        Pend();
        return true;
    }
};

MainDatabaseWatch::MainDatabaseWatch(const std::shared_ptr<SqliteConnection>& cnn) : state_(std::make_shared<State>()) {
    State& s = *state_;
    s.cnn = cnn;
    s.file = cnn->FileName();
    s.timer = PlatformTimer::Create(kBeginAfterMs, true);
    s.timerConn = s.timer->Timer.Connect([&s] { s.Look(); });
    std::weak_ptr<State> weak = state_;
    cnn->OnDamage([weak](const std::string& message, bool otherFiles) {
        // Inside the failing statement: checked and told from the UI loop.
        if (auto s = weak.lock()) s->Suspect(message, otherFiles);
    });
    cnn->OnUnreadable([weak](const std::string& message, bool checked) {
        if (auto s = weak.lock())
            s->SystemRefused(checked ? State::Refusal::Read : State::Refusal::ReadUnchecked, message);
    });
    cnn->OnUnwritable([weak](const std::string& message, WriteRefusal why) {
        if (auto s = weak.lock()) s->SystemRefused(State::Refusal::Write, message, why);
    });
    s.check = cnn->NewPageCheck();
}

MainDatabaseWatch::~MainDatabaseWatch() {
    state_->check->Stop();
    if (state_->verify) state_->verify->Stop();
    if (state_->result.valid()) state_->result.wait();
    if (state_->verifying.valid()) state_->verifying.wait();
    if (auto cnn = state_->cnn.lock()) {
        cnn->OnDamage(nullptr);
        cnn->OnUnreadable(nullptr);
        cnn->OnUnwritable(nullptr);
    }
}

bool MainDatabaseWatch::Damaged() const { return state_->damaged; }

bool MainDatabaseWatch::TellStep() { return state_->TellStep(); }

bool MainDatabaseWatch::Tells(int32_t number, const std::string& description) {
    const State& s = *state_;
    auto cnn = s.cnn.lock();
    const std::string frozen = cnn ? cnn->Frozen() : std::string();
    bool damage = !frozen.empty() && (number == dberr::Damaged || description.find(frozen) != std::string::npos);
    for (const std::string& text : s.otherTexts) damage = damage || description.find(text) != std::string::npos;
    if (damage) return TellStep();
    return s.TellsSystemRefusal(description);
}

void MainDatabaseWatch::WaitForCheck() const {
    state_->Begin();
    state_->Verify();
    if (state_->result.valid()) state_->result.wait();
    if (state_->verifying.valid()) state_->verifying.wait();
}

bool TellMainDatabaseDamage() { return HasAppContext() && G().DatabaseWatch && G().DatabaseWatch->TellStep(); }

} // namespace pv
