// What the import dialogs do to the library, on a main database of its own: SVG files stored as icons,
// styles and themes added and deleted, icon database files merged and written.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <thread>

#include "ImportFixtures.h"
#include "tests/support/HostileDrawings.h"
#include "model/modPixelOps.h"
#include "data/SchemaScripts.h"
#include "platform/core/VbError.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/cRecordset.h"
#include "platform/gfx/DrawingSurface.h"
#include "platform/gfx/SvgRenderer.h"
#include "platform/io/FileSystem.h"
#include "select/DrawingWorkers.h"
#include "select/modLibraryImport.h"

using namespace pv;
namespace fs = std::filesystem;
namespace li = pv::modLibraryImport;

namespace {

using importtest::kPassword;
using importtest::kStar;
using importtest::Svg;
using importtest::Unhurried;
// A drawing that fills exactly the top-left quarter of its canvas.
const std::string kQuarter = Svg("<rect x=\"0\" y=\"0\" width=\"128\" height=\"128\" fill=\"#0000ff\"/>");

std::string Gzip(const std::string& text) {
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, text.size()) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = uInt(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

struct TempDir {
    std::string path;
    explicit TempDir(const std::string& name) {
        static int made = 0;
        path = (fs::temp_directory_path() /
                ("pv libimport " + name + " " + std::to_string(::getpid()) + "-" + std::to_string(++made)))
                   .string();
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    void Write(const std::string& name, const std::string& content) const {
        std::ofstream(path + "/" + name, std::ios::binary) << content;
    }
    // icon000.svg, icon001.svg, ...: count files of the same content.
    void WriteNumbered(int count, const std::string& content) const {
        char name[32];
        for (int i = 0; i < count; ++i) {
            std::snprintf(name, sizeof name, "icon%03d.svg", i);
            Write(name, content);
        }
    }
};

// A main database with styles 1 "Bold", 2 "Pellavine", 3 "Design Elements" and themes 19 "People",
// 20 "Arrows"; image 1 is a "Bold"/"People" icon.
struct Library {
    TempDir dir{"main"};
    std::shared_ptr<SqliteConnection> shared = SqliteConnection::Create();
    SqliteConnection& cnn = *shared;
    Library() {
        schema::CreateMainDatabase(cnn, dir.path + "/Pellavine.db");
        cnn.ExecuteSql("Insert Into Styles (ID, Name) Values (1, 'Bold'), (2, 'Pellavine'), (3, 'Design Elements')");
        cnn.ExecuteSql("Insert Into Themes (ID, Name) Values (19, 'People'), (20, 'Arrows')");
        cnn.ExecuteSql("Insert Into Images (ID, Name, SVG, Styles_ID, Themes_ID) Values (1, 'Heart', ?, 1, 19)",
                       {Variant(Bytes(kStar.begin(), kStar.end()))});
    }
    int Count(const std::string& sql, std::initializer_list<Variant> values = {}) {
        return cnn.Query(sql, values)->ValueMatrix(0, 0).ToInt();
    }
    std::shared_ptr<cRecordset> Rows(const std::string& sql) { return cnn.Query(sql); }
};

// The pixels of a drawing rendered into a 256 x 256 square.
std::shared_ptr<DrawingSurface> Render(const Bytes& svg) {
    auto s = DrawingSurface::NewImage(256, 256);
    SvgRenderer r;
    r.ParseSvg(svg);
    r.RenderSvg(*s->NewContext(), 0, 0, 256, 256);
    return s;
}

Bytes ToBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Words up to `size` characters.
std::string PlainText(size_t size) {
    std::string text;
    while (text.size() < size) text += "lorem ipsum dolor sit amet ";
    return text.substr(0, size);
}

// 4.6 KB: an entity of 1,000 characters used 900 times in a text, within the entity bound.
std::string LongTextThroughAnEntity() {
    std::string refs;
    for (int i = 0; i < 900; ++i) refs += "&e;";
    return "<!DOCTYPE svg [<!ENTITY e \"" + PlainText(1000) + "\">]>" + Svg("<text y=\"99\">" + refs + "</text>");
}

// True when this process has no child process, running or ended.
bool NoProcessLeft() {
    int status = 0;
    return waitpid(-1, &status, WNOHANG) < 0 && errno == ECHILD;
}


// The program's drawing workers, from the build.
DrawingWorkers Workers(unsigned count = 2) { return DrawingWorkers(PV_DRAWING_WORKER, count, Unhurried()); }

// The worker's program with stand-in drawing steps (tests/select/standin): a file "pv-step:hold\n" is never
// answered, "pv-step:wait-for PATH\nDRAWING" is DRAWING once the file PATH is there.
DrawingWorkers StandIns(unsigned count) { return DrawingWorkers(PV_STAND_IN_WORKER, count, Unhurried()); }

int32_t Import(SqliteConnection& cnn, const DirectoryListing& files, int32_t style, int32_t theme, bool fit,
               bool designElement, unsigned workers = 2, const std::function<void()>& whileWaiting = nullptr) {
    DrawingWorkers drawing = Workers(workers);
    return li::ImportSvgFiles(cnn, files, style, theme, fit, designElement, drawing, whileWaiting);
}

li::MergeResult Merge(SqliteConnection& main, const std::string& path, const std::string& password) {
    DrawingWorkers drawing = Workers(1);
    return li::MergeIconDatabase(main, path, password, drawing);
}

// Pixel by pixel a stored drawing matches its source: alpha within a small tolerance (antialiased edges), and
// no more than a sliver of pixels differing at all.
void ExpectDrawnAlike(const Bytes& source, const Bytes& stored) {
    auto a = Render(source), b = Render(stored);
    PixelView2D<uint32_t> pa, pb;
    ASSERT_TRUE(a->BindPixels2D(pa));
    ASSERT_TRUE(b->BindPixels2D(pb));
    int differing = 0, worst = 0, drawn = 0;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const int d = std::abs(int(pa(x, y) >> 24) - int(pb(x, y) >> 24));
            worst = std::max(worst, d);
            differing += d > 8;
            drawn += (pa(x, y) >> 24) == 255;
        }
    a->ReleasePixels2D(pa);
    b->ReleasePixels2D(pb);
    EXPECT_GT(drawn, 5000);
    EXPECT_LT(differing, 256 * 256 / 200) << "worst alpha difference " << worst;
}

// The description of the error the step raises; "" when it raises none.
template <class F>
std::string RaisedText(F&& step) {
    try {
        step();
    } catch (const VbError& e) {
        return e.Description();
    }
    return "";
}

} // namespace

TEST(SvgImport, IconNamesAreTheFileNamesUpToTheirFirstDot) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"star.svg", "star"}, {"star.filled.svg", "star"}, {"arrow.left.svgz", "arrow"}, {"README", "README"},
        {"Ünïcode name.svg", "Ünïcode name"},
    };
    for (auto [file, name] : cases) EXPECT_EQ(li::IconNameOfFile(file), name) << file;
}

