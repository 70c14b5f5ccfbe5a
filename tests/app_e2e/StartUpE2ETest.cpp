// The program started under an X server on damaged or unfitting files: the box that tells it lies whole
// on the screen and names the file, the cause and what to do.
#include <gtest/gtest.h>

#include <functional>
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

} // namespace

// 64 random bytes in one page of the shipped main database, its time put back: the program starts, finds
// the damage beside its work and tells it once in a box of its own that fits the screen, naming the file,
// the page and what to do; Return closes it and the program goes on. The damaged bytes stay as they were.
TEST(ProgramStartOnX11, DamageThatKeepsTheFilesSizeAndTimeIsToldInABoxThatFits) {
    PV_NEEDS_SCREEN(MissingForSession());
    CopiedFolder folder;
    folder.CopyShippedData();
    fs::create_directories(folder.dir + "/Backup");
    std::ofstream(folder.dir + "/Backup/Pellavine_202601020304.db") << "a copy";
    const std::string db = folder.dir + "/Database/Pellavine.db";
    const auto pageSize = 1024; // the file format of every build's main database
    const auto page = fs::file_size(db) / pageSize / 2;
    std::string junk(64, '\0');
    std::mt19937 random(65);
    for (char& c : junk) c = char(random());
    const auto time = fs::last_write_time(db);
    {
        std::fstream f(db, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(std::streamoff(page * pageSize + 100));
        f.write(junk.data(), std::streamsize(junk.size()));
    }
    fs::last_write_time(db, time);

    Program program(folder.Exe());
    std::shared_ptr<DrawingSurface> shot;
    ASSERT_GT(WaitForDesignTab(program, "e2e_damaged_start.png", shot).y, 0) << program.Errors();
    const std::string box = WholeBoxOnScreen(program, "e2e_damaged_told.png");
    ASSERT_FALSE(box.empty());
    EXPECT_EQ(Trimmed(Output("xdotool getwindowname " + box)), "Damaged database");
    const std::string err = program.Errors();
    EXPECT_NE(err.find("the main database " + db + " is damaged: the check of its pages found: HMAC verification "
                       "failed for page " + std::to_string(page + 1)),
              std::string::npos)
        << err;
    Answer(program, box);
    ASSERT_EQ(program.WaitExit(0), -1) << "the program ended: " << program.Errors();
    // The close button (70 units into the 100-unit group at the right edge, at zoom 1.25): no question,
    // the design is unchanged.
    const double z = shot->Height() >= 900 ? 1.25 : 1.0;
    ClickAt(int((shot->Width() / z - 100 + 80) * z), int(20 * z));
    EXPECT_EQ(program.WaitExit(60), 0) << program.Errors();
    std::ifstream in(db, std::ios::binary);
    in.seekg(std::streamoff(page * pageSize + 100));
    std::string now(64, '\0');
    in.read(now.data(), 64);
    EXPECT_EQ(now, junk);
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
