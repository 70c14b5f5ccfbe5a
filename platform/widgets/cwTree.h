#pragma once
// A tree over a tree data source: one row per visible entry, expand and collapse through the source.
// Without an OwnerDrawItem handler the tree draws expander and text itself.
#include <memory>
#include <string>

#include "platform/core/Event.h"
#include "platform/widgets/RowListBase.h"

namespace pv {

class DataSource;

class cwTree : public RowListBase {
  public:
    cwTree();
    ~cwTree() override;
    std::string TypeName() const override { return "cwTree"; }

    std::shared_ptr<pv::DataSource> DataSource() const { return ds_; }
    void DataSource(std::shared_ptr<pv::DataSource> ds);
    int ListCount() const;
    // -1 none; a change from code or by the user raises Click (a user click raises it always).
    using RowListBase::ListIndex;
    void ListIndex(int v);
    // Indent per level in widget units.
    double Indent() const { return indent_; }
    void Indent(double v);
    // Opens or closes the node of a row (nothing for a leaf).
    void ToggleNode(int index);
    // Paints the expander symbol centred at (x, y): state 1 collapsed, 2 expanded, 0 nothing.
    void DrawExpander(DrawingContext& CC, double x, double y, int expanderState);

    Event<> Click;
    Event<> DblClick;
    Event<int, DrawingContext&, double, double, double> OwnerDrawItem; // Index, CC, dx, dy, Alpha

  protected:
    int RowCount() const override { return ListCount(); }
    void PaintRow(DrawingContext& CC, int index, double dx, double dy, double alpha, bool selected) override;
    void RowPressed(int index, double x) override;
    void RowDoubleClicked(int index) override;
    void RowKey(int& KeyCode, int Shift) override;
    void KeyMove(int index) override;

  private:
    void SourceChanged();
    std::shared_ptr<pv::DataSource> ds_;
    ScopedConnection contentConn_, stateConn_;
    double indent_ = 16;
};

} // namespace pv
