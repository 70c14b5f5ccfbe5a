// The rows of icon database files, value by value: any value of any kind in every column the merge reads
// (IDs, names, drawings, references, the favourite mark, zoom and offsets), merged into a library the way the
// import does, and a row of the same values written into the library itself, as an earlier build stored it.
// A merge either stores rows the library takes or refuses the file naming a row (or a drawing) and stores
// nothing; no other error is raised. The lists read every row of the library without an error, and a name's
// layout in a cell is bounded by the cell.
//
// The input is read from the front, byte by byte (missing bytes read as 0):
//   flags (bit 0: tables without declared types, so IDs may repeat or be texts), counts of styles (% 4),
//   themes (% 4) and images (% 5); then the values: each style's ID and Name, each theme's ID and Name, each
//   image's ID, Name, SVG, Styles_ID, Themes_ID, Overlay, Zoom, OffsetX, OffsetY; then the stored row's
//   Name, SVG, Overlay, Zoom, OffsetX and OffsetY.
// A value is a kind byte (% 10) and its content: 0 NULL; 1 a small integer (1 byte, signed); 2 an integer
// (8 bytes); 3 a real (8 bytes); 4 a real of the edges (1 byte picks it); 5 a text (length byte, bytes);
// 6 a long text (3 bytes of length up to 200,000, 1 byte picks the character); 7 a blob (length byte,
// bytes); 8 a good drawing as bytes, 9 as text (1 byte picks it).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "IconLibrary.h"
#include "ScratchFolder.h"
#include "data/DataContext.h"
#include "data/LibraryValues.h"
#include "data/cIconRow.h"
#include "data/modDB.h"
#include "model/cDesign.h"
#include "platform/core/KeyedCollection.h"
#include "platform/core/VbError.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/cRecordset.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"
#include "select/DrawingWorkers.h"
#include "select/modLibraryImport.h"
#include "widgets/BoxText.h"

namespace li = pv::modLibraryImport;
namespace lv = pv::libraryvalues;
using pv::Variant;

namespace {

void Check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "fuzz_icon_rows: %s\n", what);
    __builtin_trap();
}

class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    uint64_t Bytes(int n) {
        uint64_t v = 0;
        for (int i = 0; i < n; ++i) v = (v << 8) | Byte();
        return v;
    }
    Variant Value() {
        static const double edges[] = {lv::MinZoom, 0.39, 100, 100.000001, 50, -50, 50.5, -50.5, 80, 5,
                                       0, -0.0, 1e308, -1e308, std::numeric_limits<double>::infinity(),
                                       -std::numeric_limits<double>::infinity(), -1, 1, 2};
        static const char* characters[] = {"a", "\xC3\xA4", "_", " ", "\xE2\x80\x8B", "\n", "\xF0\x9F\x92\xA7", "\xFF"};
        static const char* drawings[] = {
            ("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 256 256\"><rect x=\"16\" y=\"16\" width=\"99\" "
             "height=\"99\" fill=\"#0000ff\"/></svg>"),
            "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\"><circle cx=\"5\" cy=\"5\" r=\"4\"/></svg>",
            "<svg a drawing that cannot be read",
        };
        switch (Byte() % 10) {
        case 0: return Variant::Null();
        case 1: return Variant(int32_t(int8_t(Byte())));
        case 2: return Variant(int64_t(Bytes(8)));
        case 3: {
            const uint64_t bits = Bytes(8);
            double d;
            std::memcpy(&d, &bits, sizeof d);
            return Variant(d);
        }
        case 4: return Variant(edges[Byte() % std::size(edges)]);
        case 5: {
            std::string text(Byte(), '\0');
            for (char& c : text) c = char(Byte());
            return Variant(text);
        }
        case 6: {
            const size_t length = size_t(Bytes(3)) % 200001;
            const char* c = characters[Byte() % std::size(characters)];
            std::string text;
            text.reserve(length * std::strlen(c));
            for (size_t i = 0; i < length; ++i) text += c;
            return Variant(text);
        }
        case 7: {
            pv::Bytes blob(Byte());
            for (auto& b : blob) b = Byte();
            return Variant(blob);
        }
        case 8: {
            const std::string d = drawings[Byte() % std::size(drawings)];
            return Variant(pv::Bytes(d.begin(), d.end()));
        }
        default: return Variant(std::string(drawings[Byte() % std::size(drawings)]));
        }
    }

private:
    const uint8_t* data_;
    size_t size_, at_ = 0;
};

// The lists read the library through the data store's context.
struct Context : pv::DataContext {
    pv::cDesign design{[](pv::KeyedCollection&, const std::string&) {}};
    pv::cDesign& Design() override { return design; }
    int PrimaryDisplayHeight() override { return 1080; }
    void SystemMessageBox(std::string_view) override {}
};

struct Files {
    std::string folder, input;
    std::shared_ptr<pv::SqliteConnection> library = pv::SqliteConnection::Create();
    Context context;
};

// The library stays open and is brought back to its rows after each input.
Files& Setup() {
    static Files* files = [] {
        auto* made = new Files;
        made->folder = pvfuzz::ScratchFolder("fuzz_icon_rows");
        made->input = made->folder + "/input.db";
        Check(pvfuzz::MakeIconLibrary(*made->library, made->folder + "/library.db"), "the library is not made");
        made->context.Cnn = made->library;
        pv::SetDataContext(&made->context);
        return made;
    }();
    return *files;
}

using pvfuzz::Count;

