// What the project tells a newcomer: the README's layout table names folders that are there, the hint
// that scripts/run prints without a display can be pasted as it stands, and the test command's counts
// name every case, also those of a test process that ended early.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

using namespace std;
namespace fs = std::filesystem;

namespace {

const string Src = PV_SOURCE_DIR;

string ReadAll(const fs::path& path) {
    ifstream in(path, ios::binary);
    return string((istreambuf_iterator<char>(in)), {});
}

void WriteScript(const fs::path& path, const string& text) {
    ofstream(path, ios::binary) << text;
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
}

// Runs a command through sh; its standard output and exit code.
pair<string, int> Shell(const string& command) {
    string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return {"", -1};
    array<char, 4096> buffer{};
    for (size_t n; (n = fread(buffer.data(), 1, buffer.size(), p)) > 0;) out.append(buffer.data(), n);
    const int status = ::pclose(p);
    return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// A single-quoted word for sh.
string Quoted(const string& s) {
    string q = "'";
    for (char c : s) q += c == '\'' ? string("'\\''") : string(1, c);
    return q + "'";
}

} // namespace

TEST(ProjectDocs, TheReadmeLayoutNamesOnlyFoldersThatExist) {
    const string readme = ReadAll(Src + "/README.md");
    const size_t start = readme.find("## Layout");
    ASSERT_NE(start, string::npos);
    // The table's rows: the folders of the sources.
    string table;
    istringstream lines(readme.substr(start, readme.find("\n## ", start + 1) - start));
    for (string line; getline(lines, line);)
        if (line.rfind("| `", 0) == 0) table += line.substr(0, line.find(" |", 2)) + "\n";
    const regex folder("`([A-Za-z0-9_./-]+/)`");
    int named = 0;
    for (sregex_iterator it(table.begin(), table.end(), folder), end; it != end; ++it) {
        const string name = (*it)[1];
        ++named;
        EXPECT_TRUE(fs::is_directory(Src + "/" + name)) << name << " is listed but not there";
    }
    EXPECT_GT(named, 10);
}

// The run script in a copy of the project whose path holds a blank and a quote, with the set-up and
// the build stood in for: without a display it prints one line to paste; pasted from another folder,
// that line hands xvfb-run the program's whole path as one argument.
TEST(ProjectDocs, TheRunScriptsXvfbHintCanBePasted) {
    const fs::path root = fs::temp_directory_path() / ("pv_run " + to_string(::getpid()) + " it's");
    fs::remove_all(root);
    fs::create_directories(root / "scripts");
    fs::create_directories(root / "bin");
    fs::copy_file(Src + "/scripts/run", root / "scripts/run");
    fs::copy_file(Src + "/scripts/build-program", root / "scripts/build-program");
    WriteScript(root / "scripts/setup", "exit 0\n");
    WriteScript(root / "bin/cmake", "#!/bin/sh\nexit 0\n");
    // Prints each argument on a line of its own.
    WriteScript(root / "bin/xvfb-run", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done\n");
    const string path = "PATH=" + Quoted((root / "bin").string()) + ":\"$PATH\"";

    auto [printed, code] = Shell("cd / && env -u DISPLAY -u WAYLAND_DISPLAY " + path + " bash " +
                               Quoted((root / "scripts/run").string()) + " 2>/dev/null");
    EXPECT_EQ(code, 1);
    string hint;
    istringstream lines(printed);
    for (string line; getline(lines, line);)
        if (line.rfind("  xvfb-run ", 0) == 0) hint = line;
    ASSERT_FALSE(hint.empty()) << printed;

    auto [args, pasted] = Shell("cd / && " + path + " bash -c " + Quoted(hint));
    EXPECT_EQ(pasted, 0) << hint;
    EXPECT_EQ(args, "-a\n-s\n-screen 0 1920x1080x24\n" + (root / "build/app/Pellavine").string() + "\n") << hint;
    fs::remove_all(root);
}

// A test process that a sanitizer report ends in its third case writes no report of its own: the
// suite's runner writes it from the output, and the counts name the case the process ended in and the
// case it never reached. Every case of a process that left no report at all (killed at its time limit)
// counts as not run; a process that wrote its report keeps it as it is.
TEST(ProjectDocs, TheCountsNameTheCasesATestProcessEndedBeforeRunning) {
    const fs::path root = fs::temp_directory_path() / ("pv_counts " + to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "results");
    fs::create_directories(root / "cases");
    WriteScript(root / "crashes",
                "#!/bin/sh\n"
                "printf '[ RUN      ] S.One\\n[       OK ] S.One (1 ms)\\n[ RUN      ] S.Two\\n"
                "[  SKIPPED ] S.Two (0 ms)\\n[ RUN      ] S.Three\\n==1==ERROR: AddressSanitizer: heap-use-after-free\\n'\n"
                "kill -ABRT $$\n");
    // Writes its own report where GoogleTest would.
    WriteScript(root / "reports",
                "#!/bin/sh\n"
                "xml=${1#--gtest_output=xml:}\n"
                "printf '<testsuites>\\n<testcase name=\"Fine\" status=\"run\" result=\"completed\" "
                "classname=\"R\" />\\n</testsuites>\\n' >\"$xml\"\n");
    ofstream(root / "cases/crashes.1.txt") << "S.One\nS.Two\nS.Three\nS.Four\n";
    ofstream(root / "cases/reports.1.txt") << "R.Fine\n";
    ofstream(root / "cases/killed.1.txt") << "K.Only\n";
    const string runner = Quoted(Src + "/tests/support/run-suite");

    auto [crashed, crashCode] = Shell(runner + " " + Quoted((root / "cases/crashes.1.txt").string()) + " " +
                                      Quoted((root / "results/crashes.1.xml").string()) + " " +
                                      Quoted((root / "crashes").string()) + " 2>&1");
    EXPECT_NE(crashCode, 0);
    EXPECT_NE(crashed.find("AddressSanitizer: heap-use-after-free"), string::npos) << crashed;
    EXPECT_NE(crashed.find("ended in S.Three"), string::npos) << crashed;
    EXPECT_NE(crashed.find("did not run: S.Four"), string::npos) << crashed;
    const string xml = (root / "results/reports.1.xml").string();
    auto [reported, reportCode] = Shell(runner + " " + Quoted((root / "cases/reports.1.txt").string()) + " " +
                                        Quoted(xml) + " " + Quoted((root / "reports").string()) + " " +
                                        Quoted("--gtest_output=xml:" + xml) + " 2>&1");
    EXPECT_EQ(reportCode, 0) << reported;
    EXPECT_NE(ReadAll(xml).find("name=\"Fine\""), string::npos);

    auto [counts, code] = Shell("bash " + Quoted(Src + "/scripts/test-counts") + " " +
                                Quoted((root / "results").string()) + " " + Quoted((root / "cases").string()));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(counts, "failed: S.Three\n"
                      "did not run: S.Four\n"
                      "did not run: K.Only (its process left no report)\n"
                      "tests: 2 passed, 1 failed, 1 skipped, 2 did not run\n");
    fs::remove_all(root);
}

// A case that makes no progress within the runner's limit ends its process and everything the process
// started, however many cases came before; the report names the case as hung and the rest as not run.
// Cases that each end within the limit pass however long the process takes in all.
TEST(ProjectDocs, TheRunnerEndsAProcessWhoseCaseHangs) {
    const fs::path root = fs::temp_directory_path() / ("pv_hang " + to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    WriteScript(root / "hangs",
                "#!/bin/sh\n"
                "printf '[ RUN      ] H.Quick\\n[       OK ] H.Quick (1 ms)\\n[ RUN      ] H.Stuck\\n'\n"
                "sleep 600 &\n"
                "echo $! >\"$(dirname \"$0\")/child\"\n"
                "wait\n");
    WriteScript(root / "steady",
                "#!/bin/sh\n"
                "for i in 1 2 3 4 5 6 7 8; do\n"
                "  printf '[ RUN      ] S.Step\\n'; sleep 0.5; printf '[       OK ] S.Step (500 ms)\\n'\n"
                "done\n");
    ofstream(root / "hangs.txt") << "H.Quick\nH.Stuck\nH.Never\n";
    ofstream(root / "steady.txt") << "S.Step\n";
    const string runner = Quoted(Src + "/tests/support/run-suite") + " --hang 3 ";

    const string xml = (root / "hangs.xml").string();
    auto [out, code] = Shell(runner + Quoted((root / "hangs.txt").string()) + " " + Quoted(xml) + " " +
                             Quoted((root / "hangs").string()) + " 2>&1");
    EXPECT_NE(code, 0);
    EXPECT_NE(out.find("H.Stuck made no progress for 3 s"), string::npos) << out;
    const string report = ReadAll(xml);
    EXPECT_NE(report.find("name=\"Quick\" classname=\"H\" status=\"run\" result=\"completed\" />"), string::npos) << report;
    EXPECT_NE(report.find("name=\"Stuck\" classname=\"H\" status=\"run\" result=\"completed\"><failure message=\"the case "
                          "made no progress for 3 s and was ended\""),
              string::npos)
        << report;
    EXPECT_NE(report.find("name=\"Never\" classname=\"H\" status=\"notrun\""), string::npos) << report;
    // Ended, or a zombie that nobody reaps (an orphan's parent may be a container's first process).
    string child = ReadAll(root / "child");
    child.erase(child.find_last_not_of("\n") + 1);
    const string stat = ReadAll("/proc/" + child + "/stat");
    const auto state = stat.rfind(") ");
    EXPECT_TRUE(stat.empty() || (state != string::npos && stat[state + 2] == 'Z')) << "the process's child outlived it: " << stat;

    const string steady = Shell(runner + Quoted((root / "steady.txt").string()) + " " +
                                Quoted((root / "steady.xml").string()) + " " + Quoted((root / "steady").string()) + " 2>&1")
                              .first;
    EXPECT_EQ(steady.find("no progress"), string::npos) << steady;
    fs::remove_all(root);
}
