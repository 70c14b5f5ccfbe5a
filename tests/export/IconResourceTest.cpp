// Icon resources written into Windows executables built by a cross compiler (tests/fixtures/export):
// PE32 with the resource section last (rebuilt in place) and PE32+ with relocations after it (a new
// section). wrestool, icotool and objdump check the result; the old resources and code stay.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ExportTestUtil.h"
#include "export/PeResourceUpdate.h"
#include "export/cIcoResWriter.h"
#include "platform/core/VbError.h"
#include "platform/core/VbText.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/DrawingSurface.h"
#include "tests/support/VbErrors.h"

using namespace pv;
using namespace pvtest;

namespace {

// Runs cIcoResWriter on scratch copies of two fixture executables and checks the outcome through
// external tools, through PeResourceUpdate's own reading and at raw header offsets. The
// parameterized tests take a fresh copy of each fixture; the others write their own files, often a
// fixture with single header fields patched, and expect either a finished update or an error. The
// offsets share one layout: the dword at 0x3C leads to the PE header, whose signature and file
// header take 24 bytes, and the optional header follows.
const std::string kFixtures = std::string(PV_FIXTURES) + "/export/";
const char* const kFixtureNames[] = {"fixture32.exe", "fixture64.exe"};

// What wrestool lists, one line a resource, without the offsets.
std::vector<std::string> ResourceLines(const std::string& exe) {
    ToolResult r = RunTool({"wrestool", "-l", exe});
    EXPECT_EQ(r.exitCode, 0) << "wrestool missing? run scripts/setup";
    std::vector<std::string> lines;
    // The cut at " [" drops the bracket with offset and size, which may differ between files.
    // Without a bracket find gives npos and the whole line stays.
    for (auto& line : Lines(r.out)) lines.push_back(Trim(line.substr(0, line.find(" ["))));
    return lines;
}

const std::vector<std::string> kOldResources = {"--type=6 --name=1 --language=1033",
                                                "--type=10 --name='GREETING' --language=1033",
                                                "--type=16 --name=1 --language=1033"};
// Five images of type 3 and two groups of type 14, one named and one numbered, all in language 0,
// while the old entries use 1033.
const std::vector<std::string> kIconResources = {
    "--type=3 --name=1 --language=0",        "--type=3 --name=2 --language=0", "--type=3 --name=3 --language=0",
    "--type=3 --name=4 --language=0",        "--type=3 --name=5 --language=0",
    "--type=14 --name='ICON_0' --language=0", "--type=14 --name=1 --language=0"};

// Works on a copy, so the shared constants keep their order. Duplicates survive the sort, so an
// icon added twice still fails a comparison.
std::vector<std::string> Sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}
std::vector<std::string> AllResources() {
    auto all = kOldResources;
    all.insert(all.end(), kIconResources.begin(), kIconResources.end());
    return Sorted(all);
}

// 256 pixels is the largest icon size, so that image can be compared with the picture's own PNG.
std::shared_ptr<DrawingSurface> Picture() {
    auto s = DrawingSurface::NewImage(256, 256);
    auto cc = s->NewContext();
    cc->Rectangle(32, 32, 192, 192);
    cc->SetSourceColour(0x00C0FF, 1.0);
    cc->Fill();
    return s;
}

// The bytes of one section as objdump shows them.
std::string SectionDump(const std::string& exe, const std::string& section) {
    ToolResult r = RunTool({"objdump", "-s", "-j", section, exe});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    return r.out.substr(r.out.find("Contents"));
}

// The base relocations as objdump reads them through the relocation directory ("" when none).
std::string Relocations(const std::string& exe) {
    ToolResult r = RunTool({"objdump", "-p", exe});
    size_t at = r.out.find("PE File Base Relocations");
    if (at == std::string::npos) return "";
    // Ends at the next heading that starts with "The ". If none follows, npos minus at exceeds the
    // text and substr stops at its end.
    return r.out.substr(at, r.out.find("\nThe ", at) - at);
}

// 24 skips the signature (4) and the file header (20); CheckSum lies 64 into the optional header
// in PE32 and PE32+ alike. With the PE header at 128 the result is 216.
size_t CheckSumOffset(const Bytes& exe) { return Le32(exe, 0x3C) + 24 + 64; }

