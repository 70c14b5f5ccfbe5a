// Serialised recordsets: "PVRS", version, kind, base table, key column, columns, rows with their
// pending state. Little-endian; every length and count is checked against the bytes left.
#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/core/VbError.h"
#include "platform/db/DbInternal.h"
#include "platform/db/cRecordset.h"

namespace pv {

using namespace dbdetail;

namespace {

constexpr uint8_t kMagic[4] = {'P', 'V', 'R', 'S'};
constexpr uint8_t kVersion = 1;
constexpr uint32_t kMaxColumns = 32767;

[[noreturn]] void Bad(const char* why) { Raise(vberr::InvalidCall, std::string("Invalid recordset content: ") + why); }

// A cursor over borrowed bytes: p is the next unread byte and left counts what remains. Both must
// move together, also where Read advances them by hand.
struct Reader {
    const uint8_t* p;
    size_t left;
    void Need(size_t n) {
        if (n > left) Bad("truncated");
    }
    uint8_t U8() {
        Need(1);
        --left;
        return *p++;
    }
    uint32_t U32() {
        Need(4);
        uint32_t v = 0;
        // Put together byte by byte, so the machine's byte order does not matter: 02 01 00 00
        // gives 258.
        for (int i = 0; i < 4; ++i) v |= uint32_t(p[i]) << (8 * i);
        p += 4;
        left -= 4;
        return v;
    }
    uint64_t U64() {
        Need(8);
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v |= uint64_t(p[i]) << (8 * i);
        p += 8;
        left -= 8;
        return v;
    }
    // The view points into the content and holds only while those bytes live; Str makes a copy.
    std::string_view Raw() {
        uint32_t n = U32();
        Need(n);
        std::string_view s(reinterpret_cast<const char*>(p), n);
        p += n;
        left -= n;
        return s;
    }
    std::string Str() { return std::string(Raw()); }
    // Must accept and refuse exactly what Value does: Content(Bytes&&) checks with this one, and
    // ReadWrittenRows later builds rows from the same bytes with the other.
    void SkipValue() {
        switch (U8()) {
        case TNull: break;
        case TLong:
        case TDouble: U64(); break;
        case TText:
        case TBytes: Raw(); break;
        default: Bad("unknown value kind");
        }
    }
    Variant Value() {
        switch (U8()) {
        case TNull: return Variant::Null();
        case TLong: return Variant(static_cast<long long>(U64()));
        case TDouble: return Variant(std::bit_cast<double>(U64()));
        case TText: return Variant(Str());
        case TBytes: {
            auto s = Raw();
            return Variant(Bytes(s.begin(), s.end()));
        }
        default: Bad("unknown value kind");
        }
    }
};

// The exact length Write gives, so that its buffer is made once.
size_t WrittenSize(const RecordsetData& d, bool changesOnly) {
    auto value = [](const Variant& v) -> size_t {
        // Text and blobs take a kind byte, a four-byte length and their bytes; numbers a kind byte
        // and eight bytes; Null the kind byte alone.
        switch (v.Type()) {
        case VarType::String: return 5 + v.AsString().size();
        case VarType::Bytes: return 5 + v.AsBytes().size();
        case VarType::Boolean:
        case VarType::Integer:
        case VarType::Long:
        case VarType::Double: return 9;
        default: return 1;
        }
    };
    auto row = [&](const Row& r) {
        // State, key flag, eight-byte rowid and change flag make 11. The mask counts only when it
        // covers all columns, the same test as in AddRow: 14 for three columns.
        size_t n = 11 + (r.changed.size() == d.columns.size() ? r.changed.size() : 0);
        for (auto& v : r.values) n += value(v);
        return n;
    };
    // Magic 4, version and kind 2, name length 4, key column and column count 8, row count 4,
    // position 4: 26 bytes plus the base table's name.
    size_t n = sizeof kMagic + 2 + 4 + d.baseTable.size() + 8 + 4 + 4;
    for (auto& c : d.columns) n += 12 + c.name.size() + c.declType.size() + c.origin.size();
    for (auto& r : d.rows)
        if (!changesOnly || r.state != RowState::Unchanged) n += row(r);
    for (auto& r : d.deleted) n += row(r);
    return n;
}

Bytes Write(const RecordsetData& d, bool changesOnly) {
    ContentBuilder w(d, WrittenSize(d, changesOnly), changesOnly ? 1 : 0);
    for (auto& r : d.rows)
        if (!changesOnly || r.state != RowState::Unchanged) w.AddRow(r, d.columns.size());
    for (auto& r : d.deleted) w.AddRow(r, d.columns.size());
    // Positions are stored plus one, so -1 becomes 0. Changes-only content leaves rows out and
    // d.pos would not fit it; it gets 1, the first row, which Read accepts even with no rows.
    return w.Finish(false, changesOnly ? 1 : static_cast<uint32_t>(d.pos + 1));
}

// Reads content into `into` (its connection is left as it is), or with no `into` only checks it; raises on
// anything that is not exactly the format. Returns the number of rows that are not deleted.
size_t Read(const Bytes& bytes, RecordsetData* into) {
    Reader r{bytes.data(), bytes.size()};
    r.Need(sizeof kMagic);
    if (std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) Bad("not a recordset");
    r.p += sizeof kMagic;
    r.left -= sizeof kMagic;
    if (r.U8() != kVersion) Bad("unsupported version");
    if (r.U8() > 1) Bad("unknown kind");

    const bool build = into != nullptr;
    // Filled here and moved to `into` after the last check, so content that raises midway leaves
    // the caller's recordset unchanged.
    RecordsetData d;
    auto text = [&](std::string& to) {
        if (build)
            to = r.Str();
        else
            r.Raw();
    };
    text(d.baseTable);
    uint32_t pk = r.U32();
    uint32_t ncols = r.U32();
    // A column takes at least 12 bytes, the lengths of three empty texts, so an impossible count
    // is refused before resize allocates for it: 120 bytes left allow at most 10 columns.
    if (ncols > kMaxColumns || ncols > r.left / 12) Bad("column count");
    // Stored plus one: 0 means no key column, and ncols is the last column.
    if (pk > ncols) Bad("key column");
    d.pkColumn = static_cast<int>(pk) - 1;
    Column unused;
    if (build) d.columns.resize(ncols);
    for (uint32_t i = 0; i < ncols; ++i) {
        auto& c = build ? d.columns[i] : unused;
        text(c.name);
        text(c.declType);
        text(c.origin);
    }
    uint32_t nrows = r.U32();
    // A row takes at least 11 bytes and a kind byte per column. With three columns and 140 bytes
    // left, an eleventh row is refused before reserve.
    if (nrows > r.left / (11 + ncols)) Bad("row count");
    if (build) d.rows.reserve(nrows);
    size_t live = 0;
    for (uint32_t k = 0; k < nrows; ++k) {
        Row row;
        uint8_t state = r.U8();
        if (state > static_cast<uint8_t>(RowState::Deleted)) Bad("row state");
        row.state = static_cast<RowState>(state);
        uint8_t hasRowid = r.U8();
        if (hasRowid > 1) Bad("row key flag");
        row.hasRowid = hasRowid == 1;
        row.rowid = static_cast<int64_t>(r.U64());
        uint8_t hasChanged = r.U8();
        if (hasChanged > 1) Bad("change flag");
        if (hasChanged) {
            r.Need(ncols);
            for (uint32_t i = 0; i < ncols; ++i)
                if (r.p[i] > 1) Bad("change mask");
            if (build) row.changed.assign(r.p, r.p + ncols);
            r.p += ncols;
            r.left -= ncols;
        }
        if (build) {
            row.values.reserve(ncols);
            for (uint32_t i = 0; i < ncols; ++i) row.values.push_back(r.Value());
        } else {
            for (uint32_t i = 0; i < ncols; ++i) r.SkipValue();
        }
        if (row.state != RowState::Deleted) ++live;
        if (!build) continue;
        if (row.state == RowState::Deleted)
            d.deleted.push_back(std::move(row));
        else
            d.rows.push_back(std::move(row));
    }
    uint32_t pos = r.U32();
    if (r.left != 0) Bad("trailing bytes");
    // The position may lie before the first row or one past the last: three live rows allow 0 to
    // 4, giving d.pos -1 to 3.
    if (pos > live + 1) Bad("position");
    if (build) {
        d.pos = static_cast<int>(pos) - 1;
        d.connection = into->connection;
        *into = std::move(d);
    }
    return live;
}

} // namespace

// Content not yet read into rows is handed back as it is; once ReadWrittenRows has emptied
// written_, the rows are serialised.
Bytes cRecordset::Content() const { return written_.empty() ? Write(*d_, false) : written_; }
Bytes cRecordset::ContentChangesOnly() const { return Write(D(), true); }

void cRecordset::Content(const Bytes& bytes) { Content(Bytes(bytes)); }

// Checked now, read into rows when first used: a caller that only counts the rows or passes the
// content on never pays for building them.
void cRecordset::Content(Bytes&& bytes) {
    const size_t rows = Read(bytes, nullptr);
    SetWrittenRows(std::move(bytes), rows);
}

// Nothing is checked here: rows must be the number of rows in the content that are not deleted, as
// Read returns it.
void cRecordset::SetWrittenRows(Bytes content, size_t rows) {
    written_ = std::move(content);
    writtenRows_ = rows;
}

// The swap frees the memory and tells Content() that the rows now count. It follows Read, so a
// raise there keeps the content.
void cRecordset::ReadWrittenRows() const {
    Read(written_, d_.get());
    Bytes().swap(written_);
}

// At least doubles, so that many small additions cause few copies. The charge hears the new total
// size before the resize; if it throws, the buffer is unchanged.
void ContentBuilder::Grow(size_t n) {
    if (n <= out_.size() - used_) return;
    const size_t size = std::max(out_.size() * 2, used_ + n);
    if (charge_ && *charge_) (*charge_)(size);
    out_.resize(size);
}

void ContentBuilder::Str(const void* p, size_t n) {
    if (n > UINT32_MAX) Raise(vberr::Overflow);
    uint8_t* at = Room(4 + n);
    Put(at, n, 4);
    // An empty value may come with a null pointer, which memcpy does not allow even for zero
    // bytes.
    if (n) std::memcpy(at + 4, p, n);
    used_ += 4 + n;
}

ContentBuilder::ContentBuilder(const RecordsetData& d, size_t expectedBytes, uint8_t kind) {
    out_.resize(std::max(expectedBytes, sizeof kMagic));
    std::memcpy(out_.data(), kMagic, sizeof kMagic);
    used_ = sizeof kMagic;
    U8(kVersion);
    U8(kind);
    baseTableAt_ = used_;
    Str(d.baseTable.data(), d.baseTable.size());
    U32(static_cast<uint32_t>(d.pkColumn + 1));
    U32(static_cast<uint32_t>(d.columns.size()));
    for (auto& c : d.columns) {
        Str(c.name.data(), c.name.size());
        Str(c.declType.data(), c.declType.size());
        Str(c.origin.data(), c.origin.size());
    }
    // The row count is not known yet: four bytes are held here, and Finish fills them in.
    countAt_ = used_;
    U32(0);
}

void ContentBuilder::AddRow(const Row& r, size_t columns) {
    const bool changed = r.changed.size() == columns;
    uint8_t* at = RowHead(r.state, r.hasRowid, r.rowid, 1);
    // `at` points into out_, which growing may move, so the flag is stored before anything more is
    // added.
    at[0] = changed ? 1 : 0;
    if (changed)
        for (auto c : r.changed) U8(c ? 1 : 0);
    // No value count is written: Read expects exactly one value per column, so r.values must have
    // that many.
    for (auto& v : r.values) Value(v);
}

void ContentBuilder::Value(const Variant& v) {
    switch (v.Type()) {
    case VarType::Empty:
    case VarType::Null:
    case VarType::Missing: Null(); break;
    case VarType::Boolean:
    case VarType::Integer:
    case VarType::Long: Long(v.ToLong()); break;
    case VarType::Double: Double(v.ToDouble()); break;
    case VarType::String: Text(v.AsString().data(), v.AsString().size()); break;
    case VarType::Bytes: Blob(v.AsBytes().data(), v.AsBytes().size()); break;
    default: Raise(vberr::TypeMismatch, "A recordset value must be a number, text, bytes or Null");
    }
}

Bytes ContentBuilder::Finish(bool withoutBaseTable, uint32_t position) {
    if (rows_ > UINT32_MAX) Raise(vberr::Overflow);
    // Filled in before the base table's name is cut out below, which shifts everything behind it,
    // this count too.
    for (int i = 0; i < 4; ++i) out_[countAt_ + i] = static_cast<uint8_t>(rows_ >> (8 * i));
    U32(position);
    out_.resize(used_);
    // Cuts the name and sets its length to 0: for "Items" the content shrinks by 5 bytes and reads
    // back with an empty base table.
    if (withoutBaseTable) {
        uint32_t n = 0;
        for (int i = 0; i < 4; ++i) n |= uint32_t(out_[baseTableAt_ + i]) << (8 * i);
        out_.erase(out_.begin() + static_cast<ptrdiff_t>(baseTableAt_ + 4),
                   out_.begin() + static_cast<ptrdiff_t>(baseTableAt_ + 4 + n));
        for (int i = 0; i < 4; ++i) out_[baseTableAt_ + i] = 0;
    }
    // Moves the buffer out, so the builder is spent after this.
    return std::move(out_);
}

} // namespace pv
