#pragma once
// What the four template dialogs share: the data store and the shell's services they are given, the
// plain background, the redraw on hover, questions and messages by text key, the ready-made children
// with their texts, the case-insensitive name test, and closing by hiding the tool dialog's window.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Event.h"
#include "platform/core/Variant.h"
#include "platform/ui/WidgetCore.h"

namespace pv {

class cwButton;
class cwLabel;
struct DataContext;
class TemplateDialogHost;

class cwTemplateDialog : public WidgetOwner {
  public:
    ~cwTemplateDialog() override;

    // Tool tips of the dialogs' buttons and boxes.
    static constexpr int ToolTipDelay = 1000, ToolTipDuration = 2000;
    // Answers of ShowMsgBox.
    static constexpr int AnswerYes = 6, AnswerNo = 7;

    void W_Paint(DrawingContext& CC, double xAbs, double yAbs, double dx_Aligned, double dy_Aligned,
                 DispatchObject* UserObj) override;
    void W_MouseEnter(WidgetCore* MouseLeaveWidget) override;
    void W_MouseLeave(WidgetCore* MouseEnterWidget) override;

  protected:
    cwTemplateDialog(DataContext& data, std::shared_ptr<TemplateDialogHost> host);

    // "cwSaveTemplate:btnSave_Click": the source of a trapped handler's error report.
    std::string Source(std::string_view handler) const;
    // The question of a text key (its text the title, its tool tip the message) with Yes and No.
    int Ask(std::string_view textKey, const std::string& rememberKey = "");
    // The message of a text key with an Ok button; `more` (the file and the cause) follows the key's message
    // after an empty line.
    void Tell(std::string_view textKey, const std::string& more = "");
    // A template of that name exists in any letter case (the name is bound, never part of the SQL).
    bool TemplateNameExists(const std::string& name) const;
    // Ends the modal show of the tool dialog.
    void CloseDialog();

    // Ready-made children at a place in widget units, captioned with the text of a key ("" none).
    std::shared_ptr<cwLabel> AddLabel(std::string_view key, std::string_view textKey, double left, double top,
                                      double width, double height);
    std::shared_ptr<cwButton> AddButton(std::string_view key, std::string_view textKey, double left,
                                        double top, double width, double height);
    // The tool tip of a key, shown after ToolTipDelay for ToolTipDuration.
    static void SetToolTip(WidgetCore& w, std::string_view textKey);
    static std::string Text(std::string_view textKey);
    // A field of a Layer row: a NULL (a row of an older release) reads as the fallback or "".
    static int32_t IntField(const Variant& value, int32_t fallback);
    static std::string TextField(const Variant& value);

    DataContext& data_;
    std::shared_ptr<TemplateDialogHost> host_;
    // Connections to the children's events; they end with the dialog.
    std::vector<ScopedConnection> conns_;
};

} // namespace pv
