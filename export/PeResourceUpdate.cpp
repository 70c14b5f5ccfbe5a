/*
 * Replaces or adds resources in a Windows executable without any Windows call. Begin reads the
 * whole file, Parse checks its headers and TreeReader copies the resource tree into a flat list;
 * Update changes that list in memory, and End sorts it, has Rebuilt compose a complete new file
 * and writes it over the old one. The bytes read at the start stay unchanged throughout, so
 * Rebuilt can copy from them while it patches the headers of its output. Malformed input ends in
 * an error raised through Bad, before anything is written.
 */
#include "export/PeResourceUpdate.h"

#include <unistd.h>

#include <algorithm>
#include <set>
#include <tuple>

#include "platform/core/VbError.h"
#include "platform/io/FileSystem.h"

namespace pv {

namespace {

constexpr uint16_t kMagicPe32 = 0x10B;
constexpr uint16_t kMagicPe32Plus = 0x20B;
constexpr uint32_t kPeSignature = 0x00004550; // "PE\0\0"
constexpr int kDirResource = 2;
constexpr int kDirSecurity = 4;  // holds a file offset, not an address
constexpr int kDirBaseReloc = 5;
constexpr uint32_t kDiscardable = 0x02000000u;
constexpr uint32_t kHighBit = 0x80000000u;
constexpr uint32_t kResourceSectionFlags = 0x40000040u; // initialised data, readable
constexpr size_t kSectionHeaderSize = 40;
constexpr size_t kDirectoryHeaderSize = 16;
constexpr size_t kDirectoryEntrySize = 8;
constexpr size_t kDataEntrySize = 16;
constexpr uint32_t kDataAlignment = 8;
constexpr uint32_t kMaxFileAlignment = 64 << 10;

// Offsets in the optional header (the same for PE32 and PE32+ up to the check sum).
constexpr size_t kOptSizeOfInitializedData = 8;
constexpr size_t kOptSectionAlignment = 32;
constexpr size_t kOptFileAlignment = 36;
constexpr size_t kOptSizeOfImage = 56;
constexpr size_t kOptSizeOfHeaders = 60;
constexpr size_t kOptCheckSum = 64;

[[noreturn]] void Bad(const std::string& what) { Raise(vberr::InvalidCall, "Not a usable PE file: " + what); }

// The test subtracts instead of adding, so a huge offset cannot wrap round. With 10 bytes and
// offset 9, one byte is left and the read is refused.
uint16_t Rd16(const Bytes& b, size_t off) {
    if (off > b.size() || b.size() - off < 2) Bad("truncated");
    return uint16_t(b[off] | b[off + 1] << 8);
}
uint32_t Rd32(const Bytes& b, size_t off) {
    if (off > b.size() || b.size() - off < 4) Bad("truncated");
    return uint32_t(b[off]) | uint32_t(b[off + 1]) << 8 | uint32_t(b[off + 2]) << 16 | uint32_t(b[off + 3]) << 24;
}
// The writers check no bounds: their callers pass header offsets that Parse has validated or
// places inside a buffer already sized for them.
void Wr16(Bytes& b, size_t off, uint16_t v) {
    b[off] = uint8_t(v);
    b[off + 1] = uint8_t(v >> 8);
}
void Wr32(Bytes& b, size_t off, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[off + i] = uint8_t(v >> (8 * i));
}

// A power of two has a single bit set: 0x200 & 0x1FF is 0, but 0x300 & 0x2FF is 0x200. Zero is
// refused because AlignUp divides by the alignment.
bool PowerOfTwo(uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

// Works in 64 bits so that a sum past 4 GiB is noticed rather than wrapped. For example, 0x1234
// aligned to 0x200 gives 0x1400.
uint32_t AlignUp(uint64_t value, uint32_t alignment) {
    uint64_t r = (value + alignment - 1) / alignment * alignment;
    if (r > 0xFFFFFFFFull) Bad("the image would exceed 4 GiB");
    return uint32_t(r);
}

char16_t FoldAscii(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; }

// Names before IDs; names without regard to ASCII case (then exactly), IDs ascending.
bool IdLess(const ResourceId& a, const ResourceId& b) {
    // The directory header counts names first and IDs second, so the entries must be written in
    // that order.
    if (a.IsName() != b.IsName()) return a.IsName();
    if (!a.IsName()) return a.Id < b.Id;
    auto fa = a.Name, fb = b.Name;
    std::transform(fa.begin(), fa.end(), fa.begin(), FoldAscii);
    std::transform(fb.begin(), fb.end(), fb.begin(), FoldAscii);
    return std::tie(fa, a.Name) < std::tie(fb, b.Name);
}

} // namespace

ResourceId::ResourceId(std::string_view asciiName) {
    if (asciiName.empty()) Raise(vberr::InvalidCall, "A resource name cannot be empty");
    for (char c : asciiName) {
        // The cast matters where char is signed: byte 0xE9 would be negative there and pass the
        // test. Bytes above ASCII have no known encoding here, so they cannot be widened one by
        // one.
        if (static_cast<unsigned char>(c) >= 0x80) Raise(vberr::InvalidCall, "A resource name must be ASCII");
        Name.push_back(char16_t(c));
    }
}

// "Icon" equals "ICON", but letters outside ASCII must match exactly. Update relies on this to
// find the entry to replace, and BuildResourceSection to group entries.
bool ResourceId::operator==(const ResourceId& other) const {
    if (IsName() != other.IsName()) return false;
    if (!IsName()) return Id == other.Id;
    return Name.size() == other.Name.size() &&
           std::equal(Name.begin(), Name.end(), other.Name.begin(),
                      [](char16_t a, char16_t b) { return FoldAscii(a) == FoldAscii(b); });
}

// The parts of the file that the update reads and rewrites.
struct PeResourceUpdate::Image {
    struct Section {
        size_t header = 0; // file offset of the section header
        std::string name;
        uint32_t virtualSize = 0, va = 0, rawSize = 0, rawPtr = 0, characteristics = 0;
        // Either size may be the larger one: raw data is padded to the file alignment, while
        // uninitialised data exists in memory alone. The 64-bit sum cannot wrap.
        uint64_t MappedEnd() const { return uint64_t(va) + std::max(virtualSize, rawSize); }
    };

