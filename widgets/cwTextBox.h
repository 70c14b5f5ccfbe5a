/*
 * Connects the editing state in edit_ with the widget hooks, painting and scrolling around it.
 * Input arrives through the W_ overrides, and the Event members report to the host, some with
 * references that a handler can write to. Text, selection and caret are read straight from edit_,
 * while the top row, text area size, scroll ranges and blink counter are fields of the box itself.
 * The two groups have to be kept in step when the text or the size changes. Scroll bars and timers
 * sit behind shared pointers that may be empty.
 */
#pragma once
// The program's owner-drawn text box: single- or multi-line text with positions in UTF-16 units, CR LF
// line breaks, selection, caret, keyboard editing, clipboard, character filter, length limit, password
// mask, cue banner and optional scroll bars. The editing rules live in TextEditState.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Event.h"
#include "platform/ui/WidgetCore.h"
#include "widgets/TextEditState.h"

namespace pv {

// Forward declarations are enough here because shared_ptr, raw pointers and references accept
// incomplete types. Code that creates or uses these objects needs their full headers.
class cwVScrollBar;
class cwHScrollBar;
class DrawingContext;
class PlatformTimer;

// Properties are overload pairs: the form without arguments reads, the form with one argument
// writes. Setters with a body here just store the value or forward it to edit_, so the box starts
// no layout or repaint from them.
class cwTextBox : public WidgetOwner {
public:
    cwTextBox();
    ~cwTextBox() override;
    std::string TypeName() const override { return "cwTextBox"; }

    // A plain public field, so assigning it runs no code and causes no repaint by itself.
    bool UserdefinedHovering = false;
    // 1 digits, 2 to lower case, 4 to upper case, 8 space, 16 decimal separator, 32 thousands separator.
    int32_t Filter() const { return edit_.Filter(); }
    // The bits add up: 17 is 1 + 16, digits plus the decimal separator.
    void Filter(int32_t bits) { edit_.Filter(bits); }
    // Characters that always pass, compared without regard to case.
    std::string FilterAllowExtraChars() const;
    void FilterAllowExtraChars(const std::string& v);

    std::string Text() const;
    void Text(const std::string& v);
    // Returns a reference to the stored string, whereas Text() returns a separate std::string.
    // SelStart and CaretPos count in units of this string: with "ab", CR LF, "cd" the c is at 4,
    // and a character outside the Basic Multilingual Plane takes two units.
    const std::u16string& Text16() const { return edit_.Text(); }
    const std::string& CueBannerText() const { return cueBanner_; }
    void CueBannerText(const std::string& v);
    bool Locked() const { return edit_.Locked(); }
    void Locked(bool v) { edit_.Locked(v); }
    int UndoDepth() const { return undoDepth_; }
    void UndoDepth(int v) { undoDepth_ = uint8_t(v); }
    int InnerSpace() const { return innerSpace_; }
    void InnerSpace(int v);
    int Alignment() const { return alignment_; }
    void Alignment(int v);
    bool VCenter() const { return vCenter_; }
    void VCenter(bool v);
    std::string PassWordChar() const;
    void PassWordChar(const std::string& v);
    int MaxLength() const { return edit_.MaxLength(); }
    void MaxLength(int p_MaxLengthInCharsOrZeroForUnlimited);
    int SelStart() const { return edit_.SelStart(); }
    void SelStart(int v);
    int SelLength() const { return edit_.SelLength(); }
    void SelLength(int v);
    std::string SelText() const;
    void SelText(const std::string& v);
    bool AutoSelectAll() const { return autoSelectAll_; }
    void AutoSelectAll(bool v) { autoSelectAll_ = v; }
    bool HideSelection() const { return hideSelection_; }
    void HideSelection(bool v) { hideSelection_ = v; }
    bool Border() const { return border_; }
    void Border(bool v);
    double TextShadowOffsetX() const { return shadowX_; }
    void TextShadowOffsetX(double v);
    double TextShadowOffsetY() const { return shadowY_; }
    void TextShadowOffsetY(double v);
    int32_t TextShadowColor() const { return shadowColor_; }
    void TextShadowColor(int32_t v);
    bool MultiLine() const { return edit_.MultiLine(); }
    void MultiLine(bool v);
    int ScrollBars() const { return scrollBars_; }
    void ScrollBars(int v);
    void SelectAll();
    int RowCount() const { return edit_.RowCount(); }
    int TopRow() const { return topRow_; }
    void TopRow(int v);
    int RowHeight() const;
    void RowHeight(int v);
    int VisibleRows() const { return visibleRows_; }
    void EnsureVisible();

