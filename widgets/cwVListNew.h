#pragma once
// The program's virtual list: it stores only a count, decides which rows are visible, selected and
// current, and lets its owner paint every visible row (OwnerDrawItem). List mode or a grid of cells
// (ImageView), optional header and row selector, scroll bars by rows and by columns. The selection
// rules live in ListSelectionState.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Event.h"
#include "platform/ui/WidgetCore.h"
#include "widgets/ListSelectionState.h"

namespace pv {

class cwVScrollBar;
class cwHScrollBar;
class DrawingContext;
class PlatformTimer;

// A drawing context as a bubbling-event parameter.
class DrawingContextRef : public DispatchObject {
public:
    explicit DrawingContextRef(DrawingContext* cc) : CC(cc) {}
    std::string TypeName() const override { return "DrawingContext"; }
    DrawingContext* CC;
};

class cwVListNew : public WidgetOwner {
public:
    cwVListNew();
    ~cwVListNew() override;
    std::string TypeName() const override { return "cwVListNew"; }
    // The runtime properties by name (the main window reads HoverIndex, ListCount and ListIndex of the
    // lists whose events bubble up to it).
    Variant Invoke(std::string_view name, CallKind kind, std::span<Variant> args) override;
    int MemberKinds(std::string_view name) const override;

    // Left and Right move the current item.
    bool AllowLeftRightKeys = true;

    int VisibleRows() const { return visibleRows_; }
    int ListCount() const { return sel_.ListCount(); }
    void ListCount(int v);
    int ScrollerSize() const;
    int ScrollIndex() const;
    void ScrollIndex(int v);
    int ListIndex() const { return sel_.ListIndex(); }
    void ListIndex(int v);
    int HoverIndex() const { return sel_.HoverIndex(); }
    int MultiSelect() const { return sel_.MultiSelect(); }
    void MultiSelect(int v);
    void EnsureVisibleSelection();
    int GetListIndexFromMouseY(double Y) const;
    int GetListIndexFromMouseXY(double X, double Y) const;
    int GetColumnIndexFromMouseX(double X) const;
    bool AllowDrag() const { return allowDrag_; }
    void AllowDrag(bool v) { allowDrag_ = v; }
    bool AllowColResize() const { return allowColResize_; }
    void AllowColResize(bool v) { allowColResize_ = v; }
    bool AllowRowResize() const { return allowRowResize_; }
    void AllowRowResize(bool v) { allowRowResize_ = v; }
    bool ShowHoverBar() const { return showHoverBar_; }
    void ShowHoverBar(bool v) { showHoverBar_ = v; }
    bool ShowSelection() const { return showSelection_; }
    void ShowSelection(bool v);
    bool Selected(int Index) const;
    void Selected(int Index, bool v);
    void ClearSelections(int NewListIndex = -1);
    std::vector<int32_t> GetSelections() const { return sel_.Selections(); }
    bool ImageView() const { return imageView_; }
    void ImageView(bool v) { imageView_ = v; }
    bool DeselectOutsideClick() const { return deselectOutsideClick_; }
    void DeselectOutsideClick(bool v) { deselectOutsideClick_ = v; }
    int RowHeight() const { return rowHeight_; }
    void RowHeight(int v);
    int ColWidth() const { return colWidth_; }
    void ColWidth(int v);
    int HeaderHeight() const { return headerHeight_; }
    void HeaderHeight(int v);
    int RowSelectorWidth() const { return rowSelectorWidth_; }
    void RowSelectorWidth(int v);
    int ColumnIndex() const { return columnIndex_; }
    void ColumnIndex(int v);
    int ColumnCount() const { return int(colWidths_.size()); }
    void ColumnCount(int v);
    int ColumnDefaultWidth() const { return columnDefaultWidth_; }
    void ColumnDefaultWidth(int v);
    int ColumnWidth(int IDX) const;
    void ColumnWidth(int IDX, int v);
    int32_t RowColor() const { return rowColor_; }
    void RowColor(int32_t v);
    int32_t AlternateRowColor() const { return alternateRowColor_; }
    void AlternateRowColor(int32_t v);
    void ResetSortStates();
    int ColMapIndex(int IDX) const;
    int VisibleCols() const;
    void MoveColumnToNewIndex(int CurColIdx, int NewColIdx);
    double DrawWidth() const;
    double DrawHeight() const;
    void AdjustDimensions();

    int ColsPerRow() const { return colsPerRow_ < 1 ? 1 : colsPerRow_; }
    int SortColumn() const { return sortColumn_; }
    cwVScrollBar& VScrollBar() const { return *vBar_; }
    cwHScrollBar& HScrollBar() const { return *hBar_; }
    PlatformTimer& TScroll() const { return *tScroll_; }

