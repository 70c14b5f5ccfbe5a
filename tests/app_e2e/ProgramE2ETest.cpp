// The program itself: started from its folder with the shipped data under an X server.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "components/sealbox/SealValues.h"
#include "platform/db/SqliteConnection.h"
#include "platform/gfx/DrawingSurface.h"

extern char** environ;

using namespace pv;
namespace fs = std::filesystem;

namespace {

const std::string kApp = PV_APP_DIR;

bool Have(const char* tool) { return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0; }

// Runs a command; its standard output, or "" on failure.
std::string Output(const std::string& cmd) {
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[512];
        while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
        pclose(p);
    }
    return out;
}

struct Program {
    pid_t pid = -1;
    std::string errFile;
    // extraEnv adds NAME=value entries; a bare NAME removes that variable.
    Program(const std::string& exe, std::vector<std::string> extraEnv = {}) {
        errFile = fs::temp_directory_path() / ("pv_e2e_err_" + std::to_string(::getpid()) + ".txt");
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::vector<std::string> env;
        auto removed = [&](const std::string& entry) {
            for (auto& e : extraEnv)
                if (e.find('=') == std::string::npos && entry.rfind(e + "=", 0) == 0) return true;
            return false;
        };
        for (char** e = environ; *e; ++e)
            if (!removed(*e)) env.push_back(*e);
        env.push_back("ASAN_OPTIONS=detect_leaks=0");
        for (auto& e : extraEnv)
            if (e.find('=') != std::string::npos) env.push_back(e);
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        char* argv[] = {const_cast<char*>(exe.c_str()), nullptr};
        posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&fa);
    }
    // Exit code, or -1 when it did not end within the time.
    int WaitExit(int seconds) {
        for (int i = 0; i < seconds * 10; ++i) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return -1;
    }
    std::string Errors() const {
        std::ifstream in(errFile);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    ~Program() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            if (WaitExit(5) < 0) kill(pid, SIGKILL), waitpid(pid, nullptr, 0);
        }
        std::error_code ec;
        fs::remove(errFile, ec);
    }
};

// Polls the condition until it holds or the limit passes; true when it held.
template <class Condition> bool WaitFor(Condition condition, int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

std::string Trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

// Position and size of an X window, from xdotool.
struct Geometry {
    int x = -1, y = -1, w = 0, h = 0;
};

Geometry WindowGeometry(const std::string& window) {
    Geometry g;
    const std::string out = Output("xdotool getwindowgeometry " + window + " 2>/dev/null");
    const size_t p = out.find("Position: "), q = out.find("Geometry: ");
    if (p == std::string::npos || q == std::string::npos) return g;
    std::sscanf(out.c_str() + p, "Position: %d,%d", &g.x, &g.y);
    std::sscanf(out.c_str() + q, "Geometry: %dx%d", &g.w, &g.h);
    return g;
}

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

struct Rgb {
    int r, g, b;
};

Rgb PixelAt(DrawingSurface& s, int x, int y) {
    PixelView2D<uint32_t> v;
    s.BindPixels2D(v);
    uint32_t p = v(x, y);
    s.ReleasePixels2D(v);
    return {int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)};
}

std::shared_ptr<DrawingSurface> Screenshot(const std::string& name) {
    std::string path = std::string(PV_BUILD_DIR) + "/" + name;
    if (std::system(("import -window root '" + path + "'").c_str()) != 0) return nullptr;
    return DrawingSurface::LoadPngFile(path);
}

bool IsAccent(const Rgb& c) { return c.b > 150 && c.r < 80 && c.g > 90; }

// The selected tab's underline: the row with the most accent pixels in the tab bar band, and its extent.
struct Underline {
    int y = -1, x0 = -1, x1 = -1;
};

