// The program started under an X server on damaged or unfitting files: the box that tells it lies whole
// on the screen and names the file, the cause and what to do.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <iterator>
#include <random>

#include "ProgramDriver.h"

using namespace pv;
using namespace pv::e2e;

namespace {

// A visible window of the program other than its main window and other than `except`; "" while none.
std::string BoxWindow(const Program& program, Geometry& g, const std::string& except = "") {
    std::istringstream ids(Output("xdotool search --onlyvisible --pid " + std::to_string(program.pid) + " 2>/dev/null"));
    for (std::string id; std::getline(ids, id);) {
        if (id == except) continue;
        g = WindowGeometry(id);
        if (g.w > 0 && g.w < 1000) return id;
    }
    return "";
}

// Waits for the next box of the program, takes a picture once it has settled and checks that the box lies
// whole on the screen with light text on its dark face; "" when no box came.
std::string WholeBoxOnScreen(Program& program, const std::string& shotName, const std::string& except = "") {
    std::string box;
    Geometry g;
    if (!WaitFor([&] { return !(box = BoxWindow(program, g, except)).empty() || program.WaitExit(0) != -1; }, 120) ||
        box.empty()) {
        ADD_FAILURE() << "no box: " << program.Errors();
        return "";
    }
    std::shared_ptr<DrawingSurface> shot;
    std::string bytes;
    WaitSettled(
        [&] {
            shot = Screenshot(shotName);
            std::ifstream in(std::string(PV_BUILD_DIR) + "/" + shotName, std::ios::binary);
            return shot ? std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()) : "";
        },
        60);
    EXPECT_TRUE(shot);
    if (!shot) return box;
    g = WindowGeometry(box);
    EXPECT_GE(g.x, 0);
    EXPECT_GE(g.y, 0);
    EXPECT_LE(g.x + g.w, shot->Width());
    EXPECT_LE(g.y + g.h, shot->Height()) << "the box runs off the bottom of the screen";
    EXPECT_GT(g.h, 80);
    EXPECT_GT(LightPixels(*shot, g.x, g.y, g.x + g.w, g.y + g.h), 300) << "no text in the box";
    return box;
}

bool Shown(const Program& program, const std::string& window) {
    std::istringstream ids(Output("xdotool search --onlyvisible --pid " + std::to_string(program.pid) + " 2>/dev/null"));
    for (std::string id; std::getline(ids, id);)
        if (id == window) return true;
    return false;
}

// Return, the box's Ok.
void Answer(const Program& program, const std::string& box) {
    Output("xdotool windowfocus " + box + " key Return");
    EXPECT_TRUE(WaitFor([&] { return !Shown(program, box); }, 30)) << "the box stays";
}

// Clicks at (x, y) of the screen and waits until the tab bar's underline has moved where `arrived` says;
// the underline then.
Underline ClickTab(int x, int y, const std::string& shotName, const std::function<bool(const Underline&)>& arrived) {
    ClickAt(x, y);
    Underline found;
    WaitFor(
        [&] {
            auto s = Screenshot(shotName);
            found = s ? FindUnderline(*s, 60, 130) : Underline{};
            return found.y > 0 && arrived(found);
        },
        60);
    return found;
}

// Waits until the program has painted what it does next and shows no box.
void NoBoxAfter(const Program& program, const std::string& shotName) {
    WaitSettled([&] {
        auto shot = Screenshot(shotName);
        std::ifstream in(std::string(PV_BUILD_DIR) + "/" + shotName, std::ios::binary);
        return shot ? std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()) : "";
    }, 60);
    Geometry g;
    const std::string box = BoxWindow(program, g);
    EXPECT_EQ(box, "") << "a box more: " << Output("xdotool getwindowname " + box);
}

