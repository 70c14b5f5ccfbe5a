// WirecallHost [settings.ini]: serves the Wirecall page until SIGINT or SIGTERM.
// Without an argument the settings are read from WirecallHost.ini beside the executable.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "components/wirecall/host/PageHost.h"
#include "platform/com/ComponentAbi.h"
#include "platform/core/VbError.h"

int main(int argc, char** argv) {
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr); // server threads inherit the mask; main waits below
    wirecall::KeepFreedMemoryForTheNextCall();
    try {
        std::string ini = argc > 1 ? argv[1] : pv::ModuleFolder(reinterpret_cast<const void*>(&main)) + "WirecallHost.ini";
        std::string warning = wirecall::SettingsFileWarning(ini);
        if (!warning.empty()) std::fprintf(stderr, "WirecallHost: warning: %s\n", warning.c_str());
        wirecall::PageHost host(wirecall::ReadPageHostSettings(ini));
        host.Start();
        std::printf("WirecallHost: serving %s\n", host.PageUrl().c_str());
        std::fflush(stdout);
        int sig = 0;
        sigwait(&stop, &sig);
        // The calls in progress are told to stop; should one not end, the host ends all the same.
        std::thread([] {
            std::this_thread::sleep_for(std::chrono::seconds(10));
            std::fprintf(stderr, "WirecallHost: calls did not end in time; stopping without them\n");
            std::_Exit(3);
        }).detach();
        host.Stop();
        return 0;
    } catch (const pv::VbError& e) {
        std::fprintf(stderr, "WirecallHost: %s\n", e.Description().c_str());
        return 1;
    }
}
