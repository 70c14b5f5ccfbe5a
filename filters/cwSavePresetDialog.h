#pragma once
// The dialog in which the user names a preset and saves it: a drop-down of the presets of its kind
// (choosing one fills name and description), a name and a description box, Save (Enter) and Close
// (Escape), and a status line for a failed save. A name of another existing preset, in any letter
// case and without leading and trailing blanks, is saved only after the "NameExists" question.
// cwSaveColorSettings and cwSaveSettings are its two kinds.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "filters/FilterWidgets.h"
#include "platform/core/Event.h"
#include "platform/ui/WidgetCore.h"

namespace pv {

class ColourHost;
class cRecordset;
class cwButton;
class cwDropDownList;
class cwLabel;
class cwStatusBar;
class cwTextBox;

class cwSavePresetDialog : public cwBodyWidget {
  public:
    // Layout in widget units; the owners show the dialog 320 x 200.
    struct Layout {
        static constexpr double Width = 320, Height = 200;
        static constexpr double LabelLeft = 10, BoxLeft = 100, BoxWidth = 210, RowHeight = 24;
        static constexpr double TemplateTop = 10, NameTop = 50, DescriptionTop = 90;
        static constexpr double TemplateLabelWidth = 90, NameLabelWidth = 50, DescriptionLabelWidth = 90;
        static constexpr double SaveLeft = 90, ButtonTop = 130, ButtonWidth = 70, ButtonHeight = 30,
                                ButtonGap = 10;
    };

    ~cwSavePresetDialog() override;

    // The actions behind the controls (the handlers trap and call these).
    void Save();
    void Close();
    void ChoosePreset();

    cwDropDownList& DropSettings() const { return *dropSettings_; }
    cwTextBox& NameBox() const { return *txtName_; }
    cwTextBox& DescriptionBox() const { return *txtDescription_; }
    cwButton& SaveButton() const { return *btnSave_; }
    cwStatusBar& StatusBar() const { return *statusBar_; }

  protected:
    explicit cwSavePresetDialog(std::shared_ptr<ColourHost> host);

    // The presets of the kind, bound to the drop-down (key ID, shown Name) without a choice.
    void BindPresets(std::shared_ptr<cRecordset> rows);
    void ClearStatus();
    // Whether a preset of the kind has this name (trimmed, compared without regard to case).
    virtual bool NameExists(const std::string& trimmedName) = 0;
    // Writes the preset and returns its row ID; 0 or less when the write failed.
    virtual int32_t Write(const std::string& trimmedName, const std::string& description) = 0;
    // After a write that succeeded, before the dialog hides: the kind's state and its Saved event.
    virtual void Written(int32_t ID, const std::string& typedName, const std::string& description) = 0;
    // The name and description handed in or saved last; the lets also fill the boxes. Saving under
    // the given name asks no question.
    const std::string& GivenName() const { return givenName_; }
    void GivenName(const std::string& value);
    const std::string& GivenDescription() const { return givenDescription_; }
    void GivenDescription(const std::string& value);
    // After a save: the saved texts become the given ones (the boxes show them already).
    void KeepSaved(const std::string& name, const std::string& description);

    std::shared_ptr<ColourHost> host_;
    std::shared_ptr<cwLabel> lblTemplate_;

  private:
    void NameChanged();

    std::string givenName_, givenDescription_;
    std::shared_ptr<cwTextBox> txtName_, txtDescription_;
    std::shared_ptr<cRecordset> rows_;
    std::shared_ptr<cwLabel> lblName_, lblDescription_;
    std::shared_ptr<cwDropDownList> dropSettings_;
    std::shared_ptr<cwButton> btnSave_, btnClose_;
    std::shared_ptr<cwStatusBar> statusBar_;
    std::vector<ScopedConnection> conns_;
};

} // namespace pv