// Keyboard input for the main window: without a window manager nobody gives it the focus back when a
// box closes, so the test does what the manager's click would.
void FocusMain(const Program& program, int W, int H) {
    std::istringstream ids(Output("xdotool search --onlyvisible --pid " + std::to_string(program.pid) + " 2>/dev/null"));
    for (std::string id; std::getline(ids, id);) {
        const Geometry g = WindowGeometry(id);
        if (g.w == W && g.h == H) Output("xdotool windowfocus --sync " + id + " 2>/dev/null");
    }
}

// The settings tab of a program shown on a screen of that height: the fourth, right of the export tab.
Underline SettingsTab(const Underline& design, const std::string& shotName) {
    const int y = design.y - 12;
    const Underline exportTab = ClickTab(design.x1 + 12, y, shotName, [&](const Underline& u) { return u.x0 > design.x1 - 3; });
    return ClickTab(exportTab.x1 + 12, y, shotName, [&](const Underline& u) { return u.x0 > exportTab.x1 - 3; });
}

} // namespace

namespace {

// 64 bytes of the shipped main database changed at `offset` (the page's bytes replaced by random ones, or
// XORed with 0xA5), its time put back: the program starts, finds the damage beside its work and tells it
// once in a box of its own that fits the screen, naming the file, the page and what to do; Return closes
// it and the program goes on. Used on for a while, it writes nothing more into the file: a search that
// meets the damage, a setting and a backup each answer with one box that names it (the settings view is
// whole), a double click in the emptied grid does nothing; after the close the file is byte for byte as it
// was.
void DamageIsToldInABoxThatFits(std::streamoff offset, bool xored, const std::string& shots) {
    CopiedFolder folder;
    folder.CopyShippedData();
    fs::create_directories(folder.dir + "/Backup");
    std::ofstream(folder.dir + "/Backup/Pellavine_202601020304.db") << "a copy";
    const std::string db = folder.dir + "/Database/Pellavine.db";
    const auto pageSize = 1024; // the file format of every build's main database
    ASSERT_GT(std::streamoff(fs::file_size(db)), offset + 64);
    const auto page = offset / pageSize;
    std::string junk(64, '\0');
    std::mt19937 random(65);
    const auto time = fs::last_write_time(db);
    {
        std::fstream f(db, std::ios::in | std::ios::out | std::ios::binary);
        f.seekg(offset);
        f.read(junk.data(), std::streamsize(junk.size()));
        for (char& c : junk) c = xored ? char(c ^ 0xA5) : char(random());
        f.seekp(offset);
        f.write(junk.data(), std::streamsize(junk.size()));
    }
    fs::last_write_time(db, time);
    const std::string damaged = [&] {
        std::ifstream in(db, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }();

    Program program(folder.Exe());
    std::shared_ptr<DrawingSurface> shot;
    const Underline design = WaitForDesignTab(program, shots + "_start.png", shot);
    ASSERT_GT(design.y, 0) << program.Errors();
    const std::string box = WholeBoxOnScreen(program, shots + "_told.png");
    ASSERT_FALSE(box.empty());
    EXPECT_EQ(Trimmed(Output("xdotool getwindowname " + box)), "Damaged database");
    const std::string err = program.Errors();
    EXPECT_NE(err.find("the main database " + db + " is damaged: the check of its pages found: HMAC verification "
                       "failed for page " + std::to_string(page + 1)),
              std::string::npos)
        << err;
    Answer(program, box);
    ASSERT_EQ(program.WaitExit(0), -1) << "the program ended: " << program.Errors();
    const double z = shot->Height() >= 900 ? 1.25 : 1.0;
    auto px = [&](double units) { return int(units * z); };
    const int mainTop = px(32 + 48) - 1;

    // Each step that needs the database: one box that names the damage, Return closes it.
    auto oneBoxNamingTheDamage = [&](const std::string& step) {
        SCOPED_TRACE(step);
        const std::string told = WholeBoxOnScreen(program, shots + "_" + step + ".png");
        ASSERT_FALSE(told.empty());
        EXPECT_EQ(Trimmed(Output("xdotool getwindowname " + told)), "Damaged database");
        Answer(program, told);
        NoBoxAfter(program, shots + "_" + step + "_after.png");
    };
    // The icons tab, left of the design tab; a search for "e" in all styles reads most of the library.
    ASSERT_GT(ClickTab(design.x0 / 2 + 4, design.y - 12, shots + "_icons.png",
                       [&](const Underline& u) { return u.x1 < design.x0 + 2; })
                  .y,
              0);
    NoBoxAfter(program, shots + "_icons_shown.png");
    ClickAt(px(665 + 20), mainTop + px(3 + 8)); // the search's scope: all styles
    FocusMain(program, shot->Width(), shot->Height());
    ClickAt(px(470 + 80), mainTop + px(11 + 12));
    Output("xdotool key --delay 60 ctrl+a type --delay 40 e");
    Output("xdotool key Return");
    oneBoxNamingTheDamage("search");
    // A double click into the grid, which the failed search emptied.
    ClickAt(px(10 + 2 + 60), mainTop + px(50 + 1 + 35), 2);
    NoBoxAfter(program, shots + "_grid.png");
    // A setting (the chess board behind icons) and the backup, on the settings tab.
    ASSERT_GT(SettingsTab(design, shots + "_settings.png").y, 0);
    ClickAt(px(190), mainTop + px(255));
    oneBoxNamingTheDamage("setting");
    ClickAt(px(100), mainTop + px(512));
    oneBoxNamingTheDamage("backup");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.dir + "/Backup"), fs::directory_iterator()), 1);

    // The close button (70 units into the 100-unit group at the right edge): no question, the design is
    // unchanged.
    ClickAt(int((shot->Width() / z - 100 + 80) * z), int(20 * z));
    EXPECT_EQ(program.WaitExit(60), 0) << program.Errors();
    std::ifstream in(db, std::ios::binary);
    EXPECT_TRUE(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()) == damaged)
        << "the damaged file changed";
    EXPECT_EQ(Count(program.Errors(), "the main database " + db + " is damaged: "), 1) << program.Errors();
}

} // namespace

