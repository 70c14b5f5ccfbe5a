#pragma once
// A spin box: a virtual list sized to show one row of a data source; the list's vertical scroll bar
// steps through the rows and the row in view is the current value.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Event.h"
#include "platform/core/Variant.h"
#include "widgets/cwVListNew.h"

namespace pv {

class DataSource;

// The up-down is its list (its widget is the list's widget), extended by the binding.
class cwUpDown : public cwVListNew {
public:
    cwUpDown();
    ~cwUpDown() override;
    std::string TypeName() const override { return "cwUpDown"; }

    cwVListNew& VList() { return *this; }

    // Binds a new source over a keyed collection or recordset, registered under Key; a non-empty
    // DataField replaces the shown field. Returns the source for the caller to keep and move.
    std::shared_ptr<pv::DataSource> SetDataSource(const Variant& CollectionOrRecordset, const std::string& Key,
                                              const std::string& DataField = "");
    const std::string& DataSourceKey() const { return dataSourceKey_; }
    // Binds the registered source of that key; an unknown key leaves the binding as it is.
    void DataSourceKey(const std::string& key);
    std::shared_ptr<pv::DataSource> DataSource() const { return mDS_; }
    void DataSource(const std::shared_ptr<pv::DataSource>& source); // nullptr unbinds
    const std::string& DataField() const { return dataField_; }
    void DataField(const std::string& v) { dataField_ = v; }
    int DataIndex() const { return ScrollIndex(); }
    Variant DataValue() const { return GetRowValue(DataIndex()); }

    Event<> DataIndexChange; // declared for owners; steps are followed through the source's Move
    Event<> MouseUp;         // a mouse button was released over the spinner

    void W_Resize() override;
    void W_AddedToHierarchy() override;
    void W_BubblingEvent(const std::shared_ptr<DispatchObject>& Sender, const std::string& EventName,
                         EventParams& P) override;

private:
    int GetDataFieldIndex() const;
    Variant GetRowValue(int index) const;
    void VList_ScrollIndexChange();
    void VList_OwnerDrawItem(int Index, DrawingContext& CC, double dx, double dy, double Alpha);
    void mDS_Move(int NewRowIdxZeroBased);
    void mDS_NewDataContentArrived();

    std::shared_ptr<pv::DataSource> mDS_;
    std::vector<ScopedConnection> dsConns_;
    std::vector<ScopedConnection> listConns_;
    std::string dataSourceKey_, dataField_;
};

} // namespace pv