class IconResources : public ::testing::TestWithParam<const char*> {
protected:
    // Must stay declared before exe: members are initialised in that order, and exe's path is
    // built from dir.
    ScratchFolder dir{"res"};
    cIcoResWriter writer;
    std::string exe = dir / "app.exe";
    void SetUp() override { std::filesystem::copy_file(kFixtures + GetParam(), exe); }
};

TEST_P(IconResources, NewIconsBesideTheOldResources) {
    ASSERT_EQ(Sorted(ResourceLines(exe)), Sorted(kOldResources));
    const std::string text = SectionDump(exe, ".text");
    const std::string relocations = Relocations(exe);
    // Sets the execute bit whatever mode the fixture has, so the check after the write shows
    // whether the bit was kept.
    chmod(exe.c_str(), 0755);

    writer.WriteSurfaceAsResource(*Picture(), exe);
    EXPECT_EQ(Sorted(ResourceLines(exe)), AllResources());
    EXPECT_EQ(SectionDump(exe, ".text"), text); // the code is untouched
    EXPECT_EQ(Relocations(exe), relocations);   // moved behind the resources when they follow them
    EXPECT_EQ(std::filesystem::status(exe).permissions() & std::filesystem::perms::owner_exec,
              std::filesystem::perms::owner_exec);

    // A second write replaces the icons instead of adding more.
    auto firstSize = std::filesystem::file_size(exe);
    writer.WriteSurfaceAsResource(*Picture(), exe);
    EXPECT_EQ(Sorted(ResourceLines(exe)), AllResources());
    // An equal size shows that the first write's icon data was not left behind beside the
    // second's.
    EXPECT_EQ(std::filesystem::file_size(exe), firstSize);

    // objdump reads the headers and the new resource directory too.
    ToolResult headers = RunTool({"objdump", "-p", exe});
    ASSERT_EQ(headers.exitCode, 0);
    EXPECT_NE(headers.out.find("Resource Directory [.rsrc]"), std::string::npos) << headers.out;
    EXPECT_NE(headers.out.find("Entry: ID: 0x00000e"), std::string::npos);
    EXPECT_NE(headers.out.find("ICON_0"), std::string::npos);

    // The image header's check sum matches the new file.
    Bytes bytes = ReadFile(exe);
    // CheckSum gets the field's offset because the sum cannot include the field that stores it.
    EXPECT_EQ(Le32(bytes, CheckSumOffset(bytes)), PeResourceUpdate::CheckSum(bytes, CheckSumOffset(bytes)));
}

