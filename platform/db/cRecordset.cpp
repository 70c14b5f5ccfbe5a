/*
 * Holds rows in memory behind a movable position, records edits on the rows themselves and hands
 * them to a connection to be written. Rows are reached through D(), which first reads any content
 * still waiting in serialised form. Field handles keep just an index and return to the recordset
 * for each read or write. Edits set row states and changed flags, and deleted rows move to a list
 * of their own; HasChanges and SaveChanges work from these. The last part offers the same methods
 * to scripts by name: Invoke deals with the default member itself and looks up the rest in one
 * static table.
 */
#include "platform/db/cRecordset.h"

#include "platform/core/VbError.h"
#include "platform/core/VbText.h"
#include "platform/db/DbInternal.h"
#include "platform/db/SqlText.h"
#include "platform/db/SqliteConnection.h"

namespace pv {

using namespace dbdetail;

namespace {
// Brings an assigned value into the form rows store: Empty and Missing become Null, True becomes
// -1 and False 0, and an Integer is widened to 64 bits. Objects and arrays raise; other types pass
// through unchanged.
Variant Normalised(Variant v) {
    switch (v.Type()) {
    case VarType::Empty:
    case VarType::Missing: return Variant::Null();
    case VarType::Boolean: return Variant(static_cast<long long>(v.ToBool() ? -1 : 0));
    case VarType::Integer: return Variant(static_cast<long long>(v.ToLong()));
    case VarType::Object:
    case VarType::Array: Raise(vberr::TypeMismatch, "A field holds a number, text, bytes or Null");
    default: return v;
    }
}

// Position -1 stands before the first row and rows.size() after the last, so both ends raise here.
// The reference lasts until the rows vector next grows or shrinks.
Row& CurrentRow(RecordsetData& d) {
    if (d.pos < 0 || d.pos >= static_cast<int>(d.rows.size())) Raise(dberr::NoCurrentRow, "No current row (BOF or EOF)");
    return d.rows[d.pos];
}
} // namespace

// ---- fields ----

const std::string& RecordsetField::Name() const { return rs_->D().columns[rs_->CheckedIndex(index_)].name; }
const std::string& RecordsetField::DeclaredType() const { return rs_->D().columns[rs_->CheckedIndex(index_)].declType; }

// Reads whichever row is current at the time of the call, so one handle kept across MoveNext
// yields each row's value in turn.
Variant RecordsetField::Value() const {
    int i = rs_->CheckedIndex(index_);
    return CurrentRow(rs_->D()).values[i];
}

void RecordsetField::Value(Variant v) {
    int i = rs_->CheckedIndex(index_);
    Row& r = CurrentRow(rs_->D());
    // Normalised can raise, so it runs before any flag is touched: a refused value leaves the row
    // as it was.
    r.values[i] = Normalised(std::move(v));
    // The flags may not have been sized for this row yet; the first edit gives it one per field,
    // all clear.
    if (r.changed.size() != r.values.size()) r.changed.assign(r.values.size(), 0);
    r.changed[i] = 1;
    // An Inserted row keeps its state, since it still has to be written as a new row however often
    // its fields are set.
    if (r.state == RowState::Unchanged) r.state = RowState::Modified;
}

int RecordsetFields::Count() const { return rs_->FieldCount(); }
RecordsetField RecordsetFields::Item(int index) const { return RecordsetField(*rs_, rs_->CheckedIndex(index)); }
RecordsetField RecordsetFields::Item(std::string_view name) const {
    int i = rs_->FieldIndex(name);
    if (i < 0) Raise(vberr::Subscript, "Field not found: " + std::string(name));
    return RecordsetField(*rs_, i);
}

// ---- recordset ----

cRecordset::cRecordset() : d_(std::make_unique<RecordsetData>()) {}
// Defined here because the header only declares RecordsetData, and unique_ptr needs the full type
// to delete it.
cRecordset::~cRecordset() = default;

std::shared_ptr<cRecordset> NewRecordset() { return std::make_shared<cRecordset>(); }

int cRecordset::CheckedIndex(int index) const {
    if (index < 0 || index >= static_cast<int>(D().columns.size()))
        Raise(vberr::Subscript, "Field index out of range: " + std::to_string(index));
    return index;
}

// While content is still unread the stored count answers, so asking for the number of rows does
// not force them to be read.
int cRecordset::RecordCount() const { return static_cast<int>(written_.empty() ? d_->rows.size() : writtenRows_); }
// Turns the internal 0-based position into the public 1-based one. With three rows, -1 gives 0, 1
// gives 2 and 3 gives 4.
int cRecordset::AbsolutePosition() const {
    int n = RecordCount();
    return D().pos < 0 ? 0 : (D().pos >= n ? n + 1 : D().pos + 1);
}
// The reverse mapping, clamped at both ends: with three rows, 2 is stored as 1, while 9 is stored
// as 3, which is EOF.
void cRecordset::AbsolutePosition(int position) {
    int n = RecordCount();
    D().pos = position <= 0 ? -1 : (position > n ? n : position - 1);
}
bool cRecordset::Eof() const { return D().pos >= RecordCount(); }
// An empty recordset is at BOF whatever its position.
bool cRecordset::Bof() const { return D().pos < 0 || RecordCount() == 0; }
void cRecordset::MoveFirst() { D().pos = 0; }
// With no rows this gives 0 rather than -1. Position 0 then equals the row count, so Eof holds
// just as it does after MoveFirst.
void cRecordset::MoveLast() { D().pos = RecordCount() - 1 < 0 ? 0 : RecordCount() - 1; }
void cRecordset::MoveNext() {
    // Stops one past the last row, so further calls at EOF change nothing.
    if (D().pos < RecordCount()) ++D().pos;
}
void cRecordset::MovePrevious() {
    if (D().pos >= 0) --D().pos;
}

int cRecordset::FieldCount() const { return static_cast<int>(D().columns.size()); }
const std::string& cRecordset::FieldName(int index) const { return D().columns[CheckedIndex(index)].name; }
// Compares without regard to case; if two columns share a name, the first one wins.
int cRecordset::FieldIndex(std::string_view name) const {
    for (size_t i = 0; i < D().columns.size(); ++i)
        if (EqualsNoCase(D().columns[i].name, name)) return static_cast<int>(i);
    return -1;
}

Variant cRecordset::ValueMatrix(int row, int field) const {
    if (row < 0 || row >= RecordCount()) Raise(vberr::Subscript, "Row index out of range: " + std::to_string(row));
    return D().rows[row].values[CheckedIndex(field)];
}

// Starting from -1 makes FindNext begin its search at row 0.
bool cRecordset::FindFirst(std::string_view criterion) {
    D().pos = -1;
    return FindNext(criterion);
}

// Searches from the row after the current one, so repeated calls with the same criterion visit
// each later match once and finish at EOF. An unknown field name raises before the position moves.
bool cRecordset::FindNext(std::string_view criterion) {
    Criterion c = ParseCriterion(criterion);
    int f = FieldIndex(c.field);
    if (f < 0) Raise(vberr::Subscript, "Field not found: " + c.field);
    int n = RecordCount();
    for (int i = std::max(D().pos + 1, 0); i < n; ++i) {
        if (CriterionMatches(D().rows[i].values[f], c)) {
            D().pos = i;
            return true;
        }
    }
    D().pos = n;
    return false;
}

// Appends a row of Nulls and makes it current, so the field writes that follow fill it. It counts
// as a pending change even if no field is set.
void cRecordset::AddNew() {
    Row r;
    r.values.assign(D().columns.size(), Variant::Null());
    r.changed.assign(D().columns.size(), 0);
    r.state = RowState::Inserted;
    D().rows.push_back(std::move(r));
    D().pos = RecordCount() - 1;
}

void cRecordset::DeleteRow() {
    Row& r = CurrentRow(D());
    // A row added since the last save has nothing in the database to delete, so it is simply
    // dropped. Other rows are kept in the deleted list for SaveChanges.
    if (r.state != RowState::Inserted) {
        r.state = RowState::Deleted;
        D().deleted.push_back(std::move(r));
    }
    // The position stays put while later rows shift down. Deleting the last of three rows leaves
    // position 2 with two rows, which is EOF.
    D().rows.erase(D().rows.begin() + D().pos);
}

bool cRecordset::HasChanges() const {
    // Deleted rows have left the rows list, so they need their own check.
    if (!D().deleted.empty()) return true;
    for (auto& r : D().rows)
        if (r.state != RowState::Unchanged) return true;
    return false;
}

void cRecordset::SaveChanges() {
    if (!HasChanges()) return;
    // The recordset does not keep its connection alive; this lock holds it for the length of the
    // save. With nothing pending the method has already returned, so an unchanged detached
    // recordset raises no error.
    auto c = D().connection.lock();
    if (!c) Raise(dberr::NotOpen, "The recordset has no open connection");
    c->ApplyChanges(D());
}

void cRecordset::UpdateBatch(const std::shared_ptr<SqliteConnection>& connection) {
    // A given connection stays assigned after the save; a null one leaves the present connection
    // in use.
    if (connection) ActiveConnection(connection);
    SaveChanges();
}

bool cRecordset::Updatable() const { return !D().baseTable.empty(); }
const std::string& cRecordset::BaseTable() const { return D().baseTable; }
std::shared_ptr<SqliteConnection> cRecordset::ActiveConnection() const { return D().connection.lock(); }
void cRecordset::ActiveConnection(const std::shared_ptr<SqliteConnection>& connection) { D().connection = connection; }

// ---- late binding ----

namespace {

// shared_from_this throws unless a shared_ptr owns the recordset, so script access to Fields
// relies on one made as in NewRecordset.
std::shared_ptr<cRecordset> SharedOf(cRecordset& rs) {
    return std::static_pointer_cast<cRecordset>(rs.shared_from_this());
}

// A field handle for scripts: keeps its recordset alive.
class FieldObject : public DispatchObject {
public:
    FieldObject(std::shared_ptr<cRecordset> rs, int index) : rs_(std::move(rs)), index_(index) {}
    std::string TypeName() const override { return "RecordsetField"; }
    Variant Invoke(std::string_view name, CallKind kind, std::span<Variant> args) override {
        // The handle is fetched anew on each call, so the index is checked again in case the
        // columns have been replaced meanwhile.
        auto f = rs_->Fields(index_);
        if (EqualsNoCase(name, "Name")) return Variant(f.Name());
        if (EqualsNoCase(name, "Value") || name.empty()) {
            if (kind == CallKind::PropertyLet || kind == CallKind::PropertySet) {
                if (args.empty()) Raise(vberr::InvalidCall);
                f.Value(args.back());
                return Variant();
            }
            return f.Value();
        }
        return DispatchObject::Invoke(name, kind, args);
    }

private:
    std::shared_ptr<cRecordset> rs_;
    int index_;
};

// Text is always taken as a name, so "2" looks for a column called 2, while the number 2 means the
// third column. Both routes raise when there is no such field.
int FieldArg(cRecordset& rs, const Variant& key) {
    if (key.IsString()) {
        int i = rs.FieldIndex(key.AsString());
        if (i < 0) Raise(vberr::Subscript, "Field not found: " + key.AsString());
        return i;
    }
    return rs.Fields(key.ToInt()).Index();
}

class FieldsObject : public DispatchObject {
public:
    explicit FieldsObject(std::shared_ptr<cRecordset> rs) : rs_(std::move(rs)) {}
    std::string TypeName() const override { return "RecordsetFields"; }
    Variant Invoke(std::string_view name, CallKind kind, std::span<Variant> args) override {
        if (EqualsNoCase(name, "Count")) return Variant(rs_->FieldCount());
        if (EqualsNoCase(name, "Item") || name.empty())
            return Variant(std::make_shared<FieldObject>(rs_, FieldArg(*rs_, Arg(args, 0))));
        return DispatchObject::Invoke(name, kind, args);
    }

private:
    std::shared_ptr<cRecordset> rs_;
};

std::string Text(std::span<Variant> args, size_t i) { return Arg(args, i).ToString(); }

// Built on first use and shared by all recordsets, which is why each entry receives its object as
// an argument instead of capturing one.
const DispatchTable& RecordsetTable() {
    static const DispatchTable t = [] {
        DispatchTable t;
        using K = CallKind;
        // The cast is unchecked: entries must only be run on a cRecordset, as Invoke does by
        // passing itself.
        auto self = [](DispatchObject& o) -> cRecordset& { return static_cast<cRecordset&>(o); };
        auto get = [&](std::initializer_list<const char*> names, std::function<Variant(cRecordset&)> fn) {
            // The stored lambda copies fn and self because it outlives this builder; only the
            // outer helper may refer to the local table.
            for (auto n : names) t.Add(n, K::PropertyGet, [=](DispatchObject& o, std::span<Variant>) { return fn(self(o)); });
        };
        auto method = [&](std::initializer_list<const char*> names, std::function<Variant(cRecordset&, std::span<Variant>)> fn) {
            for (auto n : names) t.Add(n, K::Method, [=](DispatchObject& o, std::span<Variant> a) { return fn(self(o), a); });
        };
        get({"RecordCount", "RowCount"}, [](cRecordset& r) { return Variant(r.RecordCount()); });
        get({"AbsolutePosition", "RowPosition"}, [](cRecordset& r) { return Variant(r.AbsolutePosition()); });
        for (auto n : {"AbsolutePosition", "RowPosition"})
            t.Add(n, K::PropertyLet, [=](DispatchObject& o, std::span<Variant> a) {
                if (a.empty()) Raise(vberr::InvalidCall);
                self(o).AbsolutePosition(a.back().ToInt());
                return Variant();
            });
        get({"EOF", "AtEnd"}, [](cRecordset& r) { return Variant(r.Eof()); });
        get({"BOF"}, [](cRecordset& r) { return Variant(r.Bof()); });
        get({"FieldCount"}, [](cRecordset& r) { return Variant(r.FieldCount()); });
        get({"Updatable"}, [](cRecordset& r) { return Variant(r.Updatable()); });
        get({"BaseTable"}, [](cRecordset& r) { return Variant(r.BaseTable()); });
        get({"HasChanges"}, [](cRecordset& r) { return Variant(r.HasChanges()); });
        get({"Content"}, [](cRecordset& r) { return Variant(r.Content()); });
        get({"ContentChangesOnly"}, [](cRecordset& r) { return Variant(r.ContentChangesOnly()); });
        get({"ActiveConnection"}, [](cRecordset& r) { return Variant(r.ActiveConnection()); });
        t.Add("Content", K::PropertyLet, [=](DispatchObject& o, std::span<Variant> a) {
            if (a.empty()) Raise(vberr::InvalidCall);
            // The caller's value is its own copy: taken over rather than copied again.
            if (a.back().IsBytes()) self(o).Content(std::move(a.back().AsBytes()));
            else self(o).Content(a.back().ToBytes());
            return Variant();
        });
        t.Add("ActiveConnection", K::PropertySet, [=](DispatchObject& o, std::span<Variant> a) {
            if (a.empty()) Raise(vberr::InvalidCall);
            auto obj = a.back().ToObject();
            auto cnn = std::dynamic_pointer_cast<SqliteConnection>(obj);
            // A null object passes and clears the connection; only an object of another type is
            // refused.
            if (obj && !cnn) Raise(vberr::TypeMismatch, "ActiveConnection takes a SqliteConnection");
            self(o).ActiveConnection(cnn);
            return Variant();
        });
        method({"MoveFirst"}, [](cRecordset& r, std::span<Variant>) { r.MoveFirst(); return Variant(); });
        method({"MoveLast"}, [](cRecordset& r, std::span<Variant>) { r.MoveLast(); return Variant(); });
        method({"MoveNext", "MoveToNext"}, [](cRecordset& r, std::span<Variant>) { r.MoveNext(); return Variant(); });
        method({"MovePrevious"}, [](cRecordset& r, std::span<Variant>) { r.MovePrevious(); return Variant(); });
        method({"FindFirst", "FindFirstMatch"}, [](cRecordset& r, std::span<Variant> a) { return Variant(r.FindFirst(Text(a, 0))); });
        method({"FindNext"}, [](cRecordset& r, std::span<Variant> a) { return Variant(r.FindNext(Text(a, 0))); });
        method({"AddNew", "AddRow"}, [](cRecordset& r, std::span<Variant>) { r.AddNew(); return Variant(); });
        method({"Delete", "DeleteRow"}, [](cRecordset& r, std::span<Variant>) { r.DeleteRow(); return Variant(); });
        // An object argument names the connection to save to; otherwise the assigned one is used.
        // Failure shows as a raised error, not as a False result.
        method({"SaveChanges", "UpdateBatch"}, [](cRecordset& r, std::span<Variant> a) {
            const Variant& c = Arg(a, 0);
            if (c.IsObject()) {
                auto cnn = std::dynamic_pointer_cast<SqliteConnection>(c.ToObject());
                if (!cnn) Raise(vberr::TypeMismatch, "UpdateBatch takes a SqliteConnection");
                r.UpdateBatch(cnn);
            } else {
                r.SaveChanges();
            }
            return Variant(true);
        });
        method({"FieldName"}, [](cRecordset& r, std::span<Variant> a) { return Variant(r.FieldName(Arg(a, 0).ToInt())); });
        method({"ValueMatrix"}, [](cRecordset& r, std::span<Variant> a) {
            return r.ValueMatrix(Arg(a, 0).ToInt(), Arg(a, 1).ToInt());
        });
        method({"Fields"}, [](cRecordset& r, std::span<Variant> a) {
            // Without a key the script gets the whole collection, with one a single field.
            if (a.empty() || a[0].IsMissing()) return Variant(std::make_shared<FieldsObject>(SharedOf(r)));
            return Variant(std::make_shared<FieldObject>(SharedOf(r), FieldArg(r, a[0])));
        });
        return t;
    }();
    return t;
}

} // namespace

Variant cRecordset::Invoke(std::string_view name, CallKind kind, std::span<Variant> args) {
    // Default member: rs("Name") reads a value, rs("Name") = v writes it.
    if (name.empty() || EqualsNoCase(name, "Item") || EqualsNoCase(name, "Value") || EqualsNoCase(name, "Collect")) {
        if (args.empty()) Raise(vberr::InvalidCall, "A field name or index is needed");
        int i = FieldArg(*this, args[0]);
        if (kind == CallKind::PropertyLet || kind == CallKind::PropertySet) {
            // A write carries the key first and the new value last, so one argument is not enough.
            if (args.size() < 2) Raise(vberr::InvalidCall);
            Fields(i).Value(args.back());
            return Variant();
        }
        return Fields(i).Value();
    }
    if (auto fn = RecordsetTable().Find(name, kind)) return (*fn)(*this, args);
    return DispatchObject::Invoke(name, kind, args);
}

int cRecordset::MemberKinds(std::string_view name) const { return RecordsetTable().Kinds(name); }

} // namespace pv
