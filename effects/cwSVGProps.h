#pragma once
// The text layer editor: the text, font, size and style of the current (text) layer. Every change is
// written into the layer at once and reported by Changed, on which the design view draws the text
// anew. Ok keeps the result and stores the font as the next text layer's default.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "effects/cwEffectEditor.h"

namespace pv {

class cwTextBox;

// The rows of the font list from the system's font names, in that order: the names a font list must
// not offer ("System", "Courier", ... , names beginning with "@", charset variants such as
// "Arial CYR") are left out, and every name once.
std::vector<std::string> FontListNames(const std::vector<std::string>& systemFonts);

class cwSVGProps : public cwEffectEditor {
  public:
    static constexpr const char* CaptionKey = "TextInput";
    static constexpr double DialogWidth = 280, DialogHeight = 205;

    explicit cwSVGProps(EditorContext ctx);
    std::string TypeName() const override { return "cwSVGProps"; }

    // Takes the copy and shows the layer's text, font, size and style. The controls write the
    // layer's own values back and report them, so that the design view draws the text once.
    void Init() override;
    // The text or one of the five font keys differs from the copy.
    bool IsSettingsChanged() const override;
    // Refuses an empty text with a message; otherwise stores the font and closes.
    void btnOk_Click() override;
    // The five font keys (not the text) as the next text layer's default.
    void StoreDefaults() override;
    // The whole bag put back.
    void RestoreLayer() override;

    void DropFonts_Click();
    void txtContent_Change();
    void txtContent_Click();
    void txtContent_KeyDown(int& KeyCode, int& Shift);
    void dsSize_Move(int NewRowIdxZeroBased);
    void txtSize_Change();
    void txtSize_Click();
    void W_BubblingEvent(const std::shared_ptr<DispatchObject>& Sender, const std::string& EventName,
                         EventParams& P) override;
    // Escape cancels.
    void W_KeyDown(int& KeyCode, int& Shift) override;
    void btnBold_Click();
    void btnItalic_Click();
    void btnUnderline_Click();
    // Paints nothing: the children draw themselves.
    void W_Paint(DrawingContext& CC, double xAbs, double yAbs, double dx_Aligned, double dy_Aligned,
                 DispatchObject* UserObj) override;

    cwTextBox& TxtContent() const { return *txtContent_; }
    cwDropDownList& DropFonts() const { return *dropFonts_; }
    cwUpDown& UpDnSize() const { return *upDnSize_; }
    cwTextBox& TxtSize() const { return *txtSize_; }
    cwButton& BoldButton() const { return *btnBold_; }
    cwButton& ItalicButton() const { return *btnItalic_; }
    cwButton& UnderlineButton() const { return *btnUnderline_; }

  protected:
    // The design view draws the text when Changed arrives.
    void RefreshItem() override { Changed.Raise(); }

  private:
    void Init_Fonts();
    void CancelByKey(int& KeyCode);

    std::shared_ptr<cwTextBox> txtContent_, txtSize_;
    std::shared_ptr<cwDropDownList> dropFonts_;
    std::shared_ptr<cwUpDown> upDnSize_;
    std::shared_ptr<DataSource> dsSize_;
    std::shared_ptr<cwButton> btnBold_, btnItalic_, btnUnderline_;
};

} // namespace pv
