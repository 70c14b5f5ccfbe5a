/*
 * Wraps the cwColorSelection1 popup as a ColorSelectionPanel: calls go down to body_, and a colour
 * chosen there comes back as the panel's own ColorChanged event.
 */
#include "design/DesignColourSelection.h"

#include "app/modColourHost.h"
#include "colour/cwColorSelection1.h"
#include "effects/ColorSelectionPanel.h"

namespace pv {

namespace {

class ColourSelection : public ColorSelectionPanel {
  public:
    ColourSelection() : body_(std::make_shared<cwColorSelection1>(ShellColourHost())) {
        picked_ = body_->ColorChanged.Connect([this](int32_t colour) { ColorChanged.Raise(colour); });
    }
    std::shared_ptr<WidgetOwner> Body() override { return body_; }
    void Color(int32_t colour) override { body_->Color(colour); }
    void ShowEmptyButton(bool show) override { body_->ShowEmptyButton(show); }

  private:
    std::shared_ptr<cwColorSelection1> body_;
    // Declared after body_, so it is destroyed first; its handler captures this and must not
    // outlive the panel.
    ScopedConnection picked_;
};

} // namespace

std::shared_ptr<ColorSelectionPanel> NewColourSelectionPanel() {
    return std::make_shared<ColourSelection>();
}

} // namespace pv