    Bytes file;
    bool pe32plus = false;
    // File offsets: the COFF header just after the signature, the optional header, the first data
    // directory, the section table and the end of that table.
    size_t coff = 0, opt = 0, dirs = 0, sectionTable = 0, headersEnd = 0;
    uint32_t dirCount = 0;
    uint32_t fileAlign = 0, sectionAlign = 0, sizeOfHeaders = 0;
    std::vector<Section> sections;

    // Must run before any other member, since they all rely on the offsets and sections found
    // here. Later header writes go unchecked because this proves that the optional header and
    // section table lie inside the file.
    void Parse() {
        // 0x40 bytes are the least that hold the field at 0x3C, which gives the offset of the PE
        // signature.
        if (file.size() < 0x40 || file[0] != 'M' || file[1] != 'Z') Bad("no executable header");
        uint32_t peOffset = Rd32(file, 0x3C);
        if (Rd32(file, peOffset) != kPeSignature) Bad("no PE signature");
        coff = size_t(peOffset) + 4;
        uint16_t sectionCount = Rd16(file, coff + 2);
        uint16_t optSize = Rd16(file, coff + 16);
        opt = coff + 20;
        uint16_t magic = Rd16(file, opt);
        if (magic != kMagicPe32 && magic != kMagicPe32Plus) Bad("unknown optional header");
        pe32plus = magic == kMagicPe32Plus;
        // The four stack and heap sizes before this field take 8 bytes instead of 4 in PE32+,
        // which moves it by 16, from 92 to 108.
        size_t countField = opt + (pe32plus ? 108 : 92);
        dirs = countField + 4;
        if (dirs > opt + optSize) Bad("optional header too short");
        // The stated count is cut to what the optional header has room for. A PE32 header of 224
        // bytes leaves (224 - 96) / 8 = 16 entries, whatever larger number the field holds.
        dirCount = std::min<uint32_t>(Rd32(file, countField), uint32_t((opt + optSize - dirs) / kDirectoryEntrySize));
        if (dirCount <= kDirResource) Bad("no resource directory entry");
        sectionAlign = Rd32(file, opt + kOptSectionAlignment);
        fileAlign = Rd32(file, opt + kOptFileAlignment);
        sizeOfHeaders = Rd32(file, opt + kOptSizeOfHeaders);
        // The format allows file alignments up to 64 KiB; a larger one would pad the rebuilt file by that much.
        if (!PowerOfTwo(sectionAlign) || !PowerOfTwo(fileAlign) || fileAlign > kMaxFileAlignment) Bad("bad alignment");
        sectionTable = opt + optSize;
        if (sectionTable + kSectionHeaderSize * sectionCount > file.size()) Bad("truncated section table");
        for (uint16_t i = 0; i < sectionCount; ++i) {
            Section s;
            s.header = sectionTable + kSectionHeaderSize * i;
            // A name that fills all 8 bytes has no terminating zero, so the length is limited as
            // well.
            for (size_t k = 0; k < 8 && file[s.header + k]; ++k) s.name.push_back(char(file[s.header + k]));
            s.virtualSize = Rd32(file, s.header + 8);
            s.va = Rd32(file, s.header + 12);
            s.rawSize = Rd32(file, s.header + 16);
            s.rawPtr = Rd32(file, s.header + 20);
            s.characteristics = Rd32(file, s.header + 36);
            // Without raw data the file pointer has no meaning; clearing it keeps stray values out
            // of later comparisons.
            if (s.rawSize == 0) s.rawPtr = 0;
            sections.push_back(std::move(s));
        }
        // The rebuilt file keeps everything before the first moved data, the headers included.
        headersEnd = sectionTable + kSectionHeaderSize * sectionCount;
        for (const auto& s : sections)
            if (s.rawSize && s.rawPtr < headersEnd) Bad("section data inside the headers");
        // Two sections at one address would make the resources read from one and written over by the other.
        std::vector<const Section*> byAddress;
        for (const auto& s : sections) byAddress.push_back(&s);
        std::sort(byAddress.begin(), byAddress.end(), [](auto* a, auto* b) { return a->va < b->va; });
        for (size_t i = 1; i < byAddress.size(); ++i) {
            const Section& a = *byAddress[i - 1];
            // Compares the virtual size where there is one, so raw padding beyond it does not
            // count as an overlap. After sorting by address, checking neighbours is enough.
            if (uint64_t(a.va) + (a.virtualSize ? a.virtualSize : a.rawSize) > byAddress[i]->va) Bad("overlapping sections");
        }
    }