Underline FindUnderline(DrawingSurface& s, int yFrom, int yTo) {
    Underline best;
    int bestCount = 0;
    for (int y = yFrom; y < yTo && y < s.Height(); ++y) {
        int count = 0, x0 = -1, x1 = -1;
        for (int x = 0; x < std::min(800, s.Width()); ++x) {
            if (IsAccent(PixelAt(s, x, y))) {
                ++count;
                if (x0 < 0) x0 = x;
                x1 = x;
            }
        }
        if (count > bestCount && count < 300) bestCount = count, best = {y, x0, x1};
    }
    return best;
}

// A program folder of its own that uses the build's program, platform and script.
struct CopiedFolder {
    std::string dir;
    CopiedFolder() {
        dir = fs::temp_directory_path() / ("pv e2e folder " + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir + "/Database");
        fs::copy(kApp + "/Dat", dir + "/Dat", fs::copy_options::recursive);
        fs::create_directory_symlink(kApp + "/Bin", dir + "/Bin");
        fs::copy_file(kApp + "/Pellavine", dir + "/Pellavine");
    }
    ~CopiedFolder() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string Exe() const { return dir + "/Pellavine"; }
};

std::string Secret(const std::string& key) {
    std::ifstream in(std::string(PV_BUILD_DIR) + "/tools/shipdata/private/secrets.txt");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    return "";
}

} // namespace

TEST(ProgramOnX11, StartsMaximisedOnTheDesignViewAndSwitchesViewsByItsTabs) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    if (!Have("xdotool") || !Have("import")) GTEST_SKIP() << "xdotool or ImageMagick's import missing";
    ASSERT_TRUE(fs::exists(kApp + "/Database/Pellavine.db")) << "the shipped data is not built";
    Program program(kApp + "/Pellavine");
    std::string window;
    ASSERT_TRUE(WaitFor(
        [&] {
            window = Trimmed(Output("xdotool search --onlyvisible --name 'Pellavine Design Studio' 2>/dev/null | tail -1"));
            return !window.empty() || program.WaitExit(0) != -1;
        },
        120))
        << "no main window: " << program.Errors();
    ASSERT_FALSE(window.empty()) << "the program ended: " << program.Errors();

    // Maximised to the screen and painted: the title bar's logo is there and the window reaches the corners.
    std::shared_ptr<DrawingSurface> shot;
    int W = 0, H = 0;
    auto logoPixels = [&] {
        int logo = 0;
        for (int y = 0; y < 60; ++y)
            for (int x = 15; x < 80; ++x) logo += IsAccent(PixelAt(*shot, x, y)) || PixelAt(*shot, x, y).b > 180;
        return logo;
    };
    const bool ready = WaitFor(
        [&] {
            // SDL may give the window a new X window at its first paint: look it up each time.
            window = Trimmed(Output("xdotool search --onlyvisible --name 'Pellavine Design Studio' 2>/dev/null | tail -1"));
            shot = Screenshot("e2e_app_start.png");
            if (!shot || window.empty()) return false;
            W = shot->Width(), H = shot->Height();
            const Geometry g = WindowGeometry(window);
            return g.x == 0 && g.y == 0 && g.w == W && g.h == H && logoPixels() > 200;
        },
        120);
    ASSERT_TRUE(shot);
    EXPECT_TRUE(ready) << Output("xdotool getwindowgeometry " + window + " 2>&1");
    // Dark theme everywhere but the logo: the corners and the middle are dark grey, not black.
    for (auto [x, y] : {std::pair{W / 2, 20}, {W - 200, H - 30}, {W / 2, H / 2}, {5, H - 5}}) {
        Rgb c = PixelAt(*shot, x, y);
        EXPECT_LT(c.r + c.g + c.b, 3 * 90) << x << "," << y;
        EXPECT_GT(c.r + c.g + c.b, 3 * 15) << x << "," << y;
    }

    // The design tab is underlined; clicking the tabs moves the underline along.
    Underline design = FindUnderline(*shot, 60, 130);
    ASSERT_GT(design.y, 0) << "no underline";
    ASSERT_GT(design.x0, 20);
    const int tabY = design.y - 12;
    // A click, then screenshots until the underline has left where it was.
    Underline last = design;
    auto clickAndFind = [&](int x, const std::string& name) {
        Output("xdotool mousemove " + std::to_string(x) + " " + std::to_string(tabY) + " click 1");
        Underline found;
        WaitFor(
            [&] {
                auto s = Screenshot(name);
                found = s ? FindUnderline(*s, 60, 130) : Underline{};
                return found.y > 0 && std::abs(found.x0 - last.x0) > 4;
            },
            60);
        last = found;
        return found;
    };
    Underline icons = clickAndFind(design.x0 / 2 + 4, "e2e_app_icons.png");
    EXPECT_LT(icons.x1, design.x0 + 2) << "Icons tab";
    Underline exportTab = clickAndFind(design.x1 + 12, "e2e_app_export.png");
    EXPECT_GT(exportTab.x0, design.x1 - 3) << "Export tab";
    Underline settings = clickAndFind(exportTab.x1 + 12, "e2e_app_settings.png");
    EXPECT_GT(settings.x0, exportTab.x1 - 3) << "Settings tab";
    Underline back = clickAndFind((design.x0 + design.x1) / 2, "e2e_app_design.png");
    EXPECT_NEAR(back.x0, design.x0, 2) << "Design tab again";
    ASSERT_EQ(program.WaitExit(0), -1) << program.Errors();

    // The close button (70 units into the 100-unit group at the right edge; the shipped settings keep
    // the default zoom, 1.25 on a screen of 900 pixels or more) ends the program without a question.
    const double z = H >= 900 ? 1.25 : 1.0;
    const int closeX = int((W / z - 100 + 80) * z), closeY = int(20 * z);
    Output("xdotool mousemove " + std::to_string(closeX) + " " + std::to_string(closeY) + " click 1");
    EXPECT_EQ(program.WaitExit(30), 0) << program.Errors();
}