    // Read-only views of the internal state (diagnostics and tests).
    int CaretPos() const { return edit_.CaretPos(); }
    int AnchorPos() const { return edit_.AnchorPos(); }
    int CaretRow() const { return edit_.CaretRow(); }
    int CaretColumn() const { return edit_.CaretColumn(); }
    int BlinkCounter() const { return blinkCounter_; }
    // There is no separate running flag: the existence of the timer object is the state, so
    // stopping the caret timer means releasing tCaret_, not just disabling it.
    bool CaretTimerRunning() const { return tCaret_ != nullptr; }
    int HScrollOffset() const { return hScrollOffset_; }
    int HScrollMax() const { return hScrollMax_; }
    int VScrollMax() const { return vScrollMax_; }
    double TextAreaWidth() const { return textAreaWidth_; }
    double TextAreaHeight() const { return textAreaHeight_; }
    // This and RowLengths return references, not copies, so copy the vectors to compare rows
    // before and after an edit.
    const std::vector<int32_t>& RowStarts() const { return edit_.Rows().Starts; }
    const std::vector<int32_t>& RowLengths() const { return edit_.Rows().Lengths; }
    // The raw pointers from this getter and the two below carry no ownership and are null while
    // the matching shared pointer is empty. Test them before use and don't delete them.
    cwVScrollBar* VScrollBar() const { return vBar_.get(); }
    cwHScrollBar* HScrollBar() const { return hBar_.get(); }
    PlatformTimer* DragTimer() const { return t_.get(); }
    // Moves the caret by characters (0), words (1) or rows (2); extends the selection while Shift is held.
    void MoveCaret(int Offset, int Unit);

    Event<> Click;
    Event<> Scroll;
    Event<> Change;
    Event<DrawingContext&, double, double, double, double, bool&> OwnerDrawBackGround; // CC, X, Y, dx, dy, CancelBuiltIn
    Event<int&, int&> KeyDown;                                                      // KeyCode, Shift
    Event<int&> KeyPress;                                                            // KeyAscii
    Event<int&, int&> KeyUp;
    Event<bool&> Validate;
    Event<> MaxLengthViolation;
    // The text is passed by reference, so a handler can replace what is to be pasted as well as
    // set Cancel.
    Event<std::string&, bool&> BeforePaste;              // TextToPaste, Cancel
    Event<int&, int&, bool&, bool&> BeforeSelChange;      // NewSelStart, NewSelLength, SelBackwards, Cancel
    // Carries the old values, passed by value. A handler gets the current ones from SelStart,
    // SelLength and CaretPos.
    Event<int, int, int> SelChanged;                      // OldSelStart, OldSelLength, OldCaretPosition

