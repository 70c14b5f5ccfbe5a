#pragma once
// The body of every message and question: the text, the buttons of its style and an optional check
// box (do not ask again, or apply to all). A button records MsgBoxResult and closes the hosting window.
#include <memory>
#include <string>

#include "platform/core/Event.h"
#include "platform/ui/WidgetCore.h"

namespace pv {

class cwButton;
class cwLabel;

class cwMsgBox : public WidgetOwner {
public:
    cwMsgBox();
    std::string TypeName() const override { return "cwMsgBox"; }

    void Caption(const std::string& text);
    // The body's height in units for a style: 130 for 0, else 140.
    static double BaseHeight(int style);
    // The body's height in units at that width: the style's height, more when the message needs more
    // lines than the 50 units above the buttons hold, but not more than maxHeight. The label above the
    // buttons takes whatever the body is given beyond the style's height.
    double HeightFor(double width, double maxHeight) const;
    // 0 or 16 Ok; 3 Yes, No, Cancel; 4 Yes, No; other values no button.
    void Style(int style) { style_ = style; }
    int MsgBoxResult() const { return result_; }
    // Written True: show the do-not-ask-again box. Read after a click on the box: False while ticked.
    bool ShowMsgCheckBox() const { return showMsgCheckBox_; }
    void ShowMsgCheckBox(bool v) { showMsgCheckBox_ = v; }
    bool ShowUseForAll() const { return showUseForAll_; }
    void ShowUseForAll(bool v) { showUseForAll_ = v; }
    // Escape closes a Yes/No question without an answer (MsgBoxResult 0) instead of answering No: for a
    // question whose No would lose work.
    void EscapeLeavesUnanswered(bool v) { escapeUnanswered_ = v; }

    void W_AddedToHierarchy() override;
    void W_KeyPress(int& KeyAscii) override;
    void W_BubblingEvent(const std::shared_ptr<DispatchObject>& Sender, const std::string& EventName,
                         EventParams& P) override;
    void W_Paint(DrawingContext& CC, double xAbs, double yAbs, double dx, double dy, DispatchObject*) override;
    void W_MouseEnter(WidgetCore*) override;
    void W_MouseLeave(WidgetCore*) override;

    void btnOk_Click();
    void btnYes_Click();
    void btnNo_Click();
    void btnCancel_Click();
    void btnNoMessage_Click();

private:
    std::shared_ptr<cwButton> AddButton(const std::string& key, const std::string& captionKey, double left,
                                        double top, double width, double height);
    void CloseWindow();
    bool UseForAllTicked() const;
    void OnChar(int keyAscii);

    std::shared_ptr<cwLabel> lblCaption;
    std::shared_ptr<cwButton> btnOk, btnYes, btnNo, btnCancel, btnNoMessage;
    std::string yesLetter_, noLetter_;
    int style_ = 0;
    int result_ = 0;
    bool showMsgCheckBox_ = false, showUseForAll_ = false, laidOut_ = false, escapeUnanswered_ = false;
    ScopedConnection formKeys_;
};

} // namespace pv