TEST(ProgramStartOnX11, DamageThatKeepsTheFilesSizeAndTimeIsToldInABoxThatFits) {
    PV_NEEDS_SCREEN(MissingForSession());
    const std::streamoff middle = std::streamoff(fs::file_size(kApp + "/Database/Pellavine.db") / 1024 / 2 * 1024);
    DamageIsToldInABoxThatFits(middle + 100, false, "e2e_damaged");
}

// The same for damage that the search meets as the cipher's failed check ("SQL logic error", every
// statement after it "out of memory"): the bytes 12,288,200 on, in page 12001.
TEST(ProgramStartOnX11, DamageThatStatementsMeetAsFailedChecksIsToldInOneBoxEachStep) {
    PV_NEEDS_SCREEN(MissingForSession());
    DamageIsToldInABoxThatFits(12288200, true, "e2e_damaged_check");
}

// The shipped main database with its style rows damaged (64 bytes at 2,000, in page 2, XORed with 0xA5, its
// time put back): after the start's box and the icons tab's, the style and theme lists are empty. The search
// box emptied by the keys and left for the theme list by a click, whose list opens and closes with Escape:
// no box, never a raw error about the empty list.
TEST(ProgramStartOnX11, TheListsLeftEmptyByDamageAnswerNoRawError) {
    PV_NEEDS_SCREEN(MissingForSession());
    CopiedFolder folder;
    folder.CopyShippedData();
    const std::string db = folder.dir + "/Database/Pellavine.db";
    const auto time = fs::last_write_time(db);
    {
        std::fstream f(db, std::ios::in | std::ios::out | std::ios::binary);
        std::string bytes(64, '\0');
        f.seekg(2000);
        f.read(bytes.data(), std::streamsize(bytes.size()));
        for (char& c : bytes) c = char(c ^ 0xA5);
        f.seekp(2000);
        f.write(bytes.data(), std::streamsize(bytes.size()));
    }
    fs::last_write_time(db, time);

    Program program(folder.Exe());
    std::shared_ptr<DrawingSurface> shot;
    const Underline design = WaitForDesignTab(program, "e2e_empty_lists_start.png", shot);
    ASSERT_GT(design.y, 0) << program.Errors();
    const std::string told = WholeBoxOnScreen(program, "e2e_empty_lists_told.png");
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(Trimmed(Output("xdotool getwindowname " + told)), "Damaged database");
    Answer(program, told);
    const double z = shot->Height() >= 900 ? 1.25 : 1.0;
    auto px = [&](double units) { return int(units * z); };
    const int mainTop = px(32 + 48) - 1;
    ASSERT_GT(ClickTab(design.x0 / 2 + 4, design.y - 12, "e2e_empty_lists_icons.png",
                       [&](const Underline& u) { return u.x1 < design.x0 + 2; })
                  .y,
              0);
    const std::string icons = WholeBoxOnScreen(program, "e2e_empty_lists_icons_told.png");
    ASSERT_FALSE(icons.empty());
    EXPECT_EQ(Trimmed(Output("xdotool getwindowname " + icons)), "Damaged database");
    Answer(program, icons);
    FocusMain(program, shot->Width(), shot->Height());
    ClickAt(px(470 + 80), mainTop + px(11 + 12)); // the search box
    Output("xdotool key --delay 60 ctrl+a Delete");
    ClickAt(px(280 + 80), mainTop + px(10 + 12)); // the theme list
    Screenshot("e2e_empty_lists_opened.png");
    Output("xdotool key Escape");
    NoBoxAfter(program, "e2e_empty_lists_after.png");
    ClickAt(int((shot->Width() / z - 100 + 80) * z), int(20 * z)); // the close button
    EXPECT_EQ(program.WaitExit(60), 0) << program.Errors();
}