    // A directory beyond the stored count reads as 0, the same as one that is present but empty,
    // so callers need no separate test.
    uint32_t DirRva(int index) const { return int(dirCount) > index ? Rd32(file, dirs + 8 * index) : 0; }
    uint32_t DirSize(int index) const { return int(dirCount) > index ? Rd32(file, dirs + 8 * index + 4) : 0; }

    // The section whose raw data holds length bytes at the RVA, nullptr when none does.
    const Section* SectionOf(uint32_t rva, uint32_t length) const {
        for (const auto& s : sections) {
            if (s.rawSize == 0 || rva < s.va) continue;
            // Measured against the raw size, since bytes that exist only in memory cannot be read
            // from the file.
            uint64_t end = uint64_t(rva - s.va) + length;
            if (end <= s.rawSize && uint64_t(s.rawPtr) + end <= file.size()) return &s;
        }
        return nullptr;
    }
    size_t OffsetOf(uint32_t rva, uint32_t length) const {
        const Section* s = SectionOf(rva, length);
        if (!s) Bad("resource data outside the file");
        // An RVA of 0x5058 in a section at 0x5000 with raw data at 0x3C00 lies at file offset
        // 0x3C58.
        return size_t(s->rawPtr) + (rva - s->va);
    }

    // A section that may move to another address: discardable, and no directory but the relocations'
    // points into it.
    bool Movable(const Section& s) const {
        if (!(s.characteristics & kDiscardable)) return false;
        for (int d = 0; d < int(dirCount); ++d) {
            uint32_t rva = DirRva(d);
            if (d != kDirBaseReloc && d != kDirSecurity && rva && rva >= s.va && rva < s.MappedEnd()) return false;
        }
        return true;
    }

    // The file with the resources as its resource section.
    Bytes Rebuilt(const std::vector<const PeResource*>& resources) const;

    // End of the last section's raw data: what follows is appended data (overlay).
    size_t RawEnd() const {
        // Starts from the headers so that a file without raw data still keeps them, and is capped
        // at the file size because a section header may claim more than the file holds.
        size_t end = std::max<size_t>(sizeOfHeaders, headersEnd);
        for (const auto& s : sections)
            if (s.rawSize) end = std::max<size_t>(end, size_t(s.rawPtr) + s.rawSize);
        return std::min(end, file.size());
    }
};

namespace {

// Reads the three levels (type, name, language) of the resource tree. Every directory may be visited
// once, so a damaged tree cannot make the reading loop or explode.
class TreeReader {
public:
    // Keeps references to both arguments, so the image and the list must outlive the reader.
    TreeReader(const PeResourceUpdate::Image& image, std::vector<PeResource>& out) : img_(image), out_(out) {}