TEST(ProgramStart, FailuresEndWithOneOpenDBErrorAndNoWindow) {
    const std::string dbPassword = Secret("DatabasePassword");
    const std::string scriptKey = Secret("ScriptKey");
    if (dbPassword.empty() || scriptKey.empty()) GTEST_SKIP() << "the build's key material is not there";
    struct Case {
        const char* name;
        std::function<void(const std::string& dir)> prepare;
        int scriptBoxes;
    };
    const std::vector<Case> cases = {
        {"missing main database",
         [](const std::string& dir) { fs::copy_file(kApp + "/Database/Resources.db", dir + "/Database/Resources.db"); },
         1},
        {"main database without Images",
         [&](const std::string& dir) {
             fs::copy_file(kApp + "/Database/Resources.db", dir + "/Database/Resources.db");
             SqliteConnection cnn;
             ASSERT_TRUE(cnn.CreateNewDB(dir + "/Database/Pellavine.db", dbPassword));
             cnn.ExecuteSql("Create Table Config (Settings Text)");
             cnn.CloseDB();
         },
         0},
        {"missing Resources.db",
         [](const std::string& dir) { fs::create_symlink(kApp + "/Database/Pellavine.db", dir + "/Database/Pellavine.db"); },
         0},
        {"start-up script with a syntax error",
         [&](const std::string& dir) {
             fs::copy_file(kApp + "/Database/Resources.db", dir + "/Database/Resources.db");
             fs::create_symlink(kApp + "/Database/Pellavine.db", dir + "/Database/Pellavine.db");
             std::ofstream(dir + "/Dat/Pellavine.dat", std::ios::trunc) << sealbox::EncryptValue("function Init(", scriptKey);
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CopiedFolder folder;
        c.prepare(folder.dir);
        // Headless: the system boxes are recorded (and written to standard error) instead of waiting.
        Program program(folder.Exe(), {"PV_HEADLESS=1"});
        const int code = program.WaitExit(120);
        const std::string err = program.Errors();
        EXPECT_EQ(code, 1) << err;
        EXPECT_EQ(Count(err, ": OpenDB-Error"), 1) << err;
        EXPECT_EQ(Count(err, "VBScript Fehler: "), c.scriptBoxes) << err;
        if (c.scriptBoxes) {
            EXPECT_LT(err.find("VBScript Fehler: "), err.find("OpenDB-Error"));
        }
    }
}

// Without a display the program says that it needs one and how to run it under Xvfb.
TEST(ProgramStart, WithoutADisplayItSaysHowToRunIt) {
    Program program(kApp + "/Pellavine", {"DISPLAY", "WAYLAND_DISPLAY", "PV_HEADLESS"});
    EXPECT_EQ(program.WaitExit(120), 1) << program.Errors();
    const std::string err = program.Errors();
    EXPECT_NE(err.find("needs a display"), std::string::npos) << err;
    EXPECT_NE(err.find("xvfb-run -a -s '-screen 0 1920x1080x24' '" + kApp + "/Pellavine'"), std::string::npos) << err;
    EXPECT_EQ(err.find("can never come"), std::string::npos) << err;
}

// The system messages of a failed start appear on a bare X server (no core fonts): drawn by the
// program itself, with their text and an OK button that closes them.
TEST(ProgramStart, SystemMessagesShowOnABareXServer) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    if (!Have("xdotool") || !Have("import")) GTEST_SKIP() << "xdotool or ImageMagick's import missing";
    CopiedFolder folder; // no main database: the script's Init fails, then the start ends
    fs::copy_file(kApp + "/Database/Resources.db", folder.dir + "/Database/Resources.db");
    Program program(folder.Exe(), {"PV_HEADLESS"});
    std::string previous;
    for (int box = 1; box <= 2; ++box) {
        SCOPED_TRACE(box);
        std::string window;
        ASSERT_TRUE(WaitFor(
            [&] {
                window = Trimmed(Output("xdotool search --onlyvisible --name 'Pellavine Design Studio' 2>/dev/null | tail -1"));
                return (!window.empty() && window != previous) || program.WaitExit(0) != -1;
            },
            120))
            << program.Errors();
        ASSERT_FALSE(window.empty()) << "no message window: " << program.Errors();
        previous = window;
        Geometry g;
        std::shared_ptr<DrawingSurface> shot;
        int text = 0, button = 0;
        WaitFor(
            [&] {
                g = WindowGeometry(window);
                shot = Screenshot("e2e_system_message_" + std::to_string(box) + ".png");
                if (!shot || g.w < 200 || g.h < 90 || g.x + g.w > shot->Width() || g.y + g.h > shot->Height())
                    return false;
                // Light text on the dark face above the button row, and the accent-blue OK button.
                text = button = 0;
                for (int y = g.y + 20; y < g.y + g.h - 60; ++y)
                    for (int x = g.x + 20; x < g.x + g.w - 20; ++x) {
                        Rgb c = PixelAt(*shot, x, y);
                        text += c.r + c.g + c.b > 3 * 150;
                    }
                for (int y = g.y + g.h - 50; y < g.y + g.h - 20; ++y)
                    for (int x = g.x + g.w / 2 - 45; x < g.x + g.w / 2 + 45; ++x) button += IsAccent(PixelAt(*shot, x, y));
                return text > 30 && button > 1000;
            },
            60);
        EXPECT_GT(text, 30) << "no text in the message window";
        EXPECT_GT(button, 1000) << "no OK button";
        EXPECT_EQ(PixelAt(*shot, g.x + 5, g.y + 5).r, 50) << "the dark face";
        Output("xdotool mousemove " + std::to_string(g.x + g.w / 2) + " " + std::to_string(g.y + g.h - 35) +
               " click 1");
    }
    EXPECT_EQ(program.WaitExit(120), 1) << program.Errors();
    const std::string err = program.Errors();
    EXPECT_LT(err.find("VBScript Fehler: "), err.find("OpenDB-Error")) << err;
}