// Two backups within a minute from the settings tab of the shipped program: the first is written and
// said so; the second is refused in one box that names the backup it keeps. No damage is told, in a box
// or in the log, and the database stays writable (a setting after it is stored).
TEST(ProgramOnX11, ASecondBackupWithinAMinuteIsRefusedOnceAndNoDamageIsTold) {
    PV_NEEDS_SCREEN(MissingForSession());
    CopiedFolder folder;
    folder.CopyShippedData();
    fs::create_directories(folder.dir + "/Backup");
    Program program(folder.Exe());
    std::shared_ptr<DrawingSurface> shot;
    const Underline design = WaitForDesignTab(program, "e2e_backup_start.png", shot);
    ASSERT_GT(design.y, 0) << program.Errors();
    const double z = shot->Height() >= 900 ? 1.25 : 1.0;
    auto px = [&](double units) { return int(units * z); };
    const int mainTop = px(32 + 48) - 1;
    ASSERT_GT(SettingsTab(design, "e2e_backup_settings.png").y, 0);
    auto backups = [&] { return size_t(std::distance(fs::directory_iterator(folder.dir + "/Backup"), fs::directory_iterator())); };
    // Backup pressed: its box, closed by Return.
    auto press = [&](const std::string& shotName) {
        ClickAt(px(100), mainTop + px(512));
        const std::string box = WholeBoxOnScreen(program, shotName);
        const std::string title = box.empty() ? "" : Trimmed(Output("xdotool getwindowname " + box));
        if (!box.empty()) Answer(program, box);
        NoBoxAfter(program, shotName + "_after.png");
        return title;
    };
    // Pressed until a press writes no new copy: at the latest the second of two presses in one minute
    // (a minute may turn between two presses).
    size_t copies = 0;
    int refusedAt = -1;
    for (int n = 0; n < 4 && refusedAt < 0; ++n) {
        EXPECT_EQ(press("e2e_backup_" + std::to_string(n) + ".png"), "Pellavine Design Studio");
        const size_t now = backups();
        if (now == copies) refusedAt = n;
        copies = now;
    }
    EXPECT_GT(refusedAt, 0) << "no press was refused";
    EXPECT_EQ(copies, size_t(refusedAt));
    // The database is written as before: the chess board behind icons, switched on, is stored.
    ClickAt(px(190), mainTop + px(255));
    SqliteConnection cnn;
    ASSERT_TRUE(cnn.OpenDBReadOnly(folder.dir + "/Database/Pellavine.db", Secret("DatabasePassword")));
    EXPECT_TRUE(WaitFor(
        [&] {
            return cnn.Query("Select Settings From Config")->ValueMatrix(0, 0).ToString().find("\"ShowIconBG\":true") !=
                   std::string::npos;
        },
        30));
    cnn.CloseDB();
    ClickAt(int((shot->Width() / z - 100 + 80) * z), int(20 * z));
    EXPECT_EQ(program.WaitExit(60), 0) << program.Errors();
    const std::string err = program.Errors();
    EXPECT_EQ(err.find("damaged"), std::string::npos) << err;
}