    void Read() {
        uint32_t rva = img_.DirRva(kDirResource);
        // A file without resources is valid: the list stays empty and Update can add the first
        // entry.
        if (rva == 0 || img_.DirSize(kDirResource) == 0) return;
        const auto* section = img_.SectionOf(rva, kDirectoryHeaderSize);
        if (!section) Bad("resource directory outside the file");
        // Offsets inside the tree count from this point, and none may reach past the raw data of
        // the section that holds it.
        root_ = size_t(section->rawPtr) + (rva - section->va);
        limit_ = size_t(section->rawPtr) + section->rawSize;
        for (auto [typeField, typeTarget] : Entries(0, true)) {
            ResourceId type = IdOf(typeField);
            for (auto [nameField, nameTarget] : Entries(typeTarget, true)) {
                ResourceId name = IdOf(nameField);
                for (auto [langField, dataEntry] : Entries(nameTarget, false)) {
                    // At this level the field is a plain language number; the high bit would mark
                    // a name string, and the list stores 16 bits.
                    if (langField & kHighBit || langField > 0xFFFF) Bad("named language entry");
                    PeResource r{type, name, uint16_t(langField), 0, {}};
                    size_t at = At(dataEntry, kDataEntrySize);
                    uint32_t dataRva = Rd32(img_.file, at), dataSize = Rd32(img_.file, at + 4);
                    r.CodePage = Rd32(img_.file, at + 8);
                    // The data entry itself is found by a tree offset, but the data it describes
                    // is given by an RVA and may lie in another section, hence the separate
                    // lookup.
                    size_t from = img_.OffsetOf(dataRva, dataSize);
                    // Leaves sharing data could otherwise make a small file fill the memory.
                    dataTotal_ += dataSize;
                    if (dataTotal_ > img_.file.size()) Bad("resource data used more than once");
                    r.Data.assign(img_.file.begin() + from, img_.file.begin() + from + dataSize);
                    out_.push_back(std::move(r));
                }
            }
        }
    }

private:
    // The file offset of length bytes at an offset of the tree.
    size_t At(uint32_t offset, size_t length) const {
        // The first comparison catches a sum that wraps where size_t has 32 bits.
        if (root_ + offset < root_ || root_ + offset + length > limit_) Bad("resource directory out of bounds");
        return root_ + offset;
    }

    // (name field, target offset) of a directory's entries; subdirectories wanted at the upper levels.
    std::vector<std::pair<uint32_t, uint32_t>> Entries(uint32_t offset, bool subdirectories) {
        // Recorded before the entries are read. This also refuses a directory shared by two
        // parents, not just a true loop.
        if (!seen_.insert(offset).second) Bad("resource directory loop");
        size_t at = At(offset, kDirectoryHeaderSize);
        size_t count = size_t(Rd16(img_.file, at + 12)) + Rd16(img_.file, at + 14);
        // Called for its check alone: the whole entry table must fit before the loop reads from
        // it.
        At(offset, kDirectoryHeaderSize + count * kDirectoryEntrySize);
        std::vector<std::pair<uint32_t, uint32_t>> entries;
        for (size_t i = 0; i < count; ++i) {
            size_t e = at + kDirectoryHeaderSize + i * kDirectoryEntrySize;
            uint32_t name = Rd32(img_.file, e), target = Rd32(img_.file, e + 4);
            // The high bit of the target marks a subdirectory. Demanding it on the first two
            // levels and refusing it on the third fixes the depth at three.
            if (bool(target & kHighBit) != subdirectories) Bad("resource directory of the wrong depth");
            entries.emplace_back(name, target & ~kHighBit);
        }
        return entries;
    }

    ResourceId IdOf(uint32_t field) const {
        ResourceId id;
        // A clear high bit means the field is the ID itself; a set one means the rest is the
        // offset of a string.
        if (!(field & kHighBit)) {
            if (field > 0xFFFF) Bad("resource ID out of range");
            id.Id = uint16_t(field);
            return id;
        }
        // The string is a 16-bit length followed by that many UTF-16 units. The length must be
        // read before the full extent can be checked, hence two calls of At.
        size_t at = At(field & ~kHighBit, 2);
        uint16_t length = Rd16(img_.file, at);
        if (length == 0) Bad("empty resource name");
        At(field & ~kHighBit, 2 + 2 * size_t(length));
        for (uint16_t i = 0; i < length; ++i) id.Name.push_back(char16_t(Rd16(img_.file, at + 2 + 2 * i)));
        return id;
    }