TEST(SvgImport, EveryFileOfTheFolderBecomesARowOfTheChosenStyleAndTheme) {
    Library lib;
    TempDir folder("star");
    folder.Write("star.svg", kStar);
    folder.Write("star.filled.svg", kStar);
    folder.Write("star.svgz", Gzip(kStar));
    folder.Write("notes.txt", "not a drawing");
    const auto files = FileSystem::ListFiles(folder.path, li::SvgFilePatterns);
    ASSERT_EQ(files.Count(), 3u);
    EXPECT_EQ(Import(lib.cnn, files, 1, 20, true, false), 3);
    auto rows = lib.Rows("Select Name, Styles_ID, Themes_ID, Custom, Zoom, OffsetX, OffsetY, Overlay, SVG From Images "
                         "Where ID > 1 Order By ID");
    ASSERT_EQ(rows->RecordCount(), 3);
    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(rows->ValueMatrix(r, 0).ToString(), "star");
        EXPECT_EQ(rows->ValueMatrix(r, 1).ToInt(), 1);
        EXPECT_EQ(rows->ValueMatrix(r, 2).ToInt(), 20);
        EXPECT_EQ(rows->ValueMatrix(r, 3).ToInt(), -1);
        EXPECT_EQ(rows->ValueMatrix(r, 4).ToDouble(), 100);
        EXPECT_EQ(rows->ValueMatrix(r, 5).ToDouble(), 0);
        EXPECT_EQ(rows->ValueMatrix(r, 6).ToDouble(), 0);
        EXPECT_EQ(rows->ValueMatrix(r, 7).ToInt(), 0) << "a column the run leaves to the table's default";
    }
    // The unpacked and the packed file give the same document.
    EXPECT_EQ(rows->ValueMatrix(0, 8).ToBytes(), rows->ValueMatrix(2, 8).ToBytes());
    // The same folder again: every icon twice.
    EXPECT_EQ(Import(lib.cnn, files, 1, 20, true, false), 3);
    EXPECT_EQ(lib.Count("Select count(*) From Images Where Name = 'star'"), 6);
}

TEST(SvgImport, StoredDocumentsDrawLikeTheirSourceInTheFormTheColourFiltersRewrite) {
    Library lib;
    TempDir folder("render");
    folder.Write("star.svg", kStar);
    ASSERT_EQ(Import(lib.cnn, FileSystem::ListFiles(folder.path, li::SvgFilePatterns), 1, 19, false, false), 1);
    const Bytes stored = lib.Rows("Select SVG From Images Where Name = 'star'")->ValueMatrix(0, 0).ToBytes();
    const std::string text(stored.begin(), stored.end());
    // The colour as a percentage rgb inside a style attribute.
    const size_t fill = text.find("fill:rgb(100%,50.19");
    ASSERT_NE(fill, std::string::npos) << text;
    EXPECT_LT(text.rfind("style=\"", fill), fill);
    EXPECT_NE(text.find("viewBox=\"0 0 256 256\""), std::string::npos) << text;
    ExpectDrawnAlike(ToBytes(kStar), stored);
}

TEST(SvgImport, DesignElementsAreStoredEnlargedWithTheZoomAndOffsetsOfTheirPlace) {
    struct Case {
        bool fit, designElement;
        double zoom, offset;
    };
    const std::vector<Case> cases = {
        {false, true, 50, -25},
        {true, true, 100, 0},
        {false, false, 100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "fit " << c.fit << " design element " << c.designElement);
        Library lib;
        TempDir folder("quarter");
        folder.Write("quarter.svg", kQuarter);
        Import(lib.cnn, FileSystem::ListFiles(folder.path, li::SvgFilePatterns), 3, 19, c.fit, c.designElement);
        auto row = lib.Rows("Select Zoom, OffsetX, OffsetY, SVG From Images Where Name = 'quarter'");
        ASSERT_EQ(row->RecordCount(), 1);
        EXPECT_DOUBLE_EQ(row->ValueMatrix(0, 0).ToDouble(), c.zoom);
        EXPECT_DOUBLE_EQ(row->ValueMatrix(0, 1).ToDouble(), c.offset);
        EXPECT_DOUBLE_EQ(row->ValueMatrix(0, 2).ToDouble(), c.offset);
        // Fitted, the quarter fills the whole square; unfitted, it stays in its quarter.
        auto s = Render(row->ValueMatrix(0, 3).ToBytes());
        PixelView2D<uint32_t> v;
        ASSERT_TRUE(s->BindPixels2D(v));
        const bool fitted = c.fit || c.designElement;
        EXPECT_EQ(v(250, 250) >> 24, fitted ? 255u : 0u);
        EXPECT_EQ(v(5, 5) >> 24, 255u);
        s->ReleasePixels2D(v);
    }
}

// The files are normalised by several workers; the rows are those of normalising each file alone, in
// the listing's order: the same bytes, zoom and offsets. Drawings of every size follow each other, so a
// measurement left over from the one before would show in the design elements' offsets.
TEST(SvgImport, RowsAreThoseOfNormalisingEachFileAloneInOrder) {
    TempDir folder("order");
    for (int i = 0; i < 24; ++i) {
        const double side = 16 + (i * 37) % 220, x = (i * 53) % int(256 - side), y = (i * 29) % int(256 - side);
        std::string body = "<rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\"" +
                           std::to_string(side) + "\" height=\"" + std::to_string(side / 2) + "\" fill=\"#3366cc\"/>";
        if (i % 3 == 1) body += "<circle cx=\"128\" cy=\"128\" r=\"20\" fill=\"#A78BFA\" opacity=\"0.2\"/>";
        char name[32];
        std::snprintf(name, sizeof name, "drawing%02d.svg", i);
        folder.Write(name, i % 5 == 4 ? kStar : Svg(body));
    }
    const auto files = FileSystem::ListFiles(folder.path, li::SvgFilePatterns);
    ASSERT_EQ(files.Count(), 24u);
    for (auto [fit, designElement] : {std::pair{false, true}, std::pair{true, false}}) {
        SCOPED_TRACE(testing::Message() << "fit " << fit << " design element " << designElement);
        Library lib;
        ASSERT_EQ(Import(lib.cnn, files, 3, 19, fit, designElement), 24);
        auto rows = lib.Rows("Select Name, SVG, Zoom, OffsetX, OffsetY From Images Where ID > 1 Order By ID");
        ASSERT_EQ(rows->RecordCount(), 24);
        for (int r = 0; r < 24; ++r) {
            SCOPED_TRACE(r);
            const auto alone = modPixelOps::NormaliseImportedSvg(FileSystem::ReadAllBytes(files.FullPath(r)), fit,
                                                                 designElement);
            EXPECT_EQ(rows->ValueMatrix(r, 0).ToString(), li::IconNameOfFile(files.Item(r).Name));
            EXPECT_EQ(rows->ValueMatrix(r, 1).ToBytes(), alone.svg);
            EXPECT_EQ(rows->ValueMatrix(r, 2).ToDouble(), alone.zoom);
            EXPECT_EQ(rows->ValueMatrix(r, 3).ToDouble(), alone.offsetX);
            EXPECT_EQ(rows->ValueMatrix(r, 4).ToDouble(), alone.offsetY);
        }
    }
}