// Starts that end before the main window shows: the system's boxes lie whole on the screen however long
// their text, and name the file, the cause and what to do, in the user's language.
TEST(ProgramStartOnX11, FailedStartsTellWhyInBoxesThatFitTheScreen) {
    PV_NEEDS_SCREEN(MissingForSession());
    const std::string scriptKey = Secret("ScriptKey");
    PV_NEEDS(scriptKey.empty() ? "the build's key material is not there" : "");
    struct Case {
        const char* name;
        std::function<void(const std::string& dir)> prepare;
        std::vector<std::string> env;
        std::vector<std::string> says; // on standard error, where the boxes' whole texts go too
    };
    const std::vector<Case> cases = {
        {"a script error of three hundred lines",
         [&](const std::string& dir) {
             std::ofstream(dir + "/Dat/Pellavine.dat", std::ios::trunc)
                 << sealbox::EncryptValue("function Init() local t = {} for i = 1, 300 do t[i] = 'Tree 4 page ' .. i .. "
                                          "' cell 0: 2nd reference to page' end error(table.concat(t, '\\n')) end",
                                          scriptKey);
         },
         {"LC_ALL=en_US.UTF-8"},
         {"VBScript Fehler: ", "Tree 4 page 300 cell 0", "OpenDB-Error\n\n" + std::string("DIR/Dat/Pellavine.dat\n"),
          "The start-up script does not run:", "install the program again"}},
        {"a main database with another password, in German",
         [](const std::string& dir) {
             fs::remove(dir + "/Database/Pellavine.db");
             SqliteConnection other;
             ASSERT_TRUE(other.CreateNewDB(dir + "/Database/Pellavine.db", "another password"));
         },
         {"LC_ALL=de_DE.UTF-8"},
         {"VBScript Fehler: ", "OpenDB-Error\n\nDIR/Database/Pellavine.db\n",
          "Die Datei lässt sich nicht als Datenbank des Programms öffnen", "An der Datei wurde nichts geändert.",
          "Schließen Sie das Programm und kopieren Sie eine Sicherung über die Datei"}},
    };
    for (size_t k = 0; k < cases.size(); ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(c.name);
        CopiedFolder folder;
        folder.CopyShippedData();
        c.prepare(folder.dir);
        std::vector<std::string> env = c.env;
        env.push_back("PV_HEADLESS");
        Program program(folder.Exe(), env);
        const std::string script = WholeBoxOnScreen(program, "e2e_failed_start_script_" + std::to_string(k) + ".png");
        ASSERT_FALSE(script.empty());
        Answer(program, script);
        const std::string opendb =
            WholeBoxOnScreen(program, "e2e_failed_start_opendb_" + std::to_string(k) + ".png", script);
        ASSERT_FALSE(opendb.empty());
        Answer(program, opendb);
        EXPECT_EQ(program.WaitExit(60), 1);
        std::string err = program.Errors();
        for (std::string says : c.says) {
            if (const size_t at = says.find("DIR"); at != std::string::npos) says.replace(at, 3, folder.dir);
            EXPECT_NE(err.find(says), std::string::npos) << says << "\n" << err.substr(0, 3000);
        }
        EXPECT_EQ(Count(err, ": OpenDB-Error"), 1);
        EXPECT_LT(err.find("VBScript Fehler: "), err.find("OpenDB-Error"));
    }
}

