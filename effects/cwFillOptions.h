#pragma once
// The fill-option popup: a note that the option does not reach SVG files, and the list of the
// compositing operators with which the current layer is drawn onto the layers below it. A pick is
// written into the layer at once and reported by ValueChanged; there is no Ok or Cancel.
#include <memory>
#include <string>

#include "effects/cwEffectEditor.h"

namespace pv {

class cwFillOptions : public cwBodyWidget {
  public:
    // How the design view shows it in the popup, in widget units.
    static constexpr double PopupWidth = 160, PopupHeight = 50;

    // The list shows the context's FillOptionNames; the pick goes into its CurrentLayer.
    explicit cwFillOptions(EditorContext ctx);
    ~cwFillOptions() override;
    std::string TypeName() const override { return "cwFillOptions"; }

    // Shows the current layer's operator (no row for an operator the list does not hold); reports
    // nothing.
    void Init();
    // True while the list is open.
    bool IsPopup() const;
    // A fill option was written into the current layer.
    Event<> ValueChanged;

    void DropFillOptions_Click();
    void W_AddedToHierarchy() override;
    // Escape closes the popup.
    void W_KeyUp(int& KeyCode, int& Shift) override;
    void W_BubblingEvent(const std::shared_ptr<DispatchObject>& Sender, const std::string& EventName,
                         EventParams& P) override;

    cwDropDownList& DropFillOptions() const { return *dropFillOptions_; }

  private:
    EditorContext ctx_;
    bool loading_ = false;
    std::shared_ptr<cwDropDownList> dropFillOptions_;
    std::shared_ptr<cwLabel> lblNote_;
    std::vector<ScopedConnection> conns_;
};

} // namespace pv