    Event<DrawingContext&, double, double, double> OwnerDrawRowSelector; // CC, dx, dy, Alpha
    Event<DrawingContext&, double, double, double> OwnerDrawHeader;      // CC, dx, dy, Alpha
    Event<int, DrawingContext&, double, double, double> OwnerDrawItem;   // Index, CC, dx, dy, Alpha
    Event<> Click;
    Event<int, int&> HeaderClick; // ColIdx, State
    Event<> DblClick;
    Event<> DeleteKeyPressed;
    Event<> ScrollIndexChange;
    Event<> HScrollChange;
    Event<> MouseUpClick;
    Event<int, double, double> MouseMoveOnListItem; // HoverIndex, RelX, RelY
    Event<> SelectedAll;
    // The list's in-process drag and drop, handed to the owner with the platform's arguments:
    // Data, AllowedEffects, x, y, DragImageKey, xOffs, yOffs; Effect, DefaultCursors;
    // Data, AllowedEffects, Effect, Button, Shift, X, Y (over and drop); Effect.
    Event<DragData&, int&, double, double, std::string&, double&, double&> DragStartSrc;
    Event<int, bool&> DragGiveFeedbackSrc;
    Event<DragData&, int, int&, int, int, double, double> DragOverDst;
    Event<DragData&, int, int&, int, int, double, double> DragDropDst;
    Event<int> DragCompleteSrc;

    void W_Paint(DrawingContext& CC, double xAbs, double yAbs, double dx_Aligned, double dy_Aligned,
                 DispatchObject* UserObj) override;
    void W_Resize() override;
    void W_AddedToHierarchy() override;
    void W_MouseDown(int Button, int Shift, double X, double Y) override;
    void W_MouseMove(int Button, int Shift, double X, double Y) override;
    void W_MouseUp(int Button, int Shift, double X, double Y) override;
    void W_MouseWheel(int MouseKeys, int Rotation, int LineOffset, double xAbs, double yAbs) override;
    void W_DblClick() override;
    void W_KeyDown(int& KeyCode, int& Shift) override;
    void W_KeyUp(int& KeyCode, int& Shift) override;
    void W_MouseEnter(WidgetCore* MouseLeaveWidget) override;
    void W_MouseLeave(WidgetCore* MouseEnterWidget) override;
    void W_DragStartSrc(DragData& Data, int& AllowedEffects, double xMouse, double yMouse, std::string& DragImageKey,
                        double& xOffs, double& yOffs) override;
    void W_DragGiveFeedbackSrc(int Effect, bool& DefaultCursors) override;
    void W_DragOverDst(DragData& Data, int AllowedEffects, int& Effect, int Button, int Shift, double X,
                       double Y) override;
    void W_DragDropDst(DragData& Data, int AllowedEffects, int& Effect, int Button, int Shift, double X,
                       double Y) override;
    void W_DragCompleteSrc(int Effect) override;

private:
    void ResizeSequence();
    void AdjustHScrollBar();
    void SetListIndexQuiet(int v);
    ListSelectionState::Grid Cells() const;
    void DrawList(DrawingContext& CC);
    void RaiseClick();
    bool VBarVisible() const;
    bool HBarVisible() const;
    void VScrollBar_Change();
    void VScrollBar_Scroll();
    void VScrollBar_MouseWheel(int MouseKeys, int Rotation, int LineOffset, double xAbs, double yAbs);
    void HScrollBar_Change();
    void TScroll_Timer();
    void DoMouseDown(int Shift, double X, double Y);

    std::shared_ptr<cwVScrollBar> vBar_;
    std::shared_ptr<cwHScrollBar> hBar_;
    std::shared_ptr<PlatformTimer> tScroll_;
    std::vector<ScopedConnection> conns_;

    ListSelectionState sel_;
    int visibleRows_ = 0, colsPerRow_ = 0;
    int rowHeight_ = 17, colWidth_ = 150, headerHeight_ = 0, rowSelectorWidth_ = 0;
    bool imageView_ = false, allowDrag_ = false, allowColResize_ = false, allowRowResize_ = false;
    bool showHoverBar_ = true, showSelection_ = true, deselectOutsideClick_ = false;
    int32_t rowColor_ = -1, alternateRowColor_ = -1;
    int columnDefaultWidth_ = 120;
    std::vector<int> colWidths_, colMap_, sortStates_;
    int sortColumn_ = -1, columnIndex_ = 0;
    double scrollerSize_ = 0, paintWidth_ = 0, paintHeight_ = 0, drawAlpha_ = 1;

    // where a press that may become a drag began (0, 0: none)
    double dragStartX_ = 0, dragStartY_ = 0;
    bool dblClickPending_ = false;
};

} // namespace pv
