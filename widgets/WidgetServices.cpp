#include "widgets/WidgetServices.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "platform/io/FileSystem.h"
#include "platform/ui/FormWindow.h"
#include "platform/ui/PlatformTimer.h"
#include "platform/ui/WidgetCore.h"

namespace pv {

WidgetServices& WidgetServices::Instance() {
    static WidgetServices s;
    return s;
}

WidgetText WidgetLanguageText(std::string_view key) {
    auto& s = WidgetServices::Instance();
    if (s.LanguageText) return s.LanguageText(key);
    return {std::string(key), ""};
}

std::string WidgetTemplatePath() {
    auto& s = WidgetServices::Instance();
    if (s.TemplatePath) return s.TemplatePath();
    return FileSystem::ProgramFolder();
}

namespace {

void SayCannotOpen(const std::string& target, const std::string& why) {
    const std::string title = "Cannot open";
    const std::string message = "No program was found to open \"" + target + "\". " + why;
    auto& s = WidgetServices::Instance();
    if (s.ShowMessage)
        s.ShowMessage(title, message);
    else
        std::fprintf(stderr, "%s: %s\n", title.c_str(), message.c_str());
}

// xdg-open ends at once with an error when it finds no program for the target; when it is still
// running after this long it has started one (a browser that stays in the foreground).
constexpr int kOpenerPollMs = 100;
constexpr std::chrono::seconds kOpenerWatch{10};

struct OpenerWatch {
    ExitWatch ended;
    std::string target;
    std::shared_ptr<PlatformTimer> timer;
    std::chrono::steady_clock::time_point until;
};

// The openers being watched; ticks of the UI loop look at them until each has ended or the watch
// has run out.
std::vector<std::shared_ptr<OpenerWatch>>& OpenerWatches() {
    static std::vector<std::shared_ptr<OpenerWatch>> watches;
    return watches;
}

void WatchOpener(ExitWatch ended, const std::string& target) {
    auto watch = std::make_shared<OpenerWatch>();
    watch->ended = std::move(ended);
    watch->target = target;
    watch->until = std::chrono::steady_clock::now() + kOpenerWatch;
    watch->timer = PlatformTimer::Create(kOpenerPollMs, true);
    std::weak_ptr<OpenerWatch> weak = watch;
    watch->timer->Timer.Connect([weak] {
        auto w = weak.lock();
        if (!w) return;
        const int code = w->ended->load();
        if (code < 0 && std::chrono::steady_clock::now() < w->until) return;
        std::erase(OpenerWatches(), w);
        w->timer->Enabled(false);
        if (code > 0) SayCannotOpen(w->target, "xdg-open found none for it.");
    });
    OpenerWatches().push_back(std::move(watch));
}

} // namespace

bool OpenInDesktop(const std::string& file, const std::string& params) {
    const std::string target = FileSystem::ShellTarget(file, params, "");
    if (target.empty()) return false;
    auto ended = FileSystem::ShellOpenWatched(file, params, "");
    if (!ended) {
        SayCannotOpen(target, "Opening documents, folders and web pages needs xdg-open (package xdg-utils).");
        return false;
    }
    if (ended->load() == 0) return true;
    WatchOpener(std::move(ended), target);
    return true;
}

void HideHostForm(WidgetCore& w) {
    auto root = w.Root();
    if (!root) return;
    if (auto f = root->Form()) f->Hide();
}

} // namespace pv