// The file of the input's styles, themes and images, plain (the password's pages decrypted).
void WriteFile(Input& in, Files& files) {
    std::remove(files.input.c_str());
    pv::SqliteConnection file;
    Check(file.CreateNewDB(files.input, ""), "the file is not made");
    const bool loose = in.Byte() & 1;
    if (loose)
        Check(file.ExecuteSql("Create Table Styles (ID, Name); Create Table Themes (ID, Name); Create Table Images "
                              "(ID, Name, SVG, Styles_ID, Themes_ID, Overlay, Zoom, OffsetX, OffsetY, Custom, Synonyms)"),
              "the loose tables");
    else
        for (const char* table : {"Images", "Styles", "Themes"})
            Check(file.ExecuteSql(files.library->TableDefinition(table)), "the tables");
    const int styles = in.Byte() % 4, themes = in.Byte() % 4, images = in.Byte() % 5;
    // A row the file's table refuses (a repeated or non-integer key of a declared table) is left out.
    for (int i = 0; i < styles; ++i) file.ExecuteSql("Insert Into Styles (ID, Name) Values (?, ?)", {in.Value(), in.Value()});
    for (int i = 0; i < themes; ++i) file.ExecuteSql("Insert Into Themes (ID, Name) Values (?, ?)", {in.Value(), in.Value()});
    for (int i = 0; i < images; ++i) {
        std::vector<Variant> row;
        for (int c = 0; c < 9; ++c) row.push_back(in.Value());
        file.ExecuteSql("Insert Into Images (ID, Name, SVG, Styles_ID, Themes_ID, Overlay, Zoom, OffsetX, OffsetY) "
                        "Values (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                        std::span<const Variant>(row));
    }
    file.CloseDB();
}

// Every image of the library as the grid and the element list read it, each name laid out in a cell as the
// grid lays it out.
void ReadAsTheListsDo(pv::SqliteConnection& library) {
    pv::KeyedCollection rows, layers;
    pv::modDB::ImageFaults faults;
    const int images = Count(library, "Select count(*) From Images Join Styles On Styles.ID = Images.Styles_ID "
                                      "Join Themes On Themes.ID = Images.Themes_ID");
    try {
        pv::modDB::AddIconRows(rows, 0, 0, {});
        pv::modDB::AddBaseSVGs(layers, 0, 0, pv::modDB::CreateSQLSelectImages(""), {}, true, &faults);
    } catch (const pv::VbError& e) {
        std::fprintf(stderr, "fuzz_icon_rows: a list stops: %s\n", e.Description().c_str());
        __builtin_trap();
    }
    Check(layers.Count() == images, "a list leaves rows out");
    static const auto surface = pv::DrawingSurface::NewImage(120, 110);
    auto cc = surface->NewContext();
    cc->FitTexts(true);
    cc->SetFont("Arial", 10, 0);
    for (int i = 0; i < rows.Count(); ++i) {
        auto row = std::dynamic_pointer_cast<pv::cIconRow>(rows.ItemAt(i).ToObject());
        Check(row != nullptr, "a row of the grid");
        const std::string shown = pv::TextForBox(row->Name, 110, 40, 10, false);
        Check(shown.size() <= 4 * pv::CharactersABoxShows(110, 40, 10, false) + 3, "a cell lays out more than it shows");
        cc->DrawTextInBox(0, 70, 120, 40, shown, false, 2, 5, true);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16) return 0;
    Files& files = Setup();
    pv::SqliteConnection& main = *files.library;
    Input in(data, size);
    WriteFile(in, files);

    li::MergeResult result;
    bool refused = false;
    try {
        result = li::MergeIconDatabase(main, files.input, "", pvfuzz::DrawingWorker());
    } catch (const li::RowRefused& e) {
        refused = true;
        Check(bool(e.Why()), "a refusal without a cause");
    } catch (const li::DrawingRefused&) {
        refused = true;
    } catch (const pv::VbError& e) {
        std::fprintf(stderr, "fuzz_icon_rows: a raw error: %d %s\n", e.Number(), e.Description().c_str());
        __builtin_trap();
    }
    Check(!main.InTransaction(), "a transaction is left open");
    const int added = Count(main, "Select count(*) From Images") - 1;
    if (!refused && result.outcome == li::MergeResult::Outcome::Merged) Check(added == result.images && added > 0, "the count");
    else Check(added == 0, "a refused file stored images");

    // What the merge stored is what the library takes.
    auto stored = main.Query("Select Name, SVG, Overlay, Zoom, OffsetX, OffsetY From Images Where ID <> 1");
    for (int r = 0; r < stored->RecordCount(); ++r) {
        Check(!lv::CheckName(stored->ValueMatrix(r, 0), "Name"), "a stored name");
        Check(!lv::CheckDrawing(stored->ValueMatrix(r, 1)), "a stored drawing");
        Check(!lv::CheckPlacement(stored->ValueMatrix(r, 2), stored->ValueMatrix(r, 3), stored->ValueMatrix(r, 4),
                                  stored->ValueMatrix(r, 5)),
              "a stored value");
    }
    auto names = main.Query("Select Name From Styles Union All Select Name From Themes");
    for (int r = 0; r < names->RecordCount(); ++r) Check(!lv::CheckName(names->ValueMatrix(r, 0), "Name"), "a stored style or theme");

    // A row of the same values as an earlier build stored it, and the lists over the whole library.
    std::vector<Variant> row;
    for (int c = 0; c < 6; ++c) row.push_back(in.Value());
    main.ExecuteSql("Insert Into Images (Name, SVG, Overlay, Zoom, OffsetX, OffsetY, Styles_ID, Themes_ID) "
                    "Values (?, ?, ?, ?, ?, ?, 1, 19)",
                    std::span<const Variant>(row));
    ReadAsTheListsDo(main);

    Check(pvfuzz::ResetIconLibrary(main), "the library is not brought back");
    return 0;
}