TEST_P(IconResources, GroupAndImagesAreTheFixedBytes) {
    auto picture = Picture();
    writer.WriteSurfaceAsResource(*picture, exe);
    auto update = PeResourceUpdate::Begin(exe);
    EXPECT_EQ(update->Is64Bit(), std::string(GetParam()) == "fixture64.exe");
    const PeResource* group = nullptr;
    const PeResource* namedGroup = nullptr;
    std::vector<const PeResource*> icons;
    for (const PeResource* r : update->Resources()) {
        if (r->Type == ResourceId(PeResourceUpdate::RT_GROUP_ICON)) (r->Name.IsName() ? namedGroup : group) = r;
        if (r->Type == ResourceId(PeResourceUpdate::RT_ICON)) icons.push_back(r);
    }
    update->End(true);
    // The pointers were gathered before End and are read from here on, so the resources have to
    // outlive it.
    ASSERT_TRUE(group && namedGroup);
    ASSERT_EQ(icons.size(), 5u);
    EXPECT_TRUE(namedGroup->Name == ResourceId("ICON_0"));
    EXPECT_EQ(group->Name.Id, 1);
    EXPECT_EQ(group->Data, namedGroup->Data);
    const Bytes& g = group->Data;
    // A header of 6 bytes and 5 entries of 14 bytes make 76.
    ASSERT_EQ(g.size(), 76u);
    EXPECT_EQ(Le16(g, 0), 0u);
    EXPECT_EQ(Le16(g, 2), 1u);
    EXPECT_EQ(Le16(g, 4), 5u);
    const int sizes[] = {16, 32, 48, 64, 256};
    // Each of the first four is a 40-byte header, 4 bytes a pixel and a 1-bit mask with rows
    // padded to 4 bytes. For 48 that is 40 + 48 * 48 * 4 + 48 * 8 = 9640, as 6 mask bytes a row
    // become 8. The last is a PNG, whose length depends on the encoder.
    const uint32_t bytes[] = {1128, 4264, 9640, 16936, uint32_t(icons[4]->Data.size())};
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(sizes[k]);
        size_t e = 6 + 14 * size_t(k);
        // Width and height have one byte each, so the format stores 256 as 0, which is what 256 &
        // 0xFF gives.
        EXPECT_EQ(g[e], sizes[k] & 0xFF);
        EXPECT_EQ(g[e + 1], sizes[k] & 0xFF);
        EXPECT_EQ(g[e + 2], 0);
        EXPECT_EQ(g[e + 3], 0);
        EXPECT_EQ(Le16(g, e + 4), 1u);
        EXPECT_EQ(Le16(g, e + 6), 32u);
        EXPECT_EQ(Le32(g, e + 8), bytes[k]);
        // This id names the RT_ICON resource with the pixels. Ids are checked by position, so
        // Resources() has to list the icons in ascending order.
        EXPECT_EQ(Le16(g, e + 12), uint32_t(k + 1));
        EXPECT_EQ(icons[k]->Name.Id, k + 1);
        EXPECT_EQ(icons[k]->Language, 0);
        EXPECT_EQ(icons[k]->Data.size(), bytes[k]);
    }
    EXPECT_EQ(Le32(icons[0]->Data, 0), 40u);
    EXPECT_EQ(icons[4]->Data, picture->EncodePng());

    // wrestool puts the group back together as an icon file that icotool lists.
    ASSERT_EQ(RunTool({"wrestool", "-x", "--type=14", "--name=1", "-o", dir / "group.ico", exe}).exitCode, 0);
    ToolResult list = RunTool({"icotool", "-l", dir / "group.ico"});
    ASSERT_EQ(list.exitCode, 0);
    auto lines = Lines(list.out);
    ASSERT_EQ(lines.size(), 5u) << list.out;
    for (int k = 0; k < 5; ++k) {
        std::string s = std::to_string(sizes[k]);
        EXPECT_NE(lines[k].find("--width=" + s + " --height=" + s + " --bit-depth=32"), std::string::npos) << lines[k];
    }
}

INSTANTIATE_TEST_SUITE_P(BothFormats, IconResources, ::testing::ValuesIn(kFixtureNames),
                         [](const auto& info) { return std::string(info.param).substr(0, 9); });

TEST(IconResourceFile, ExtremesOfTheFileAreKeptOrDropped) {
    ScratchFolder dir("resfile");
    cIcoResWriter writer;
    auto picture = Picture();

    // Appended data after the last section stays at the end of the file.
    const Bytes tail = {'O', 'V', 'E', 'R', 'L', 'A', 'Y'};
    Bytes exe, written;
    for (const char* fixture : kFixtureNames) {
        SCOPED_TRACE(fixture);
        exe = ReadFile(kFixtures + fixture);
        exe.insert(exe.end(), tail.begin(), tail.end());
        WriteFile(dir / "overlay.exe", exe);
        writer.WriteSurfaceAsResource(*picture, dir / "overlay.exe");
        written = ReadFile(dir / "overlay.exe");
        EXPECT_EQ(Bytes(written.end() - 7, written.end()), tail);
        EXPECT_EQ(Sorted(ResourceLines(dir / "overlay.exe")), AllResources());
    }

    // A signature is dropped: it no longer matches the file.
    exe = ReadFile(kFixtures + "fixture64.exe");
    // The data directories begin 112 bytes into the PE32+ optional header and take 8 bytes each,
    // an address and a size. Entry 4 is the certificate table, whose address is a file offset.
    size_t dirs = Le32(exe, 0x3C) + 24 + 112;
    // The present end of the file is where the signature will start, so it must be stored before
    // resize moves the end.
    PutLe32(exe, dirs + 8 * 4, uint32_t(exe.size()));
    PutLe32(exe, dirs + 8 * 4 + 4, 16);
    exe.resize(exe.size() + 16, 0xAB);
    WriteFile(dir / "signed.exe", exe);
    writer.WriteSurfaceAsResource(*picture, dir / "signed.exe");
    written = ReadFile(dir / "signed.exe");
    EXPECT_EQ(Le32(written, dirs + 8 * 4), 0u);
    EXPECT_EQ(Le32(written, dirs + 8 * 4 + 4), 0u);
    EXPECT_NE(written.back(), 0xAB);

    // Without any resources the file gets the icons only.
    exe = ReadFile(kFixtures + "fixture64.exe");
    // Entry 2 is the resource directory. Only the entry is cleared; the old resource bytes stay in
    // the file, but the directory no longer leads to them.
    PutLe32(exe, dirs + 8 * 2, 0);
    PutLe32(exe, dirs + 8 * 2 + 4, 0);
    WriteFile(dir / "bare.exe", exe);
    writer.WriteSurfaceAsResource(*picture, dir / "bare.exe");
    EXPECT_EQ(Sorted(ResourceLines(dir / "bare.exe")), Sorted(kIconResources));
}

