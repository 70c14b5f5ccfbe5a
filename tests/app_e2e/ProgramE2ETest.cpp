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
    Program(const std::string& exe, std::vector<std::string> extraEnv = {}) {
        errFile = fs::temp_directory_path() / ("pv_e2e_err_" + std::to_string(::getpid()) + ".txt");
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) env.push_back(*e);
        env.push_back("ASAN_OPTIONS=detect_leaks=0");
        for (auto& e : extraEnv) env.push_back(e);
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
    for (int i = 0; i < 600 && window.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        window = Output("xdotool search --onlyvisible --name 'Pellavine Design Studio' 2>/dev/null | head -1");
        ASSERT_EQ(program.WaitExit(0), -1) << program.Errors();
    }
    ASSERT_FALSE(window.empty()) << "no main window: " << program.Errors();
    std::this_thread::sleep_for(std::chrono::seconds(3)); // first paint
    window = Output("xdotool search --onlyvisible --name 'Pellavine Design Studio' 2>/dev/null | tail -1");
    while (!window.empty() && window.back() == '\n') window.pop_back();

    auto shot = Screenshot("e2e_app_start.png");
    ASSERT_TRUE(shot);
    const int W = shot->Width(), H = shot->Height();
    // Maximised to the screen: the title bar spans the top row, and the window reaches the corners.
    std::string geometry = Output("xdotool getwindowgeometry " + window + " 2>&1");
    EXPECT_NE(geometry.find("Position: 0,0"), std::string::npos) << geometry;
    EXPECT_NE(geometry.find(std::to_string(W) + "x" + std::to_string(H)), std::string::npos) << geometry;
    // Dark theme everywhere but the logo: the corners and the middle are dark grey, not black.
    for (auto [x, y] : {std::pair{W / 2, 20}, {W - 200, H - 30}, {W / 2, H / 2}, {5, H - 5}}) {
        Rgb c = PixelAt(*shot, x, y);
        EXPECT_LT(c.r + c.g + c.b, 3 * 90) << x << "," << y;
        EXPECT_GT(c.r + c.g + c.b, 3 * 15) << x << "," << y;
    }
    // The logo: blue pixels at the left of the title bar.
    int logo = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 15; x < 80; ++x) logo += IsAccent(PixelAt(*shot, x, y)) || PixelAt(*shot, x, y).b > 180;
    EXPECT_GT(logo, 200);

    // The design tab is underlined; clicking the tabs moves the underline along.
    Underline design = FindUnderline(*shot, 60, 130);
    ASSERT_GT(design.y, 0) << "no underline";
    ASSERT_GT(design.x0, 20);
    const int tabY = design.y - 12;
    auto clickAndFind = [&](int x, const std::string& name) {
        Output("xdotool mousemove " + std::to_string(x) + " " + std::to_string(tabY) + " click 1");
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        auto s = Screenshot(name);
        return s ? FindUnderline(*s, 60, 130) : Underline{};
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
