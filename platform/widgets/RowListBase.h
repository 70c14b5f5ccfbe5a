#pragma once
// Internal base of the row widgets (folder list, file list, tree): rows of one height, a current row,
// a vertical scroll bar as child "VScroll" while the rows do not fit, wheel and arrow keys.
#include <memory>
#include <string>

#include "platform/core/Event.h"
#include "platform/ui/WidgetCore.h"

namespace pv {

class cwVScrollBar;

class RowListBase : public WidgetOwner {
  public:
    RowListBase();
    ~RowListBase() override;

    int ListIndex() const { return selected_; }
    int TopIndex() const { return top_; }
    void TopIndex(int v);
    double RowHeight() const { return rowHeight_; }
    void RowHeight(double v);
    int VisibleRows() const;
    // A frame around the rows (drawn through the theme).
    bool Border() const { return border_; }
    void Border(bool v);
    void EnsureVisible(int index);

    void W_Paint(DrawingContext& CC, double xAbs, double yAbs, double dx, double dy,
                 DispatchObject* UserObj) override;
    void W_MouseDown(int Button, int Shift, double X, double Y) override;
    void W_DblClick() override;
    void W_MouseWheel(int MouseKeys, int Rotation, int LineOffset, double xAbs, double yAbs) override;
    void W_KeyDown(int& KeyCode, int& Shift) override;
    void W_Resize() override { RowsChanged(); }
    void W_GotFocus() override { W->Refresh(); }
    void W_LostFocus() override { W->Refresh(); }

  protected:
    virtual int RowCount() const = 0;
    virtual void PaintRow(DrawingContext& CC, int index, double dx, double dy, double alpha,
                          bool selected) = 0;
    // A press on a row (index -1: below the last row); x in widget units.
    virtual void RowPressed(int index, double x) {}
    virtual void RowDoubleClicked(int index) {}
    // Keys the base does not use (Up, Down, Page Up, Page Down, Home and End move the current row through
    // KeyMove).
    virtual void RowKey(int& KeyCode, int Shift) {}
    virtual void KeyMove(int index) {}
    // After the row count changed: clamps the top row, shows or hides the bar, redraws.
    void RowsChanged();
    void PaintSelection(DrawingContext& CC, double dx, double dy, double alpha);
    double RowsWidth() const; // width left of the scroll bar
    int selected_ = -1;

  private:
    void SyncBar();
    std::shared_ptr<cwVScrollBar> bar_;
    int top_ = 0;
    double rowHeight_ = 18;
    int lastPressed_ = -1;
    bool syncing_ = false;
    bool border_ = true;
};

} // namespace pv
