#pragma once
// A single-choice picker bound to a data source: the closed field shows the chosen row's text, its
// button opens a popup list of all rows. Owners learn of a new choice through Click.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Event.h"
#include "platform/core/Variant.h"
#include "platform/ui/WidgetCore.h"
#include "platform/widgets/cwDropDown.h"

namespace pv {

class DataSource;
class DrawingContext;
class cwVListNew;

// The picker is its field: owners add it to their containers like any widget (make_shared).
class cwDropDownList : public cwDropDown {
public:
    cwDropDownList();
    ~cwDropDownList() override;
    std::string TypeName() const override { return "cwDropDownList"; }

    // The platform field with its button and popup (this object).
    cwDropDown& DropDown() { return *this; }
    const std::shared_ptr<cwVListNew>& VList() const { return vList_; }

    std::shared_ptr<pv::DataSource> SetDataSource(const Variant& CollectionOrRecordset, const std::string& Key,
                                              const std::string& DataField = "");
    bool IsFontSelection() const { return isFontSelection_; }
    void IsFontSelection(bool v) { isFontSelection_ = v; }
    bool DoEventClickAlways() const { return doEventClickAlways_; }
    void DoEventClickAlways(bool v) { doEventClickAlways_ = v; }
    const std::string& DataSourceKey() const { return dataSourceKey_; }
    void DataSourceKey(const std::string& key);
    bool IsPopup() const { return isPopup_; }
    std::shared_ptr<pv::DataSource> DataSource() const { return mDS_; }
    void DataSource(const std::shared_ptr<pv::DataSource>& source); // nullptr unbinds
    const std::string& DataField() const { return dataField_; }
    void DataField(const std::string& v) { dataField_ = v; }
    const std::string& Text() const { return cwDropDown::Text(); }
    int ListIndex() const;
    void ListIndex(int v);
    int ListCount() const;

    Event<> Click;

private:
    int GetDataFieldIndex() const;
    void DropDown_PopupWidgetRequest(std::shared_ptr<WidgetOwner>& WidgetInstance, double& WidthPxl,
                                     double& HeightPxl);
    void DropDown_PopupReturnKeyPressed(bool& DestroyPopup);
    void DropDown_PopupEscapeKeyPressed(bool& DestroyPopup);
    void VList_Click();
    void VList_MouseUpClick();
    void VList_OwnerDrawItem(int Index, DrawingContext& CC, double dx, double dy, double Alpha);
    void Field_KeyDown(int& KeyCode, int& Shift);
    void Field_MouseWheel(int MouseKeys, int Rotation, int LineOffset, double xAbs, double yAbs);
    void mDS_Move(int NewRowIdxZeroBased);
    void mDS_NewDataContentArrived();

    std::shared_ptr<cwVListNew> vList_;
    std::shared_ptr<pv::DataSource> mDS_;
    std::vector<ScopedConnection> conns_, dsConns_;
    std::string dataSourceKey_, dataField_, fontName_;
    bool doEventClickAlways_ = false, isPopup_ = false, isFontSelection_ = false;
};

} // namespace pv