TEST(SvgImport, OneUnreadableFileStoresNothing) {
    Library lib;
    TempDir folder("bad");
    for (int i = 0; i < 9; ++i) folder.Write("icon" + std::to_string(i) + ".svg", kStar);
    folder.Write("icon5b.svg", "<svg this is not");
    const auto files = FileSystem::ListFiles(folder.path, li::SvgFilePatterns);
    ASSERT_EQ(files.Count(), 10u);
    EXPECT_THROW(Import(lib.cnn, files, 1, 19, true, false), li::DrawingRefused);
    EXPECT_EQ(lib.Count("Select count(*) From Images"), 1);
    // Of two bad files the first in the listing is reported.
    folder.Write("icon2b.svg", "");
    try {
        Import(lib.cnn, FileSystem::ListFiles(folder.path, li::SvgFilePatterns), 1, 19, true, false);
        ADD_FAILURE() << "imported";
    } catch (const li::DrawingRefused& e) {
        EXPECT_EQ(e.What(), folder.path + "/icon2b.svg");
        EXPECT_EQ(e.Why().cause, SvgRefusal::Cause::Undrawable);
    }
    EXPECT_EQ(lib.Count("Select count(*) From Images"), 1);
}

// Drawings the library does not take: too large as a file or once normalised, with entities that expand
// beyond the SVG reader's bound, with too much text; and the drawings that ended or held the program when it
// drew them itself: a kernel that makes the SVG library panic, noise of a billion octaves, paths whose edges
// cross each other millions of times, 500 filter steps, a stroke a thousand times as wide as the drawing with
// round joins at 100,000 points. Each is that file's one refusal with its cause: the run stores nothing,
// names the file, and leaves no worker behind.
TEST(SvgImport, DrawingsBeyondTheLibrarysLimitsAreRefusedWithTheirCauseAndStoreNothing) {
    using Cause = SvgRefusal::Cause;
    // Noise over the square, drawn 50 times: a few kilobytes that the re-recording wrote as 50 pictures of
    // more than 16 MiB in all; 50 filter steps now take too long already.
    std::string noise = "<defs><filter id=\"t\"><feTurbulence baseFrequency=\"0.9\"/></filter></defs>";
    for (int i = 0; i < 50; ++i) noise += "<rect width=\"256\" height=\"256\" filter=\"url(#t)\"/>";
    const std::string block(20000, 'x');
    std::string refs;
    for (int i = 0; i < 100; ++i) refs += "&block;";
    struct Case {
        const char* what;
        std::string drawing;
        SvgRefusal why;
    };
    const Case cases[] = {
        {"larger than 16 MiB", Svg("<!-- " + std::string(li::MaxDrawingBytes, 'x') + " --><rect width=\"9\" height=\"9\"/>"),
         {Cause::Larger, 16}},
        {"entities beyond 1 MiB", "<!DOCTYPE svg [<!ENTITY block \"" + block + "\">]>" + Svg("<desc>" + refs + "</desc>"),
         {Cause::Entities, 1}},
        {"50 noise filters over the square", Svg(noise), {Cause::Costly}},
        // Text takes time with the square of its length: these took the import 16 minutes and 2.5 GB.
        {"900 KB of text through an entity", LongTextThroughAnEntity(), {Cause::Text, 1000}},
        {"100 KB of plain text", Svg("<text y=\"99\">" + PlainText(100000) + "</text>"), {Cause::Text, 1000}},
        {"a kernel of 21 x 21", hostile::PanickingKernel(), {Cause::Undrawable}},
        {"a kernel of 401 x 1", hostile::Kernel(401, 1), {Cause::Undrawable}},
        {"a billion octaves of noise", hostile::EndlessTurbulence(), {Cause::Costly}},
        {"20,000 points at random, even-odd", hostile::RandomEvenOddPath(20000), {Cause::Costly}},
        {"200,000 points at random, even-odd", hostile::RandomEvenOddPath(200000), {Cause::Costly}},
        {"a star of 20,001 corners", hostile::Star(20001), {Cause::Costly}},
        {"500 chained blurs and dilations", hostile::ChainedFilter(250), {Cause::Costly}},
        {"100,000 round joins 100,000 wide", hostile::WideRoundStroke(100000, 100000), {Cause::Points, 250000}},
        {"a kernel whose order stands in a style", hostile::KernelOrderedByStyle("style"), {Cause::Undrawable}},
        {"20,000 [id*=] rules over 500 rectangles", hostile::IdSubstringRules(20000, 500), {Cause::StyleSteps, 100000000}},
        {"30,000 rectangles under one mask", hostile::MaskedRects(30000), {Cause::Masks, 100}},
        {"an element of 1,001 attributes", hostile::ManyAttributes(1001, 1001), {Cause::ElementAttributes, 1000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Library lib;
        TempDir folder("limits");
        folder.Write("star.svg", kStar);
        folder.Write("wide.svg", c.drawing);
        try {
            Import(lib.cnn, FileSystem::ListFiles(folder.path, li::SvgFilePatterns), 1, 19, false, false);
            ADD_FAILURE() << "imported";
        } catch (const li::DrawingRefused& e) {
            EXPECT_EQ(e.What(), folder.path + "/wide.svg");
            EXPECT_EQ(e.Why(), c.why) << e.Description();
        }
        EXPECT_EQ(lib.Count("Select count(*) From Images"), 1);
        EXPECT_TRUE(NoProcessLeft());
    }
}

// A worker killed while it draws a file of the run: that file's refusal, nothing of the run stored, and no
// process left behind.
TEST(SvgImport, AWorkerKilledMidFileStoresNothingAndLeavesNoProcess) {
    Library lib;
    TempDir folder("killed");
    folder.Write("a.svg", kStar);
    folder.Write("b.svg", "pv-step:hold\n"); // drawn until the worker is killed
    {
        DrawingWorkers workers = StandIns(1);
        // Started and ready before the run, so that the run's first file is drawn at once.
        workers.Run(
            1, [](size_t) { return DrawingWorkers::Job{ToBytes(kStar), nullptr, {}, true, false}; },
            [](size_t, DrawingWorkers::Result& r) { ASSERT_FALSE(r.refusal); });
        ASSERT_EQ(workers.Processes().size(), 1u);
        const pid_t worker = workers.Processes()[0];
        bool killed = false;
        try {
            li::ImportSvgFiles(lib.cnn, FileSystem::ListFiles(folder.path, li::SvgFilePatterns), 1, 19, true, false,
                               workers, [&] {
                                   if (!killed) kill(worker, SIGKILL);
                                   killed = true;
                               });
            ADD_FAILURE() << "imported";
        } catch (const li::DrawingRefused& e) {
            EXPECT_EQ(e.Why().cause, SvgRefusal::Cause::Undrawable);
        }
        EXPECT_TRUE(killed);
        EXPECT_EQ(lib.Count("Select count(*) From Images"), 1);
        EXPECT_FALSE(lib.cnn.InTransaction());
        EXPECT_TRUE(workers.Processes().empty());
        EXPECT_NE(kill(worker, 0), 0) << "the worker is still there";
    }
    EXPECT_TRUE(NoProcessLeft());
}

// The files are drawn by the workers while the calling thread runs the window's loop: the worker draws its
// file only once the loop has run, on the calling thread, and the rows are those of a run without it.
TEST(SvgImport, TheCallingThreadKeepsItsLoopWhileAFileIsDrawn) {
    Library lib;
    TempDir folder("loop");
    const std::string looped = folder.path + "/looped";
    folder.Write("star.svg", "pv-step:wait-for " + looped + "\n" + kStar);
    const auto caller = std::this_thread::get_id();
    int calls = 0;
    bool onCaller = true;
    const auto files = FileSystem::ListFiles(folder.path, li::SvgFilePatterns);
    DrawingWorkers workers = StandIns(1);
    EXPECT_EQ(li::ImportSvgFiles(lib.cnn, files, 1, 19, true, false, workers,
                                 [&] {
                                     ++calls;
                                     onCaller = onCaller && std::this_thread::get_id() == caller;
                                     std::ofstream{looped};
                                 }),
              1);
    EXPECT_GT(calls, 0);
    EXPECT_TRUE(onCaller) << "the loop ran on another thread";
    EXPECT_EQ(lib.Count("Select count(*) From Images"), 2);
}

// More files than one write takes: the rows go in pieces, and a bad file after the first pieces still
// leaves none of them stored.
TEST(SvgImport, ManyFilesAreStoredAllOrNothing) {
    TempDir folder("many");
    folder.WriteNumbered(150, kStar);
    {
        Library lib;
        EXPECT_EQ(Import(lib.cnn, FileSystem::ListFiles(folder.path, li::SvgFilePatterns), 1, 19, true,
                                     false),
                  150);
        EXPECT_EQ(lib.Count("Select count(*) From Images"), 151);
    }
    folder.Write("icon149b.svg", "<svg this is not");
    Library lib;
    EXPECT_THROW(Import(lib.cnn, FileSystem::ListFiles(folder.path, li::SvgFilePatterns), 1, 19, true,
                                    false),
                 VbError);
    EXPECT_EQ(lib.Count("Select count(*) From Images"), 1);
    EXPECT_FALSE(lib.cnn.InTransaction());
}

// Rows of more pages than the import keeps in memory while its workers draw: they are written to the file
// before the commit, and a bad last file still leaves the library as it was, on disk too. The
// connection's page cache setting is the same after the run, whether it stored or failed.
TEST(SvgImport, RowsBeyondThePagesKeptInMemoryAreStoredAllOrNothing) {
    // A polygon of 1,000 corners: kilobytes of path in each stored document, a few pages per row.
    std::string points;
    for (int k = 0; k < 1000; ++k)
        points += std::to_string(128 + (k % 2 ? 60 : 120) * std::cos(k * 0.00628)) + "," +
                  std::to_string(128 + (k % 2 ? 60 : 120) * std::sin(k * 0.00628)) + " ";
    const std::string polygon = Svg("<polygon points=\"" + points + "\" fill=\"#336699\"/>");
    TempDir folder("pages");
    folder.WriteNumbered(80, polygon);
    Library lib;
    lib.cnn.ExecuteSql("PRAGMA cache_size = -3000");
    const auto cacheSize = [&] { return lib.Count("PRAGMA cache_size"); };
    const auto pages = [&] { return lib.Count("PRAGMA page_count"); };
    const int pagesBefore = pages();
    ASSERT_EQ(Import(lib.cnn, FileSystem::ListFiles(folder.path, li::SvgFilePatterns), 1, 19, true, false,
                                 3),
              80);
    EXPECT_EQ(cacheSize(), -3000);
    const int pagesStored = pages();
    // More than the pages kept in memory during the run.
    EXPECT_GT(pagesStored - pagesBefore, 400);

    folder.Write("icon999.svg", "<svg this is not");
    EXPECT_THROW(Import(lib.cnn, FileSystem::ListFiles(folder.path, li::SvgFilePatterns), 1, 19, true,
                                    false, 3),
                 VbError);
    EXPECT_FALSE(lib.cnn.InTransaction());
    EXPECT_EQ(cacheSize(), -3000);
    EXPECT_EQ(pages(), pagesStored);
    EXPECT_EQ(lib.Count("Select count(*) From Images"), 81);
    const std::string path = lib.dir.path + "/Pellavine.db";
    EXPECT_EQ(int64_t(fs::file_size(path)), int64_t(pagesStored) * lib.Count("PRAGMA page_size"));
    EXPECT_FALSE(fs::exists(path + "-journal"));
    const auto reopened = SqliteConnection::Create();
    ASSERT_TRUE(reopened->OpenDBReadOnly(path, ""));
    EXPECT_EQ(reopened->Query("PRAGMA quick_check")->ValueMatrix(0, 0).ToString(), "ok");
    EXPECT_EQ(reopened->Query("Select count(*) From Images")->ValueMatrix(0, 0).ToInt(), 81);
}

TEST(StylesAndThemes, TheListsCountTheImagesOfEveryStyleAndTheme) {
    EXPECT_EQ(li::StylesListSQL(false),
              "SELECT  Styles.ID,  Styles.Name, COUNT(Images.ID) AS Count_total FROM Styles LEFT OUTER JOIN Images ON "
              "( Styles.ID = Images.Styles_ID )where Styles.Name <> 'Pellavine' GROUP BY Styles.ID, Styles.Name order by "
              "Styles.Name");
    Library lib;
    // An image without a name still uses its style and theme.
    lib.cnn.ExecuteSql("Insert Into Images (Name, Styles_ID, Themes_ID) Values (NULL, 3, 20)");
    auto styles = lib.cnn.Query(li::StylesListSQL(false));
    std::map<std::string, int> counts;
    for (int r = 0; r < styles->RecordCount(); ++r) counts[styles->ValueMatrix(r, 1).ToString()] = styles->ValueMatrix(r, 2).ToInt();
    EXPECT_EQ(counts, (std::map<std::string, int>{{"Bold", 1}, {"Design Elements", 1}}));
    EXPECT_EQ(lib.cnn.Query(li::StylesListSQL(true))->RecordCount(), 3) << "the built-in style in a development run";
    auto themes = lib.cnn.Query(li::ThemesListSQL());
    ASSERT_EQ(themes->RecordCount(), 2);
    EXPECT_EQ(themes->ValueMatrix(0, 1).ToString(), "Arrows");
    EXPECT_EQ(themes->ValueMatrix(0, 2).ToInt(), 1);
    EXPECT_EQ(themes->ValueMatrix(1, 2).ToInt(), 1);
}

TEST(StylesAndThemes, NewNamesAreRefusedInAnyLetterCaseAndDeletedOnlyWhenUnused) {
    Library lib;
    std::shared_ptr<cRecordset> lookup;
    EXPECT_EQ(li::AddClassification(lib.cnn, li::Classification::Style, "bold", lookup), 0);
    EXPECT_EQ(lookup->RecordCount(), 1);
    EXPECT_EQ(li::AddClassification(lib.cnn, li::Classification::Theme, "PEOPLE", lookup), 0);
    const int32_t id = li::AddClassification(lib.cnn, li::Classification::Style, "Kid's \"Icons\"", lookup);
    EXPECT_GT(id, 3);
    EXPECT_EQ(lib.Count("Select count(*) From Styles Where ID = ? And Name = ?", {Variant(id), Variant("Kid's \"Icons\"")}), 1);
    EXPECT_EQ(li::AddClassification(lib.cnn, li::Classification::Style, "KID'S \"ICONS\"", lookup), 0);

    // In use (also by an image without a name): kept.
    lib.cnn.ExecuteSql("Insert Into Images (Name, Styles_ID, Themes_ID) Values (NULL, ?, 20)", {Variant(id)});
    EXPECT_FALSE(li::DeleteUnusedClassification(lib.cnn, li::Classification::Style, id));
    EXPECT_FALSE(li::DeleteUnusedClassification(lib.cnn, li::Classification::Theme, 20));
    EXPECT_FALSE(li::DeleteUnusedClassification(lib.cnn, li::Classification::Theme, 19));
    EXPECT_EQ(lib.Count("Select count(*) From Styles"), 4);
    EXPECT_EQ(lib.Count("Select count(*) From Themes"), 2);
    // Unused: gone.
    lib.cnn.ExecuteSql("Delete From Images Where Styles_ID = ?", {Variant(id)});
    EXPECT_TRUE(li::DeleteUnusedClassification(lib.cnn, li::Classification::Style, id));
    EXPECT_TRUE(li::DeleteUnusedClassification(lib.cnn, li::Classification::Theme, 20));
    EXPECT_EQ(lib.Count("Select count(*) From Styles Where ID = ?", {Variant(id)}), 0);
    EXPECT_EQ(lib.Count("Select count(*) From Themes Where ID = 20"), 0);
}

// ---------------------------------------------------------------- icon database files

namespace {

void WriteIconFile(const std::string& path, const std::string& password, bool withImages = true) {
    Library structure;
    importtest::WriteIconFile(structure.cnn, path, password, withImages);
}

Bytes FileBytes(const std::string& path) { return FileSystem::ReadAllBytes(path); }

} // namespace

TEST(IconDatabase, AMergeAddsMissingStylesAndThemesOnceAndAppendsImagesWithTranslatedIDs) {
    Library lib;
    TempDir dir("merge");
    const std::string path = dir.path + "/icons.db";
    WriteIconFile(path, kPassword);
    const Bytes before = FileBytes(path);

    auto result = Merge(lib.cnn, path, kPassword);
    EXPECT_EQ(result.outcome, li::MergeResult::Outcome::Merged);
    EXPECT_EQ(result.images, 2);
    EXPECT_TRUE(result.classificationsAdded);
    // "bold" joins "Bold"; "Kid's" and "Animals" are new; "People" exists.
    EXPECT_EQ(lib.Count("Select count(*) From Styles"), 4);
    EXPECT_EQ(lib.Count("Select count(*) From Themes"), 3);
    const int kids = lib.Count("Select ID From Styles Where Name = 'Kid''s'");
    const int animals = lib.Count("Select ID From Themes Where Name = 'Animals'");
    auto cat = lib.Rows("Select Styles_ID, Themes_ID, Overlay, Zoom, OffsetX, OffsetY, Synonyms, Custom, ID From Images "
                        "Where Name = 'Cat'");
    ASSERT_EQ(cat->RecordCount(), 1);
    EXPECT_EQ(cat->ValueMatrix(0, 0).ToInt(), kids);
    EXPECT_EQ(cat->ValueMatrix(0, 1).ToInt(), animals);
    EXPECT_EQ(cat->ValueMatrix(0, 2).ToInt(), -1);
    EXPECT_EQ(cat->ValueMatrix(0, 3).ToDouble(), 80);
    EXPECT_EQ(cat->ValueMatrix(0, 4).ToDouble(), 5);
    EXPECT_EQ(cat->ValueMatrix(0, 5).ToDouble(), -5);
    EXPECT_TRUE(cat->ValueMatrix(0, 6).IsNull()) << "the search words are not read from the file";
    EXPECT_EQ(cat->ValueMatrix(0, 7).ToInt(), 0) << "the library's default";
    EXPECT_NE(cat->ValueMatrix(0, 8).ToInt(), 40) << "a new ID of the library";
    EXPECT_EQ(lib.Count("Select count(*) From Images Where Name = 'Dog' And Styles_ID = 1 And Themes_ID = 19"), 1);
    EXPECT_EQ(lib.Count("Select count(*) From Images Where Name = 'Lost'"), 0);
    EXPECT_EQ(FileBytes(path), before) << "the file is only read";
    // The drawings as a worker normalised them: drawn like the file's, in the form the import stores.
    const Bytes stored = lib.Rows("Select SVG From Images Where Name = 'Cat'")->ValueMatrix(0, 0).ToBytes();
    EXPECT_NE(stored, ToBytes(kStar));
    EXPECT_NE(std::string(stored.begin(), stored.end()).find("viewBox=\"0 0 256 256\""), std::string::npos);
    ExpectDrawnAlike(ToBytes(kStar), stored);

    // Again: the images twice, no style or theme added.
    result = Merge(lib.cnn, path, kPassword);
    EXPECT_EQ(result.images, 2);
    EXPECT_FALSE(result.classificationsAdded);
    EXPECT_EQ(lib.Count("Select count(*) From Styles"), 4);
    EXPECT_EQ(lib.Count("Select count(*) From Images Where Name In ('Cat', 'Dog')"), 4);
}

// An image the library would not take from a file is not taken from an icon database either, and an image
// that ended the program when it was drawn is now refused by its worker: the merge stores no image, the styles
// and themes it added stay, its one report names the image, and no worker is left.
TEST(IconDatabase, AnImageBeyondTheLibrarysLimitsStoresNoImage) {
    using Cause = SvgRefusal::Cause;
    std::string refs;
    for (int i = 0; i < 100; ++i) refs += "&block;";
    const std::vector<std::tuple<std::string, std::string, SvgRefusal>> cases = {
        {"larger than 16 MiB once inflated", Gzip(Svg("<!-- " + std::string(li::MaxDrawingBytes, ' ') + " -->")),
         {Cause::Larger, 16}},
        {"entities beyond 1 MiB",
         "<!DOCTYPE svg [<!ENTITY block \"" + std::string(20000, 'x') + "\">]>" + Svg("<desc>" + refs + "</desc>"),
         {Cause::Entities, 1}},
        {"900 KB of text through an entity", LongTextThroughAnEntity(), {Cause::Text, 1000}},
        {"100 KB of plain text", Gzip(Svg("<text y=\"99\">" + PlainText(100000) + "</text>")), {Cause::Text, 1000}},
        {"a kernel of 21 x 21", hostile::PanickingKernel(), {Cause::Undrawable}},
        {"a billion octaves of noise", hostile::EndlessTurbulence(), {Cause::Costly}},
    };
    Library lib;
    TempDir dir("wide");
    const std::string path = dir.path + "/icons.db";
    WriteIconFile(path, kPassword);
    for (const auto& [what, drawing, why] : cases) {
        SCOPED_TRACE(what);
        {
            SqliteConnection file;
            ASSERT_TRUE(file.OpenDB(path, kPassword));
            ASSERT_TRUE(file.ExecuteSql("Insert Or Replace Into Images (ID, Name, SVG, Styles_ID, Themes_ID) "
                                        "Values (43, 'Wide', ?, 7, 6)",
                                        {Variant(ToBytes(drawing))}));
        }
        try {
            Merge(lib.cnn, path, kPassword);
            ADD_FAILURE() << "merged";
        } catch (const li::DrawingRefused& e) {
            EXPECT_EQ(e.What(), "Image 43");
            EXPECT_EQ(e.Why(), why);
        }
        EXPECT_EQ(lib.Count("Select count(*) From Images"), 1);
        EXPECT_EQ(lib.Count("Select count(*) From Styles Where Name = 'Kid''s'"), 1);
        EXPECT_FALSE(lib.cnn.InTransaction());
        EXPECT_TRUE(NoProcessLeft());
    }
}

TEST(IconDatabase, FilesThatAreNoIconDatabaseOfThePasswordImportNothing) {
    TempDir dir("invalid");
    const std::string other = dir.path + "/other.db", plain = dir.path + "/plain.db", text = dir.path + "/x.db",
                      empty = dir.path + "/empty.db", tables = dir.path + "/tables.db", columns = dir.path + "/columns.db";
    WriteIconFile(other, "another password 1");
    WriteIconFile(plain, "");
    dir.Write("x.db", "SQLite format 3 but not really");
    WriteIconFile(empty, kPassword);
    {
        SqliteConnection c;
        ASSERT_TRUE(c.OpenDB(empty, kPassword));
        c.ExecuteSql("Delete From Styles");
        SqliteConnection t;
        ASSERT_TRUE(t.CreateNewDB(tables, kPassword));
        t.ExecuteSql("Create Table Notes (ID INTEGER PRIMARY KEY)");
        // The tables of an older format, without the zoom and offsets.
        SqliteConnection o;
        ASSERT_TRUE(o.CreateNewDB(columns, kPassword));
        o.ExecuteSql("Create Table Styles (ID INTEGER PRIMARY KEY, Name TEXT); Create Table Themes (ID INTEGER "
                     "PRIMARY KEY, Name TEXT); Create Table Images (ID INTEGER PRIMARY KEY, Name TEXT, SVG BLOB, "
                     "Styles_ID INTEGER, Themes_ID INTEGER, Overlay INTEGER); Insert Into Styles Values (1, 'Old'); "
                     "Insert Into Themes Values (1, 'Old'); Insert Into Images Values (1, 'Old', x'00', 1, 1, 0)");
    }
    for (const std::string& path : {other, plain, text, empty, tables, columns, dir.path + "/missing.db"}) {
        SCOPED_TRACE(path);
        Library lib;
        const auto result = Merge(lib.cnn, path, kPassword);
        EXPECT_EQ(result.outcome, li::MergeResult::Outcome::InvalidFile);
        EXPECT_EQ(lib.Count("Select count(*) From Styles"), 3);
        EXPECT_EQ(lib.Count("Select count(*) From Themes"), 2);
        EXPECT_EQ(lib.Count("Select count(*) From Images"), 1);
    }
    Library lib;
    EXPECT_EQ(Merge(lib.cnn, columns, kPassword).problem, li::MergeResult::Problem::NoColumns);
}

TEST(IconDatabase, AHeaderClaimingPagesTheFileLacksIsRefusedBeforeTheCheckAllocatesForThem) {
    TempDir dir("pages");
    const std::string path = dir.path + "/claims.db";
    WriteIconFile(path, "");
    {
        // Bytes 28-31 hold the page count, which SQLite trusts while the file's change counters agree.
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        const char claim[4] = {char(0xfe), char(0xff), char(0xff), char(0xff)};
        f.seekp(28);
        f.write(claim, 4);
    }
    Library lib;
    sqlite3_memory_highwater(1);
    const auto result = Merge(lib.cnn, path, "");
    EXPECT_EQ(result.outcome, li::MergeResult::Outcome::InvalidFile);
    EXPECT_LT(sqlite3_memory_highwater(0), 64 << 20) << "bytes SQLite held at once";
    EXPECT_EQ(lib.Count("Select count(*) From Styles"), 3);
    EXPECT_EQ(lib.Count("Select count(*) From Images"), 1);
}

// A file with a page that does not read is refused as damaged, with the cause, before anything is added; the
// file stays as it was.
TEST(IconDatabase, ADamagedPageIsNamedAndChangesNothing) {
    TempDir dir("damaged");
    const std::string path = dir.path + "/damaged.db";
    WriteIconFile(path, kPassword);
    int64_t pageSize = 0, pages = 0;
    {
        SqliteConnection file;
        ASSERT_TRUE(file.OpenDB(path, kPassword));
        ASSERT_TRUE(file.ExecuteSql("Insert Into Images (Name, SVG, Styles_ID, Themes_ID) With Recursive n(i) As "
                                    "(Select 1 Union All Select i + 1 From n Where i < 300) Select 'x', ?, 7, 6 From n",
                                    {Variant(ToBytes(kStar))}));
        pageSize = file.Query("PRAGMA page_size")->ValueMatrix(0, 0).ToLong();
        pages = file.Query("PRAGMA page_count")->ValueMatrix(0, 0).ToLong();
    }
    {
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(pageSize * (pages / 2) + 100);
        f.write("damage", 6);
    }
    std::ifstream in(path, std::ios::binary);
    const std::string before((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Library lib;
    li::MergeResult result;
    EXPECT_EQ(RaisedText([&] { result = Merge(lib.cnn, path, kPassword); }), "");
    EXPECT_EQ(result.outcome, li::MergeResult::Outcome::InvalidFile);
    EXPECT_TRUE(result.damaged);
    EXPECT_EQ(result.problem, li::MergeResult::Problem::Damaged);
    EXPECT_EQ(lib.Count("Select count(*) From Styles"), 3);
    EXPECT_EQ(lib.Count("Select count(*) From Images"), 1);
    std::ifstream after(path, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(after)), std::istreambuf_iterator<char>()), before);
    // A file of another password is no damaged file: it says why it does not open.
    const auto other = Merge(lib.cnn, path, "another password 2");
    EXPECT_FALSE(other.damaged);
    EXPECT_EQ(other.problem, li::MergeResult::Problem::NoPassword);
}

TEST(IconDatabase, AFileWithoutUsableImagesKeepsTheAddedNamesAndAnUnmatchedThemeStoresNoImage) {
    TempDir dir("partial");
    // Styles and themes, no image.
    const std::string names = dir.path + "/names.db";
    WriteIconFile(names, kPassword, false);
    Library lib;
    auto result = Merge(lib.cnn, names, kPassword);
    EXPECT_EQ(result.outcome, li::MergeResult::Outcome::InvalidFile);
    EXPECT_EQ(lib.Count("Select count(*) From Styles Where Name = 'Kid''s'"), 1) << "added before, and kept";

    // A theme row without a name cannot be matched: no image of the file is stored.
    const std::string nameless = dir.path + "/nameless.db";
    WriteIconFile(nameless, kPassword);
    {
        SqliteConnection c;
        ASSERT_TRUE(c.OpenDB(nameless, kPassword));
        c.ExecuteSql("Insert Into Themes (ID, Name) Values (99, NULL)");
    }
    result = Merge(lib.cnn, nameless, kPassword);
    EXPECT_EQ(result.outcome, li::MergeResult::Outcome::MissingTheme);
    EXPECT_EQ(lib.Count("Select count(*) From Images"), 1);
    EXPECT_FALSE(lib.cnn.InTransaction());
}

TEST(IconDatabase, TheExportWritesAFileThatTheMergeReadsBack) {
    Library lib;
    TempDir dir("export");
    lib.cnn.ExecuteSql("Update Images Set Synonyms = 'love', Custom = -1 Where ID = 1");
    lib.cnn.ExecuteSql("Insert Into Images (Name, SVG, Styles_ID, Themes_ID) Values ('Other', x'00', 1, 20)");
    const std::string path = dir.path + "/NewIcons.DB";
    EXPECT_THROW(li::ExportToIconDatabase(lib.cnn, dir.path + "/missing/NewIcons.DB", kPassword, "Bold", "People", 1, 19),
                 VbError);
    auto result = li::ExportToIconDatabase(lib.cnn, path, kPassword, "Bold", "People", 1, 19);
    EXPECT_EQ(result.outcome, li::ExportResult::Outcome::Exported);
    EXPECT_EQ(result.images, 1);
    EXPECT_FALSE(fs::exists(path + ".part"));
    // No icons of the pair: nothing written.
    EXPECT_EQ(li::ExportToIconDatabase(lib.cnn, path, kPassword, "Bold", "Badges", 1, 77).outcome,
              li::ExportResult::Outcome::NoIcons);
    // Twice: every image twice, under one style row and one theme row.
    li::ExportToIconDatabase(lib.cnn, path, kPassword, "Bold", "People", 1, 19);
    SqliteConnection file;
    ASSERT_FALSE(file.OpenDB(path, "")) << "the file needs the password";
    ASSERT_TRUE(file.OpenDB(path, kPassword));
    EXPECT_EQ(file.Query("Select count(*) From Styles")->ValueMatrix(0, 0).ToInt(), 1);
    EXPECT_EQ(file.Query("Select count(*) From Themes")->ValueMatrix(0, 0).ToInt(), 1);
    auto rows = file.Query("Select Name, Synonyms, Custom, Styles_ID, Themes_ID From Images");
    ASSERT_EQ(rows->RecordCount(), 2);
    EXPECT_EQ(rows->ValueMatrix(0, 1).ToString(), "love");
    EXPECT_EQ(rows->ValueMatrix(0, 2).ToInt(), -1);
    EXPECT_EQ(rows->ValueMatrix(0, 3).ToInt(), file.Query("Select ID From Styles")->ValueMatrix(0, 0).ToInt());
    file.CloseDB();

    Library other;
    other.cnn.ExecuteSql("Delete From Images");
    const auto merged = Merge(other.cnn, path, kPassword);
    EXPECT_EQ(merged.outcome, li::MergeResult::Outcome::Merged);
    EXPECT_EQ(merged.images, 2);
    EXPECT_EQ(other.Count("Select count(*) From Images Where Name = 'Heart' And Synonyms Is Null And Custom = 0 And "
                          "Styles_ID = 1 And Themes_ID = 19"),
              2);
}

// An icon database file written by the build on the earlier engine (SQLCipher 3.4.1) merges as it did.
TEST(IconDatabase, AFileOfTheEarlierEngineMerges) {
    Library lib;
    TempDir dir("engine3");
    const std::string path = dir.path + "/icons.db";
    fs::copy_file(fs::path(PV_FIXTURES) / "db" / "engine3" / "icons.db", path);
    const Bytes before = FileBytes(path);
    const auto result = Merge(lib.cnn, path, kPassword);
    EXPECT_EQ(result.outcome, li::MergeResult::Outcome::Merged);
    EXPECT_EQ(result.images, 2);
    auto rows = lib.Rows("Select i.Zoom, i.Synonyms, s.Name, t.Name, i.SVG From Images i Join Styles s On "
                         "s.ID = i.Styles_ID Join Themes t On t.ID = i.Themes_ID Where i.Name = 'Fixture_Circle'");
    ASSERT_EQ(rows->RecordCount(), 1);
    EXPECT_EQ(rows->ValueMatrix(0, 0).ToDouble(), 90.5);
    EXPECT_TRUE(rows->ValueMatrix(0, 1).IsNull()) << "the search words are not read from the file";
    EXPECT_EQ(rows->ValueMatrix(0, 2).ToString(), "Fixture Style");
    EXPECT_EQ(rows->ValueMatrix(0, 3).ToString(), "Fixture Theme");
    SqliteConnection file;
    ASSERT_TRUE(file.OpenDBReadOnly(path, kPassword));
    const Bytes drawing = file.Query("Select SVG From Images Where Name = 'Fixture_Circle'")->ValueMatrix(0, 0).ToBytes();
    EXPECT_EQ(drawing.size(), 118u);
    ExpectDrawnAlike(drawing, rows->ValueMatrix(0, 4).ToBytes());
    file.CloseDB();
    EXPECT_EQ(FileBytes(path), before) << "the file is only read";
}

// A file whose rows hold a value the library does not take is refused as a file with a bad drawing is: its
// one error names the row and the cause, and nothing of the file is stored, not even its styles and themes.
// The file holds images 40 "Cat" (style 8, theme 5), 41 "Dog" (style 7, theme 6), styles 7 and 8, themes 5 and 6.
TEST(IconDatabase, ARowWithAValueTheLibraryDoesNotTakeIsRefusedNamingItAndStoresNothing) {
    using Cause = libraryvalues::Fault::Cause;
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        std::string change;
        Variant value;
        std::string row;
        libraryvalues::Fault why;
    };
    const std::string images = "Update Images Set ", dog = " = ? Where ID = 41";
    std::string umlauts;
    for (int i = 0; i < 256; ++i) umlauts += "ä";
    const std::vector<Case> cases = {
        {"a name of 100,000 characters", images + "Name" + dog, Variant(std::string(100000, 'n')), "Image 41", {Cause::TooLong, "Name", 0, 255}},
        {"a name of 256 characters", images + "Name" + dog, Variant(umlauts), "Image 41", {Cause::TooLong, "Name", 0, 255}},
        {"a name that is a blob", images + "Name" + dog, Variant(ToBytes("Dog")), "Image 41", {Cause::NotText, "Name"}},
        {"a name that is not UTF-8", images + "Name" + dog, Variant(std::string("D\xFFg")), "Image 41", {Cause::NotText, "Name"}},
        {"a name with a line break", images + "Name" + dog, Variant("Dog\nCat"), "Image 41", {Cause::Control, "Name"}},
        {"'abc' in Zoom", images + "Zoom" + dog, Variant("abc"), "Image 41", {Cause::NotNumber, "Zoom"}},
        {"an infinite zoom", images + "Zoom" + dog, Variant(inf), "Image 41", {Cause::NotNumber, "Zoom"}},
        {"a zoom of 0", images + "Zoom" + dog, Variant(0), "Image 41", {Cause::OutOfRange, "Zoom", 100.0 / 256, 100}},
        {"a zoom of 150", images + "Zoom" + dog, Variant(150.0), "Image 41", {Cause::OutOfRange, "Zoom", 100.0 / 256, 100}},
        {"an offset beyond the square", images + "OffsetX" + dog, Variant(50.5), "Image 41", {Cause::OutOfRange, "OffsetX", -50, 50}},
        {"an offset that is a blob", images + "OffsetY" + dog, Variant(ToBytes("\x01")), "Image 41", {Cause::NotNumber, "OffsetY"}},
        {"a favourite mark of 2", images + "Overlay" + dog, Variant(2), "Image 41", {Cause::NotFlag, "Overlay"}},
        {"a favourite mark 'yes'", images + "Overlay" + dog, Variant("yes"), "Image 41", {Cause::NotFlag, "Overlay"}},
        {"no drawing", images + "SVG" + dog, Variant::Null(), "Image 41", {Cause::NoDrawing, "SVG"}},
        {"an empty drawing", images + "SVG" + dog, Variant(Bytes()), "Image 41", {Cause::NoDrawing, "SVG"}},
        {"a style name of 100,000 characters", "Update Styles Set Name = ? Where ID = 8", Variant(std::string(100000, 's')), "Style 8", {Cause::TooLong, "Name", 0, 255}},
        {"a theme name that is a blob", "Update Themes Set Name = ? Where ID = 6", Variant(ToBytes("People")), "Theme 6", {Cause::NotText, "Name"}},
        // Tables without declared types: keys may repeat, or be texts.
        {"a style ID twice",
         "Drop Table Styles; Create Table Styles (ID, Name); Insert Into Styles Values (7, 'bold'), (8, 'Kid''s'), (8, 'Other')",
         Variant(), "Style 8", {Cause::Repeated, "ID"}},
        {"a theme ID that is a text",
         "Drop Table Themes; Create Table Themes (ID, Name); Insert Into Themes Values (5, 'Animals'), (6, 'People'), ('six', 'Birds')",
         Variant(), "Theme #3", {Cause::NotWhole, "ID"}},
    };
    TempDir dir("rows");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Library lib;
        const std::string path = dir.path + "/icons.db";
        fs::remove(path);
        WriteIconFile(path, kPassword);
        {
            SqliteConnection file;
            ASSERT_TRUE(file.OpenDB(path, kPassword));
            ASSERT_TRUE(c.value.IsEmpty() ? file.ExecuteSql(c.change) : file.ExecuteSql(c.change, {c.value})) << file.LastError();
        }
        try {
            Merge(lib.cnn, path, kPassword);
            ADD_FAILURE() << "merged";
        } catch (const li::RowRefused& e) {
            EXPECT_EQ(e.What(), c.row);
            EXPECT_EQ(e.Why(), c.why);
        }
        EXPECT_EQ(lib.Count("Select count(*) From Styles"), 3);
        EXPECT_EQ(lib.Count("Select count(*) From Themes"), 2);
        EXPECT_EQ(lib.Count("Select count(*) From Images"), 1);
        EXPECT_FALSE(lib.cnn.InTransaction());
    }
}