    void W_Click() override;
    void W_DblClick() override;
    void W_FontChanged() override;
    // KeyCode and Shift are references, so changes made in here reach the caller's variables.
    void W_KeyDown(int& KeyCode, int& Shift) override;
    void W_KeyPress(int& KeyAscii) override;
    void W_KeyUp(int& KeyCode, int& Shift) override;
    void W_GotFocus() override;
    void W_LostFocus() override;
    void W_MouseEnter(WidgetCore* MouseLeaveWidget) override;
    void W_MouseLeave(WidgetCore* MouseEnterWidget) override;
    void W_MouseDown(int Button, int Shift, double X, double Y) override;
    void W_MouseMove(int Button, int Shift, double X, double Y) override;
    void W_MouseUp(int Button, int Shift, double X, double Y) override;
    void W_MouseWheel(int MouseKeys, int Rotation, int LineOffset, double xAbs, double yAbs) override;
    void W_Resize() override;
    void W_AddedToHierarchy() override;
    void W_Validate(bool& Cancel) override;
    void W_Paint(DrawingContext& CC, double xAbs, double yAbs, double dx_Aligned, double dy_Aligned,
                 DispatchObject* UserObj) override;

private:
    struct FontScope;
    void HScrollBar_Change();
    void VScrollBar_Change();
    void tCaret_Timer();
    void T_Timer();
    void CopyToClipboard();
    void PasteFromClipboard();
    void Cut();
    void ScrollByWheel(int Rotation, int LineOffset);
    void SetCaretFromMouse(double X, double Y);
    void UpdateScrollRanges();
    void LayoutTextBox();
    void DrawTextBox(DrawingContext& CC);
    double AlignmentOffset(double Width) const;
    void LayoutRows();
    // Space kept free on a side, with one unit more for the border: the defaults give 1 + 1 = 2,
    // and 1 without a border. Changing either field therefore alters the room left for text.
    double Inset() const { return border_ ? innerSpace_ + 1 : innerSpace_; }
    // The text as drawn and measured (the password mask in place of the characters).
    const std::u16string& Shown() const;
    double RowWidth(DrawingContext& cc, int r, int count);
    void ShowCaretNow();

    TextEditState edit_;
    // Mutable because Shown() is const and returns a reference, so masked text needs storage that
    // outlives the call. Don't hold that reference across a later change of text or mask.
    mutable std::u16string masked_;
    std::string cueBanner_;
    uint8_t undoDepth_ = 0;
    int innerSpace_ = 1, alignment_ = 0;
    bool vCenter_ = false;
    // Holds a single UTF-16 unit, so a mask character that needs a surrogate pair doesn't fit.
    char16_t passwordChar_ = 0;
    bool autoSelectAll_ = false, hideSelection_ = false, border_ = true;
    double shadowX_ = 0, shadowY_ = 0;
    int32_t shadowColor_ = -1;
    // topRow_ is held here while the row count comes from edit_. It must stay within that count:
    // after a deletion leaves 10 rows, a topRow_ of 12 would point past the text.
    int scrollBars_ = 0, topRow_ = 0;

    double widgetWidth_ = 0, widgetHeight_ = 0, paintAlpha_ = 1, zoomCopy_ = 1;
    double textAreaWidth_ = 2, textAreaHeight_ = 2, widestRowWidth_ = 0;
    // Starts at 1, so VisibleRows() gives a nonzero count even before the first layout.
    int visibleRows_ = 1;
    int blinkCounter_ = 0;
    bool shiftDown_ = false, mouseSelecting_ = false;
    int fixedRowHeight_ = 0, measuredRowHeight_ = 0;
    double scrollerSize_ = 15;
    int vScrollPage_ = 0, vScrollMax_ = 0, hScrollOffset_ = 0, hScrollMax_ = 0;
    bool painting_ = false;
    int lastFontHeight_ = 14;
    bool dblClickPress_ = false;

    std::shared_ptr<cwVScrollBar> vBar_;
    std::shared_ptr<cwHScrollBar> hBar_;
    std::shared_ptr<PlatformTimer> tCaret_, t_;
    // Members are destroyed in reverse order of declaration, so the connections go before the bars
    // and timers above, and edit_ goes after them all. Keep this order when adding fields.
    std::vector<ScopedConnection> vConns_, hConns_;
    ScopedConnection caretConn_, tConn_;
};

} // namespace pv