namespace {

// Fills the file system that holds `folder` up with one file there: writes until the system says it is full.
void FillUp(const std::string& folder) {
    const int fd = ::open((folder + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    const std::string block(64 << 10, 'x');
    for (size_t size = block.size(); size > 0; size /= 2)
        while (::write(fd, block.data(), size) > 0) {
        }
    const int error = errno;
    ::close(fd);
    EXPECT_EQ(error, ENOSPC) << std::strerror(error);
}

} // namespace

// The program's main database and its backup folder on a small file system of their own (a private mount in
// a namespace of the program's, where the machine lets a test make one), filled up while the program runs:
// a setting and a backup each answer with one box, the setting's naming the file and the full disk, with
// what to do, never a raw error; the backup's naming its copy and the full disk, and leaving nothing behind.
// Nothing is lost: once there is room again both store, once, and the file is whole.
TEST(ProgramOnX11, AFullDiskIsToldAsAWriteThatCouldNotBeMade) {
    PV_NEEDS_SCREEN(MissingForSession());
    // A user's namespace where the test does not run as root.
    const std::string flags = getuid() == 0 ? "-m" : "-rm";
    const std::string probe = fs::temp_directory_path() / ("pv e2e mount probe " + std::to_string(::getpid()));
    fs::create_directories(probe);
    const std::string refused =
        Output("unshare " + flags + " sh -c 'mount -t tmpfs -o size=64k pv-probe \"$0\" 2>&1 || echo refused' '" +
               probe + "' 2>&1 || echo refused");
    fs::remove(probe);
    if (!refused.empty())
        GTEST_SKIP() << "this machine lets no test mount a file system of its own (" << Trimmed(refused)
                     << "): a full disk is tried through the test stand-in only";

    CopiedFolder folder;
    fs::copy(kApp + "/DocAndImages", folder.dir + "/DocAndImages", fs::copy_options::recursive);
    const std::string shipped = folder.dir + "/shipped";
    fs::create_directories(shipped);
    for (const char* db : {"Pellavine.db", "Resources.db"}) fs::copy_file(kApp + "/Database/" + db, shipped + "/" + db);
    fs::create_directories(folder.dir + "/disk");
    fs::create_directories(folder.dir + "/Backup");
    // Room for the databases, their journals and one copy.
    const uintmax_t size =
        2 * fs::file_size(shipped + "/Pellavine.db") + fs::file_size(shipped + "/Resources.db") + (2 << 20);
    const std::string script = R"(set -e
mount -t tmpfs -o size="$3" pv-full-disk "$1/disk"
mkdir "$1/disk/Database" "$1/disk/Backup"
cp "$2/Pellavine.db" "$2/Resources.db" "$1/disk/Database/"
mount --bind "$1/disk/Database" "$1/Database"
mount --bind "$1/disk/Backup" "$1/Backup"
exec "$1/Pellavine")";
    Program program("/usr/bin/unshare", {}, {flags, "sh", "-c", script, "sh", folder.dir, shipped, std::to_string(size)});
    std::shared_ptr<DrawingSurface> shot;
    const Underline design = WaitForDesignTab(program, "e2e_full_start.png", shot);
    ASSERT_GT(design.y, 0) << program.Errors();
    // The program's folder as the program sees it.
    const std::string seen = "/proc/" + std::to_string(program.pid) + "/root" + folder.dir;
    ASSERT_TRUE(fs::exists(seen + "/disk/Database/Pellavine.db")) << program.Errors();
    const double z = shot->Height() >= 900 ? 1.25 : 1.0;
    auto px = [&](double units) { return int(units * z); };
    const int mainTop = px(32 + 48) - 1;
    ASSERT_GT(SettingsTab(design, "e2e_full_settings.png").y, 0);
    const std::string db = folder.dir + "/Database/Pellavine.db";
    const auto backups = [&] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(seen + "/Backup")) names.push_back(entry.path().filename());
        return names;
    };
    // A database of the program's, copied out to be read: the engine would resolve the way through /proc as
    // a plain link, into this namespace.
    const auto copied = [&](const std::string& file) {
        const std::string copy = folder.dir + "/read.db";
        fs::copy_file(seen + "/" + file, copy, fs::copy_options::overwrite_existing);
        return copy;
    };
    const auto iconBackground = [&] {
        SqliteConnection cnn;
        EXPECT_TRUE(cnn.OpenDBReadOnly(copied("Database/Pellavine.db"), Secret("DatabasePassword"))) << cnn.LastError();
        const bool on = cnn.IsOpen() && cnn.Query("Select Settings From Config")->ValueMatrix(0, 0).ToString().find(
                                            "\"ShowIconBG\":true") != std::string::npos;
        cnn.CloseDB();
        return on;
    };
    const bool before = iconBackground();
    // One box, by its title; Return closes it.
    const auto oneBox = [&](const std::string& shotName) {
        const std::string box = WholeBoxOnScreen(program, shotName);
        const std::string title = box.empty() ? "" : Trimmed(Output("xdotool getwindowname " + box));
        if (!box.empty()) Answer(program, box);
        NoBoxAfter(program, shotName + "_after.png");
        return title;
    };

    FillUp(seen + "/disk");
    // The chess board behind icons, then Backup.
    ClickAt(px(190), mainTop + px(255));
    EXPECT_EQ(oneBox("e2e_full_setting.png"), "Database not writable");
    ClickAt(px(100), mainTop + px(512));
    EXPECT_EQ(oneBox("e2e_full_backup.png"), "Pellavine Design Studio");
    EXPECT_TRUE(backups().empty());
    EXPECT_EQ(iconBackground(), before);
    std::string err = program.Errors();
    EXPECT_NE(err.find("the main database " + db + " could not be written: database or disk is full"), std::string::npos)
        << err;

    // The switch kept its new state though the setting was not stored: clicked back, then once more.
    fs::remove(seen + "/disk/filler");
    ClickAt(px(190), mainTop + px(255));
    NoBoxAfter(program, "e2e_full_setting_room.png");
    ClickAt(px(190), mainTop + px(255));
    NoBoxAfter(program, "e2e_full_setting_changed.png");
    EXPECT_TRUE(WaitFor([&] { return iconBackground() != before; }, 30));
    ClickAt(px(100), mainTop + px(512));
    EXPECT_EQ(oneBox("e2e_full_backup_room.png"), "Pellavine Design Studio");
    const std::vector<std::string> made = backups();
    ASSERT_EQ(made.size(), 1u);
    SqliteConnection copy;
    ASSERT_TRUE(copy.OpenDBReadOnly(copied("Backup/" + made[0]), Secret("DatabasePassword"))) << copy.LastError();
    EXPECT_EQ(copy.PageDamage(), "");
    copy.CloseDB();
    SqliteConnection main;
    ASSERT_TRUE(main.OpenDBReadOnly(copied("Database/Pellavine.db"), Secret("DatabasePassword"))) << main.LastError();
    EXPECT_EQ(main.PageDamage(), "");
    main.CloseDB();

    ClickAt(int((shot->Width() / z - 100 + 80) * z), int(20 * z));
    EXPECT_EQ(program.WaitExit(60), 0) << program.Errors();
    err = program.Errors();
    for (const char* said : {"could not be read", "damaged", "-2147467259"}) EXPECT_EQ(err.find(said), std::string::npos) << err;
}