// Values at the bounds merge as they stand; an image left out of the merge (its theme is not in the file) is
// not looked at.
TEST(IconDatabase, ValuesAtTheBoundsAreMergedAsTheyStand) {
    Library lib;
    TempDir dir("bounds");
    const std::string path = dir.path + "/icons.db";
    WriteIconFile(path, kPassword);
    std::string umlauts;
    for (int i = 0; i < 255; ++i) umlauts += "ä";
    {
        SqliteConnection file;
        ASSERT_TRUE(file.OpenDB(path, kPassword));
        ASSERT_TRUE(file.ExecuteSql("Update Images Set Name = ?, Zoom = ?, OffsetX = -50, OffsetY = 50, Overlay = 1, SVG = ? "
                                    "Where ID = 41",
                                    {Variant(umlauts), Variant(100.0 / 256), Variant(kStar)}));
        ASSERT_TRUE(file.ExecuteSql("Update Images Set Zoom = 100, OffsetX = NULL, Overlay = NULL Where ID = 40"));
        ASSERT_TRUE(file.ExecuteSql("Update Images Set Zoom = 'abc', Name = ? Where ID = 42", {Variant(std::string(100000, 'l'))}));
    }
    const auto result = Merge(lib.cnn, path, kPassword);
    EXPECT_EQ(result.outcome, li::MergeResult::Outcome::Merged);
    EXPECT_EQ(result.images, 2);
    auto dog = lib.Rows("Select Zoom, OffsetX, OffsetY, Overlay From Images Where Name = '" + umlauts + "'");
    ASSERT_EQ(dog->RecordCount(), 1);
    EXPECT_EQ(dog->ValueMatrix(0, 0).ToDouble(), 100.0 / 256);
    EXPECT_EQ(dog->ValueMatrix(0, 1).ToDouble(), -50);
    EXPECT_EQ(dog->ValueMatrix(0, 2).ToDouble(), 50);
    EXPECT_EQ(dog->ValueMatrix(0, 3).ToInt(), 1);
    EXPECT_EQ(lib.Count("Select count(*) From Images Where Name = 'Cat' And Zoom = 100 And OffsetX Is Null"), 1);
}
