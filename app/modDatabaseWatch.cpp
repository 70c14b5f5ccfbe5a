#include "app/modDatabaseWatch.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <future>
#include <vector>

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
} // namespace

struct MainDatabaseWatch::State {
    std::weak_ptr<SqliteConnection> cnn;
    std::string file;
    std::shared_ptr<SqliteConnection::PageCheck> check;
    std::shared_future<std::string> result;
    bool begun = false;
    std::shared_ptr<PlatformTimer> timer;
    ScopedConnection timerConn;
    std::vector<std::string> damageTexts; // SQLite's texts of the failures met
    std::string found;                    // the cause of the first damage found
    bool told = false;

    void Found(const std::string& cause) {
        if (found.empty()) found = cause;
        if (told) return;
        timer->Interval(1);
        timer->Enabled(true);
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
    // From the UI loop: begins the check, takes its result once it is there, then tells the first damage
    // found, once.
    void Look() {
        if (!told) Begin();
        if (result.valid() && result.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
            const std::string damage = result.get();
            result = {};
            if (!damage.empty()) Found(damage);
        }
        if (told || (found.empty() && !result.valid())) timer->Enabled(false); // nothing more to look for
        if (told || found.empty()) return;
        told = true; // the box's own loop turns this timer too
        timer->Enabled(false);
        std::fprintf(stderr, "%s: the main database %s is damaged: %s\n", ProductName, file.c_str(), found.c_str());
        ShowMsgBox(StartText("DatabaseDamaged"),
                   file + "\n" + StartText("StartCauseDamaged") + " " + found + "\n\n" + MainDatabaseRemedy(), 0);
    }
};

MainDatabaseWatch::MainDatabaseWatch(const std::shared_ptr<SqliteConnection>& cnn) : state_(std::make_shared<State>()) {
    State& s = *state_;
    s.cnn = cnn;
    s.file = cnn->FileName();
    s.timer = PlatformTimer::Create(kBeginAfterMs, true);
    s.timerConn = s.timer->Timer.Connect([&s] { s.Look(); });
    std::weak_ptr<State> weak = state_;
    cnn->OnDamage([weak](const std::string& message) {
        // Inside the failing statement: noted now, told from the UI loop.
        if (auto s = weak.lock()) {
            if (std::find(s->damageTexts.begin(), s->damageTexts.end(), message) == s->damageTexts.end())
                s->damageTexts.push_back(message);
            s->Found(message);
        }
    });
    s.check = cnn->NewPageCheck();
}

MainDatabaseWatch::~MainDatabaseWatch() {
    state_->check->Stop();
    if (state_->result.valid()) state_->result.wait();
    if (auto cnn = state_->cnn.lock()) cnn->OnDamage(nullptr);
}

bool MainDatabaseWatch::Covers(const std::string& description) const {
    for (const std::string& text : state_->damageTexts)
        if (description.find(text) != std::string::npos) return true;
    return false;
}

void MainDatabaseWatch::WaitForCheck() const {
    state_->Begin();
    if (state_->result.valid()) state_->result.wait();
}

} // namespace pv