TEST(IconResourceFile, TheLinkersCheckSumIsReproduced) {
    Bytes exe = ReadFile(kFixtures + "fixture32.exe");
    uint32_t stored = Le32(exe, CheckSumOffset(exe));
    // A stored 0 would mean that the linker wrote no check sum, leaving nothing to compare with.
    ASSERT_NE(stored, 0u);
    EXPECT_EQ(PeResourceUpdate::CheckSum(exe, CheckSumOffset(exe)), stored);
}

TEST(IconResourceFile, FailuresLeaveTheFileAsItWasAndRaiseOneError) {
    ScratchFolder dir("resfail");
    cIcoResWriter writer;
    auto picture = Picture();
    const std::string prefix = "Couldn't open for resource-writing -> File: ";

    // missing.exe is not created, text.exe does not start with MZ, and tiny.exe ends right after
    // it.
    for (const std::string name : {"missing.exe", "text.exe", "tiny.exe"}) {
        SCOPED_TRACE(name);
        if (name == "text.exe") WriteFile(dir / name, Bytes{'h', 'e', 'l', 'l', 'o'});
        if (name == "tiny.exe") WriteFile(dir / name, Bytes{'M', 'Z'});
        Bytes before = ReadFile(dir / name);
        VbError e = CatchVb([&] { writer.WriteSurfaceAsResource(*picture, dir / name); });
        EXPECT_EQ(e.Number(), cIcoResWriter::ResourceWriteError);
        EXPECT_EQ(e.Number(), int32_t(0x80040000));
        EXPECT_EQ(e.Description(), prefix + (dir / name));
        EXPECT_EQ(ReadFile(dir / name), before);
    }

    // A failure after the update began: a file without resources and no room for another section header.
    Bytes exe = ReadFile(kFixtures + "fixture64.exe");
    size_t dirs = Le32(exe, 0x3C) + 24 + 112;
    PutLe32(exe, dirs + 8 * 2, 0);
    PutLe32(exe, dirs + 8 * 2 + 4, 0);
    // The optional header's size is at 20 and the number of sections at 6 from the PE header;
    // section headers take 40 bytes each. With the PE header at 128, an optional header of 240 and
    // 5 sections, the table runs from 392 to 592.
    size_t sectionTable = Le32(exe, 0x3C) + 24 + Le16(exe, Le32(exe, 0x3C) + 20);
    size_t after = sectionTable + 40 * Le16(exe, Le32(exe, 0x3C) + 6);
    // A byte other than zero where the next header would go marks that space as taken.
    exe[after] = 1;
    WriteFile(dir / "full.exe", exe);
    VbError e = CatchVb([&] { writer.WriteSurfaceAsResource(*picture, dir / "full.exe"); });
    EXPECT_EQ(e.Number(), cIcoResWriter::ResourceWriteError);
    EXPECT_NE(e.Description().find("no room"), std::string::npos) << e.Description();
    EXPECT_EQ(ReadFile(dir / "full.exe"), exe);
    // The three are text.exe, tiny.exe and full.exe, so missing.exe must not have been created
    // either.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path), {}), 3); // no temporary file left
}

