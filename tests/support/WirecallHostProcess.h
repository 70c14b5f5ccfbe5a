#pragma once
// The page host as it runs: the built WirecallHost process on 127.0.0.1, started with its own settings
// file on a server application folder of its own, stopped with SIGTERM or killed when the object goes.
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "components/wirecall/WireProtocol.h"
#include "platform/core/Json.h"
#include "platform/crypt/CryptService.h"
#include "platform/net/HttpClient.h"
#include "tests/support/ProcessFigures.h"

extern char** environ;

namespace pvtest {

class WirecallHostProcess {
public:
    // appDir: the program folder of the build (Bin/WirecallHost); sourceDir: the project's source folder
    // (the server page and script come from its resources). settings: more lines of the [Wirecall]
    // section, after the caller token. environment: NAME=value entries the process gets besides ours.
    WirecallHostProcess(const std::string& name, const std::string& appDir, const std::string& sourceDir,
                        const std::string& token, const std::string& settings,
                        const std::vector<std::string>& environment = {})
        : token_(token) {
        namespace fs = std::filesystem;
        using namespace std::chrono_literals;
        root_ = fs::temp_directory_path() / ("wirecall_process_" + name + "_" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "Data");
        fs::create_directories(root_ / "Pellavine");
        fs::copy_file(sourceDir + "/resources/server/wirecall.asp", root_ / "Pellavine" / "wirecall.asp");
        fs::copy_file(sourceDir + "/resources/server/PellavineSrv.vbs", root_ / "PellavineSrv.vbs");
        WriteFile("host.ini", "[Wirecall]\nPort=0\nAppFolder=.\nDataFolder=Data\nCallerToken=" + token + "\n" + settings);
        fs::permissions(root_ / "host.ini", fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);

        int out[2];
        if (pipe(out) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&fa, out[0]);
        std::string exe = appDir + "/Bin/WirecallHost", ini = (root_ / "host.ini").string();
        char* argv[] = {exe.data(), ini.data(), nullptr};
        std::vector<std::string> env = environment;
        for (char** e = environ; *e; ++e) {
            const char* eq = std::strchr(*e, '=');
            const size_t nameLength = eq ? size_t(eq - *e) + 1 : std::strlen(*e);
            bool replaced = false;
            for (const auto& own : environment) replaced |= own.compare(0, nameLength, *e, nameLength) == 0;
            if (!replaced) env.push_back(*e);
        }
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        int rc = posix_spawn(&pid_, exe.c_str(), &fa, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&fa);
        close(out[1]);
        if (rc != 0) throw std::runtime_error("cannot start " + exe);
        // "WirecallHost: serving http://127.0.0.1:<port>/Pellavine/wirecall.asp"
        std::string line;
        for (auto end = Clock::now() + 60s; Clock::now() < end && line.find('\n') == std::string::npos;) {
            pollfd p{out[0], POLLIN, 0};
            if (poll(&p, 1, 200) <= 0) continue;
            char buf[256];
            ssize_t n = read(out[0], buf, sizeof buf);
            if (n <= 0) break;
            line.append(buf, size_t(n));
        }
        close(out[0]);
        std::smatch m;
        if (!std::regex_search(line, m, std::regex("(http://[0-9.]+:([0-9]+))/")))
            throw std::runtime_error("the host did not start: " + line);
        base_ = m[1];
        port_ = uint16_t(std::stoi(m[2]));
    }
    ~WirecallHostProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    WirecallHostProcess(const WirecallHostProcess&) = delete;
    WirecallHostProcess& operator=(const WirecallHostProcess&) = delete;

    // A file in the server application folder.
    void WriteFile(const std::string& relative, const std::string& text) const {
        std::filesystem::create_directories((root_ / relative).parent_path());
        std::ofstream(root_ / relative, std::ios::binary) << text;
    }
    // SIGTERM; the exit status, or -1 when the process has not ended within the time.
    int Terminate(std::chrono::milliseconds within) {
        using namespace std::chrono_literals;
        kill(pid_, SIGTERM);
        for (auto end = Clock::now() + within; Clock::now() < end; std::this_thread::sleep_for(20ms)) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
        }
        return -1;
    }
    // Sends the body to the page `calls` times at once, each call with the token on a connection of its
    // own (chunked: without a length), and waits for every answer (status 0: none came).
    std::vector<pv::HttpResponse> CallAtOnce(const pv::Bytes& body, int calls, bool chunked = false) const {
        std::vector<pv::HttpResponse> answers(static_cast<size_t>(calls));
        std::vector<std::thread> threads;
        for (int i = 0; i < calls; ++i)
            threads.emplace_back([&, i] {
                pv::HttpClient c;
                c.AllowPlainHttp(true);
                pv::HttpRequest q;
                q.url = PageUrl();
                q.headers = {{"Authorization", "Bearer " + token_}, {"Content-Type", "application/octet-stream"}};
                if (chunked) q.headers.emplace_back("Transfer-Encoding", "chunked");
                q.body = body;
                q.timeoutMs = 120000;
                try {
                    answers[size_t(i)] = c.Send(q);
                } catch (const std::exception&) {
                    // no answer
                }
            });
        for (auto& t : threads) t.join();
        return answers;
    }
    // A field of the process's status in kB (VmRSS, VmHWM), -1 when it cannot be read.
    long StatusKb(const char* field) const { return pvtest::StatusKb(pid_, field); }
    long OwnMemoryKb() const { return pvtest::OwnMemoryKb(pid_); }

    const std::filesystem::path& Root() const { return root_; }
    uint16_t Port() const { return port_; }
    const std::string& BaseUrl() const { return base_; }
    std::string PageUrl() const { return base_ + "/Pellavine/wirecall.asp"; }

private:
    using Clock = std::chrono::steady_clock;
    std::string token_;
    std::filesystem::path root_;
    pid_t pid_ = -1;
    std::string base_;
    uint16_t port_ = 0;
};

// A call of `procedure` (in PellavineSrv.vbs unless scriptPath says otherwise) with that many bytes of
// extra input that do not compress: its body is as large as the input.
inline pv::Bytes IncompressibleCall(const std::string& procedure, size_t bytes,
                                    const std::string& scriptPath = "PellavineSrv.vbs") {
    auto req = pv::NewJsonObject();
    req->Prop("Procedure", procedure);
    req->Prop("ScriptPath", scriptPath);
    pv::Bytes extra = pv::CryptService::RandomBytes(bytes);
    return wirecall::WriteRequest(*req, &extra);
}

// A body of nothing but empty compressed frames, one after another, up to that many bytes. Each frame
// states no size and asks for an 8 MiB window, as much as the reader allows.
inline pv::Bytes EmptyFrames(size_t bytes) {
    const pv::Bytes frame = {0x28, 0xB5, 0x2F, 0xFD, 0x00, 0x68, 0x01, 0x00, 0x00};
    pv::Bytes body;
    body.reserve(bytes);
    while (body.size() + frame.size() <= bytes) body.insert(body.end(), frame.begin(), frame.end());
    return body;
}

} // namespace pvtest
