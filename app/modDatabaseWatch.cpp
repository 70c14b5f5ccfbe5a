#include "app/modDatabaseWatch.h"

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
// How often the UI loop looks whether the check has ended.
constexpr int kLookEveryMs = 50;
} // namespace

struct MainDatabaseWatch::State {
    std::weak_ptr<SqliteConnection> cnn;
    std::string file;
    std::shared_ptr<SqliteConnection::PageCheck> check;
    std::shared_future<std::string> result;
    std::shared_ptr<PlatformTimer> timer;
    ScopedConnection timerConn;
    std::vector<std::string> damageTexts; // SQLite's texts of the failures met
    std::string found;                    // the cause of the first damage found
    bool told = false;

    void Found(const std::string& cause) {
        if (found.empty()) found = cause;
        timer->Interval(1);
        timer->Enabled(true);
    }
    // From the UI loop: the check's result once it is there, then the first damage found, told once.
    void Look() {
        if (result.valid() && result.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
            const std::string damage = result.get();
            result = {};
            if (!damage.empty()) Found(damage);
        }
        if (!result.valid() && (found.empty() || told)) timer->Enabled(false);
        if (found.empty() || told) return;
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
    s.timer = PlatformTimer::Create(kLookEveryMs, true);
    s.timerConn = s.timer->Timer.Connect([&s] { s.Look(); });
    std::weak_ptr<State> weak = state_;
    cnn->OnDamage([weak](const std::string& message) {
        // Inside the failing statement: noted now, told from the UI loop.
        if (auto s = weak.lock()) {
            s->damageTexts.push_back(message);
            s->Found(message);
        }
    });
    s.check = cnn->NewPageCheck();
    s.result = std::async(std::launch::async, [check = s.check] { return check->Run(); }).share();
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
    if (state_->result.valid()) state_->result.wait();
}

} // namespace pv