    const PeResourceUpdate::Image& img_;
    std::vector<PeResource>& out_;
    // The file offsets of the tree's start and of the end of its section's raw data, then the
    // bytes of resource data copied so far.
    size_t root_ = 0, limit_ = 0, dataTotal_ = 0;
    std::set<uint32_t> seen_;
};

// The resource section for resources sorted by type, name and language, placed at the RVA va:
// all directories, then the data entries, then the name strings, then the data.
Bytes BuildResourceSection(const std::vector<const PeResource*>& sorted, uint32_t va) {
    // The groups point into the caller's resources and own nothing, so those must stay in place
    // until the section is built.
    struct NameGroup {
        const ResourceId* name;
        std::vector<const PeResource*> languages;
    };
    struct TypeGroup {
        const ResourceId* type;
        std::vector<NameGroup> names;
    };
    std::vector<TypeGroup> types;
    for (const PeResource* r : sorted) {
        // Only the last group is compared, which is why the input must be sorted: a type that came
        // back later would get a second directory. Spellings that differ in case share the group
        // of the first one.
        if (types.empty() || !(*types.back().type == r->Type)) types.push_back({&r->Type, {}});
        auto& names = types.back().names;
        if (names.empty() || !(*names.back().name == r->Name)) names.push_back({&r->Name, {}});
        names.back().languages.push_back(r);
    }
    auto dirSize = [](size_t entries) { return kDirectoryHeaderSize + entries * kDirectoryEntrySize; };
    auto stringSize = [](const ResourceId* id) { return id->IsName() ? 2 + 2 * id->Name.size() : 0; };

    // This pass only adds up sizes, so that every region's start is known before anything is
    // written. One ID type with one ID name and one language needs three directories of 24 bytes;
    // its data entry then lies at 72 and its data at 88.
    size_t dirsEnd = dirSize(types.size()), strings = 0;
    for (const auto& t : types) {
        dirsEnd += dirSize(t.names.size());
        strings += stringSize(t.type);
        for (const auto& n : t.names) dirsEnd += dirSize(n.languages.size()), strings += stringSize(n.name);
    }
    size_t entriesAt = dirsEnd;
    size_t stringsAt = entriesAt + kDataEntrySize * sorted.size();
    size_t dataAt = (stringsAt + strings + kDataAlignment - 1) / kDataAlignment * kDataAlignment;
    size_t total = dataAt;
    for (const PeResource* r : sorted) total = (total + r->Data.size() + kDataAlignment - 1) / kDataAlignment * kDataAlignment;
    // Tree offsets share their field with the high-bit flag, so they must stay below 0x80000000.
    if (total > 0x7FFFFFFF) Bad("resources too large");

    Bytes out(total, 0);
    // One cursor for each region. They advance by the same sizes and rounding as the sums above;
    // changing one side alone would make the regions run into each other.
    size_t nextDir = dirSize(types.size()), nextEntry = entriesAt, nextString = stringsAt, nextData = dataAt;
    // The other header fields, such as the time stamp and version, stay zero from the buffer's
    // creation.
    auto header = [&](size_t at, size_t named, size_t ids) {
        Wr16(out, at + 12, uint16_t(named));
        Wr16(out, at + 14, uint16_t(ids));
    };
    // Returns the value for an entry's first field and, for a name, also writes the string and
    // moves the cursor. Call it once for each group, because the space was counted once.
    auto nameField = [&](const ResourceId* id) -> uint32_t {
        if (!id->IsName()) return id->Id;
        uint32_t at = uint32_t(nextString);
        Wr16(out, nextString, uint16_t(id->Name.size()));
        for (size_t i = 0; i < id->Name.size(); ++i) Wr16(out, nextString + 2 + 2 * i, id->Name[i]);
        nextString += 2 + 2 * id->Name.size();
        return at | kHighBit;
    };
    auto namedCount = [](const auto& list, auto idOf) {
        return size_t(std::count_if(list.begin(), list.end(), [&](const auto& x) { return idOf(x)->IsName(); }));
    };

    if (types.size() > 0xFFFF) Bad("too many resource types");
    size_t namedTypes = namedCount(types, [](const TypeGroup& t) { return t.type; });
    header(0, namedTypes, types.size() - namedTypes);
    // Type directories follow the root, name directories follow all type directories.
    size_t typeDirAt = nextDir;
    for (const auto& t : types) nextDir += dirSize(t.names.size());
    for (size_t ti = 0; ti < types.size(); ++ti) {
        const auto& t = types[ti];
        size_t rootEntry = kDirectoryHeaderSize + ti * kDirectoryEntrySize;
        Wr32(out, rootEntry, nameField(t.type));
        // Targets are offsets from the start of the section, with the high bit marking a
        // directory. In the example above the root points to 24 and the type directory to 48.
        Wr32(out, rootEntry + 4, uint32_t(typeDirAt) | kHighBit);
        size_t named = namedCount(t.names, [](const NameGroup& n) { return n.name; });
        header(typeDirAt, named, t.names.size() - named);
        for (size_t ni = 0; ni < t.names.size(); ++ni) {
            const auto& n = t.names[ni];
            size_t typeEntry = typeDirAt + kDirectoryHeaderSize + ni * kDirectoryEntrySize;
            size_t langDirAt = nextDir;
            nextDir += dirSize(n.languages.size());
            Wr32(out, typeEntry, nameField(n.name));
            Wr32(out, typeEntry + 4, uint32_t(langDirAt) | kHighBit);
            header(langDirAt, 0, n.languages.size());
            for (size_t li = 0; li < n.languages.size(); ++li) {
                const PeResource* r = n.languages[li];
                size_t langEntry = langDirAt + kDirectoryHeaderSize + li * kDirectoryEntrySize;
                Wr32(out, langEntry, r->Language);
                Wr32(out, langEntry + 4, uint32_t(nextEntry));
                // Unlike the offsets around it, this is an address in the loaded image, so the
                // section's RVA is added: data at 88 in a section at 0x5000 gives 0x5058.
                Wr32(out, nextEntry, va + uint32_t(nextData));
                Wr32(out, nextEntry + 4, uint32_t(r->Data.size()));
                Wr32(out, nextEntry + 8, r->CodePage);
                nextEntry += kDataEntrySize;
                std::copy(r->Data.begin(), r->Data.end(), out.begin() + nextData);
                nextData = (nextData + r->Data.size() + kDataAlignment - 1) / kDataAlignment * kDataAlignment;
            }
        }
        typeDirAt += dirSize(t.names.size());
    }
    return out;
}

} // namespace

// Defined here because Image is an incomplete type outside this file, and destroying it needs the
// full definition.
PeResourceUpdate::PeResourceUpdate() = default;
PeResourceUpdate::~PeResourceUpdate() = default;

std::unique_ptr<PeResourceUpdate> PeResourceUpdate::Begin(const std::string& path) {
    if (!FileSystem::FileExists(path)) Raise(vberr::FileNotFound, "File not found: " + path);
    // Asked at the start so that a read-only file fails here and not in End, after all the changes
    // have been prepared.
    if (access(path.c_str(), W_OK) != 0) Raise(vberr::PermissionDenied, "Permission denied: " + path);
    std::unique_ptr<PeResourceUpdate> update(new PeResourceUpdate());
    update->path_ = path;
    update->image_ = std::make_unique<Image>();
    update->image_->file = FileSystem::ReadAllBytes(path);
    update->image_->Parse();
    TreeReader(*update->image_, update->resources_).Read();
    return update;
}

// Changes the list in memory; the file stays as it is until End. A replaced entry keeps its code
// page, while a new one gets 0.
void PeResourceUpdate::Update(const ResourceId& type, const ResourceId& name, uint16_t language, Bytes data) {
    if (ended_) Raise(vberr::InvalidCall, "The resource update has ended");
    for (auto& r : resources_) {
        if (r.Type == type && r.Name == name && r.Language == language) {
            r.Data = std::move(data);
            return;
        }
    }
    resources_.push_back({type, name, language, 0, std::move(data)});
}

// The pointers refer to resources_ itself, so an Update that adds an entry can leave an earlier
// result dangling.
std::vector<const PeResource*> PeResourceUpdate::Resources() const {
    std::vector<const PeResource*> sorted;
    for (const auto& r : resources_) sorted.push_back(&r);
    std::stable_sort(sorted.begin(), sorted.end(), [](const PeResource* a, const PeResource* b) {
        // Equality is tested before order because names that differ only in case are equal here
        // but not for IdLess; their languages then decide.
        if (!(a->Type == b->Type)) return IdLess(a->Type, b->Type);
        if (!(a->Name == b->Name)) return IdLess(a->Name, b->Name);
        return a->Language < b->Language;
    });
    return sorted;
}

bool PeResourceUpdate::Is64Bit() const { return image_->pe32plus; }

// Adds the file as 16-bit little-endian words, folds each carry back in and adds the file length.
// The field's own four bytes count as 0, so its old value has no effect, and an odd last byte is
// paired with 0. Bytes 01 02 FF FF, with the field elsewhere, give 0x0201 + 0xFFFF = 0x10200,
// folded to 0x0201, plus 4 = 0x0205.
uint32_t PeResourceUpdate::CheckSum(const Bytes& file, size_t checkSumOffset) {
    auto byteAt = [&](size_t i) -> uint32_t {
        return (i >= file.size() || (i >= checkSumOffset && i < checkSumOffset + 4)) ? 0 : file[i];
    };
    uint64_t sum = 0;
    for (size_t i = 0; i < file.size(); i += 2) {
        sum += byteAt(i) | byteAt(i + 1) << 8;
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    sum = (sum & 0xFFFF) + (sum >> 16);
    return uint32_t(sum + file.size());
}

void PeResourceUpdate::End(bool discard) {
    if (ended_) Raise(vberr::InvalidCall, "The resource update has ended");
    // Set before the write, so the object counts as ended even when rebuilding or writing raises
    // an error.
    ended_ = true;
    if (discard) return;
    FileSystem::WriteAllBytes(path_, image_->Rebuilt(Resources()));
}

Bytes PeResourceUpdate::Image::Rebuilt(const std::vector<const PeResource*>& resources) const {
    const size_t rawEnd = RawEnd();
    // A signature no longer matches the changed file: it is dropped, with its bytes when they end the file.
    size_t fileEnd = file.size();
    const uint32_t certAt = DirRva(kDirSecurity), certSize = DirSize(kDirSecurity);
    // The certificate bytes go only when they end the file and lie behind all section data.
    // Otherwise they are kept as ordinary bytes, and just the directory entry is cleared further
    // down.
    if (certSize && uint64_t(certAt) + certSize == file.size() && certAt >= rawEnd) fileEnd = certAt;

    // The resource section is rebuilt where it is when the sections after it can move (relocations and
    // other discardable sections that no directory but the relocations' points into); otherwise a new
    // resource section follows the last section.
    const Section* rsrc = nullptr;
    // The name alone does not decide, because the appending path below can leave two sections
    // called .rsrc; the right one starts where the resource directory points.
    for (const auto& s : sections)
        if (s.name == ".rsrc" && s.rawSize && s.va == DirRva(kDirResource) && uint64_t(s.rawPtr) + s.rawSize <= file.size())
            rsrc = &s;
    std::vector<const Section*> followers;
    if (rsrc) {
        for (const auto& s : sections)
            if (s.va > rsrc->va) followers.push_back(&s);
        std::sort(followers.begin(), followers.end(), [](auto* a, auto* b) { return a->va < b->va; });
        // Followers must also store their data behind the resources, since they are copied again
        // after the new section.
        bool movable = std::all_of(followers.begin(), followers.end(), [&](const Section* s) {
            return Movable(*s) && (s->rawSize == 0 || (s->rawPtr >= uint64_t(rsrc->rawPtr) + rsrc->rawSize &&
                                                       uint64_t(s->rawPtr) + s->rawSize <= file.size()));
        });
        // Everything before the resource data is copied as one block and the rest is composed
        // anew, so the data of lower sections must end before it.
        bool before = std::all_of(sections.begin(), sections.end(), [&](const Section& s) {
            return &s == rsrc || s.va > rsrc->va || s.rawSize == 0 || uint64_t(s.rawPtr) + s.rawSize <= rsrc->rawPtr;
        });
        if (!movable || !before) rsrc = nullptr, followers.clear();
    }

    uint32_t va, rawPtr;
    size_t header;
    if (rsrc) {
        va = rsrc->va;
        rawPtr = rsrc->rawPtr;
        header = rsrc->header;
    } else {
        header = headersEnd;
        size_t firstRaw = sizeOfHeaders;
        // The new section needs an address above everything mapped, whatever the order of the
        // section table.
        uint64_t mappedEnd = sizeOfHeaders;
        for (const auto& s : sections) {
            if (s.rawSize) firstRaw = std::min<size_t>(firstRaw, s.rawPtr);
            mappedEnd = std::max<uint64_t>(mappedEnd, s.MappedEnd());
        }
        // The new header goes directly behind the table. Those 40 bytes must lie before any
        // section data and be zero, as other data may have been placed there.
        bool room = header + kSectionHeaderSize <= std::min(firstRaw, file.size()) &&
                    std::all_of(file.begin() + header, file.begin() + header + kSectionHeaderSize,
                                [](uint8_t b) { return b == 0; });
        if (!room) Bad("no room for another section header");
        if (sections.size() >= 0xFFFF) Bad("too many sections");
        // In this path the old resource bytes stay in their section, and the directory is pointed
        // at the new one.
        va = AlignUp(mappedEnd, sectionAlign);
        rawPtr = AlignUp(rawEnd, fileAlign);
    }
    // Needs the final address first, because the data entries store RVAs.
    const Bytes data = BuildResourceSection(resources, va);
    const uint32_t rawSize = AlignUp(data.size(), fileAlign);

    Bytes out(file.begin(), file.begin() + std::min<size_t>(rsrc ? rawPtr : rawEnd, file.size()));
    // Pads up to the aligned start: a raw end of 0x5A10 with file alignment 0x200 puts the section
    // at 0x5C00.
    out.resize(rawPtr, 0);
    out.insert(out.end(), data.begin(), data.end());
    out.resize(size_t(rawPtr) + rawSize, 0);

    // The sections after the resources move up or down behind them, in memory and in the file.
    uint32_t nextVa = AlignUp(uint64_t(va) + data.size(), sectionAlign);
    uint32_t relocRva = DirRva(kDirBaseReloc);
    uint64_t imageEnd = uint64_t(va) + std::max<size_t>(data.size(), 1);
    // Each follower takes the next free aligned address, in the old order. With the resources at
    // 0x5000, 0x1234 bytes long, and section alignment 0x1000, the first one goes to 0x7000. One
    // without raw data gets just a new address.
    for (const Section* s : followers) {
        if (relocRva >= s->va && relocRva < s->MappedEnd()) relocRva = relocRva - s->va + nextVa;
        Wr32(out, s->header + 12, nextVa);
        if (s->rawSize) {
            out.resize(AlignUp(out.size(), fileAlign), 0);
            Wr32(out, s->header + 20, uint32_t(out.size()));
            out.insert(out.end(), file.begin() + s->rawPtr, file.begin() + s->rawPtr + s->rawSize);
        }
        imageEnd = uint64_t(nextVa) + std::max(s->virtualSize, s->rawSize);
        nextVa = AlignUp(imageEnd, sectionAlign);
    }
    const size_t overlayAt = out.size();
    // Appended data follows the last section directly, without padding, and its new start is kept
    // for the symbol table below.
    if (fileEnd > rawEnd) out.insert(out.end(), file.begin() + rawEnd, file.begin() + fileEnd);

    // Headers: the section, the directories, sizes, symbol table and check sum.
    if (!rsrc) {
        const char name[8] = {'.', 'r', 's', 'r', 'c', 0, 0, 0};
        std::copy(name, name + 8, out.begin() + header);
        Wr32(out, header + 12, va);
        Wr32(out, header + 20, rawPtr);
        Wr32(out, header + 36, kResourceSectionFlags);
        Wr16(out, coff + 2, uint16_t(sections.size() + 1));
    }
    // The virtual size is the exact length, while the raw size is rounded up to the file
    // alignment.
    Wr32(out, header + 8, uint32_t(data.size()));
    Wr32(out, header + 16, rawSize);
    Wr32(out, dirs + 8 * kDirResource, va);
    Wr32(out, dirs + 8 * kDirResource + 4, uint32_t(data.size()));
    if (!followers.empty() && DirRva(kDirBaseReloc)) Wr32(out, dirs + 8 * kDirBaseReloc, relocRva);
    if (certSize) {
        Wr32(out, dirs + 8 * kDirSecurity, 0);
        Wr32(out, dirs + 8 * kDirSecurity + 4, 0);
    }
    const uint32_t initialised = Rd32(out, opt + kOptSizeOfInitializedData);
    // Takes off the old section's raw size only when that section was replaced; an appended one
    // simply adds its own.
    Wr32(out, opt + kOptSizeOfInitializedData, initialised - (rsrc ? rsrc->rawSize : 0) + rawSize);

    // Sections that kept their place may still reach higher than the resources, so they count
    // towards the image size too.
    for (const auto& s : sections)
        if (&s != rsrc && std::find(followers.begin(), followers.end(), &s) == followers.end())
            imageEnd = std::max<uint64_t>(imageEnd, s.MappedEnd());
    Wr32(out, opt + kOptSizeOfImage, AlignUp(imageEnd, sectionAlign));

    const uint32_t symbols = Rd32(out, coff + 8);
    // The symbol table is given by file offset. If it lay in the appended data, it has moved with
    // it: 0x6100 with a raw end of 0x6000 and a new start of 0x6400 becomes 0x6500.
    if (symbols && symbols >= rawEnd) Wr32(out, coff + 8, uint32_t(symbols - rawEnd + overlayAt));

    // This must stay the last change, because the sum covers all the headers patched above. A file
    // whose field was 0 carried no check sum and keeps it that way.
    if (Rd32(out, opt + kOptCheckSum) != 0) Wr32(out, opt + kOptCheckSum, PeResourceUpdate::CheckSum(out, opt + kOptCheckSum));
    return out;
}

} // namespace pv
