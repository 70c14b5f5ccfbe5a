#include "colour/ColourWidgets.h"

#include "colour/ColourHost.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/widgets/WidgetRegistry.h"
#include "platform/widgets/cwButton.h"

namespace pv {

namespace {
constexpr int kCentredImage = 3;
}

void PaintBackColour(DrawingContext& cc, WidgetCore& w, double dx, double dy) {
    if (w.BackColor() == -1) return;
    cc.Rectangle(0, 0, dx, dy);
    cc.SetSourceColour(w.BackColor(), w.Alpha());
    cc.Fill();
}

void DrawUpStateThroughHost(const std::shared_ptr<ColourHost>& host, cwButton& button,
                            std::vector<ScopedConnection>& conns) {
    cwButton* raw = &button;
    conns.emplace_back(button.OwnerDrawUpState.Connect(
        [host, raw](DrawingContext& cc, double x, double y, double dx, double dy, bool& cancel) {
            host->ButtonDrawUpState(*raw, cc, x, y, dx, dy, cancel);
        }));
}

std::shared_ptr<cwButton> NewImageButton(const std::shared_ptr<ColourHost>& host, const std::string& imageKey,
                                         int imageSize, std::vector<ScopedConnection>& conns) {
    auto b = New_w<cwButton>("cwButton");
    b->ImageKey(imageKey);
    b->ImageSize(imageSize);
    b->ImageKeyRenderBehaviour(kCentredImage);
    DrawUpStateThroughHost(host, *b, conns);
    return b;
}

} // namespace pv