TEST(IconResourceFile, ADamagedResourceTreeIsRefused) {
    ScratchFolder dir("restree");
    Bytes exe = ReadFile(kFixtures + "fixture32.exe");
    // In PE32 the data directories begin at 96 instead of 112.
    size_t dirs = Le32(exe, 0x3C) + 24 + 96;
    uint32_t rva = Le32(exe, dirs + 16);
    // The root's first entry points back at the root: a loop.
    size_t sectionTable = Le32(exe, 0x3C) + 24 + Le16(exe, Le32(exe, 0x3C) + 20);
    size_t root = 0;
    for (size_t s = 0; s < Le16(exe, Le32(exe, 0x3C) + 6); ++s) {
        size_t h = sectionTable + 40 * s;
        // Turns the directory's memory address into a file offset: a section header has its
        // virtual address at 12 and the position of its raw data at 20.
        if (Le32(exe, h + 12) == rva) root = Le32(exe, h + 20);
    }
    ASSERT_NE(root, 0u);
    // The root's header takes 16 bytes, then comes its first entry: an id or name, and an offset.
    // The top bit marks a subdirectory and the other bits count from the root, so 0x80000000 leads
    // to the root itself.
    PutLe32(exe, root + 16 + 4, 0x80000000u);
    WriteFile(dir / "loop.exe", exe);
    EXPECT_EQ(ErrorOf([&] { PeResourceUpdate::Begin(dir / "loop.exe"); }), vberr::InvalidCall);
}

TEST(IconResourceFile, SectionsAtOneAddressAreRefusedAndTheFileKept) {
    ScratchFolder dir("resoverlap");
    Bytes exe = ReadFile(kFixtures + "fixture64.exe");
    const size_t pe = Le32(exe, 0x3C), sectionTable = pe + 24 + Le16(exe, pe + 20);
    const size_t dirs = pe + 24 + 112;
    const uint32_t rsrcVa = Le32(exe, dirs + 16);
    // The first section that is not the resources' claims their address, as a damaged file may.
    for (size_t s = 0; s < Le16(exe, pe + 6); ++s) {
        const size_t h = sectionTable + 40 * s;
        if (Le32(exe, h + 12) == rsrcVa) continue;
        // One changed section is enough: the resource section keeps its address, so two now claim
        // the same one.
        PutLe32(exe, h + 12, rsrcVa);
        break;
    }
    WriteFile(dir / "overlap.exe", exe);
    cIcoResWriter writer;
    VbError e = CatchVb([&] { writer.WriteSurfaceAsResource(*Picture(), dir / "overlap.exe"); });
    EXPECT_EQ(e.Number(), cIcoResWriter::ResourceWriteError);
    // Begin refuses by itself with InvalidCall, while the writer reports the same file under its
    // own number. The bytes are compared last, after both attempts.
    EXPECT_EQ(ErrorOf([&] { PeResourceUpdate::Begin(dir / "overlap.exe"); }), vberr::InvalidCall);
    EXPECT_EQ(ReadFile(dir / "overlap.exe"), exe);
}

TEST(IconResourceFile, AFileAlignmentBeyondTheFormatsIsRefused) {
    ScratchFolder dir("resalign");
    // FileAlignment lies 36 bytes into the optional header.
    const size_t fileAlignment = Le32(ReadFile(kFixtures + "fixture32.exe"), 0x3C) + 24 + 36;
    // 65536 is the greatest file alignment the PE format allows and must pass; 131072 and
    // 268435456 must be refused.
    for (uint32_t alignment : {64u << 10, 128u << 10, 1u << 28}) {
        Bytes exe = ReadFile(kFixtures + "fixture32.exe");
        PutLe32(exe, fileAlignment, alignment);
        const std::string path = dir / ("align" + std::to_string(alignment) + ".exe");
        WriteFile(path, exe);
        // The rebuilt file would be padded to the alignment: 256 MiB for a file of a few KiB.
        int error = ErrorOf([&] { PeResourceUpdate::Begin(path)->End(false); });
        EXPECT_EQ(error, alignment <= (64u << 10) ? 0 : vberr::InvalidCall) << alignment;
    }
}

} // namespace
