/*
 * Gives the colour widgets their back-colour fill, image buttons and tab choice, keeping no state
 * of its own. A button built here leaves its up state to the ColourHost: OwnerDrawUpState is
 * passed on to it, and the connection goes into the caller's list, which decides how long it
 * lasts. For tab strips the caller holds the current tab: ClickedTab turns a bubbled event into a
 * tab and ChooseTab moves the selection there.
 */
#include "colour/ColourWidgets.h"

#include "colour/ColourHost.h"
#include "platform/core/VbText.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/widgets/WidgetRegistry.h"
#include "platform/widgets/cwButton.h"
#include "widgets/WidgetServices.h"
#include "widgets/cwTabItem.h"

namespace pv {

bool NameGiven(const std::string& typed) { return !Trim(typed).empty(); }

namespace {
constexpr int kCentredImage = 3;
constexpr int kButtonTipDelay = 1000, kButtonTipDuration = 2000;
} // namespace

void PaintBackColour(DrawingContext& cc, WidgetCore& w, double dx, double dy) {
    if (w.BackColor() == -1) return;
    cc.Rectangle(0, 0, dx, dy);
    cc.SetSourceColour(w.BackColor(), w.Alpha());
    cc.Fill();
}

void DrawUpStateThroughHost(const std::shared_ptr<ColourHost>& host, cwButton& button,
                            std::vector<ScopedConnection>& conns) {
    // The handler shares ownership of the host but holds the button by plain pointer: the button
    // owns the event, so an owning pointer in its handler would keep the button alive while
    // connected.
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

std::shared_ptr<cwButton> NewToolButton(const std::shared_ptr<ColourHost>& host, const std::string& imageKey,
                                        const std::string& tipKey, int imageSize,
                                        std::vector<ScopedConnection>& conns) {
    auto b = NewImageButton(host, imageKey, imageSize, conns);
    b->Widget().ToolTip(WidgetLanguageText(tipKey).ToolTip);
    b->Widget().ToolTipDelay(kButtonTipDelay);
    b->Widget().ToolTipDuration(kButtonTipDuration);
    return b;
}

void ChooseTab(cwTabItem*& current, cwTabItem& tab) {
    // current is null before the first choice. Choosing the same tab again clears and then sets
    // its flag, so it stays chosen.
    if (current) {
        current->Selected = false;
        current->Widget().Refresh();
    }
    current = &tab;
    tab.Selected = true;
    tab.Widget().Refresh();
}

cwTabItem* ClickedTab(const std::shared_ptr<DispatchObject>& sender, const std::string& eventName,
                      std::initializer_list<const cwTabItem*> tabs) {
    if (eventName != "W_Click") return nullptr;
    auto* tab = dynamic_cast<cwTabItem*>(sender.get());
    // A sender of another type casts to null; testing tab first keeps that null from matching a
    // null entry in tabs.
    for (const cwTabItem* t : tabs)
        if (tab && tab == t) return tab;
    return nullptr;
}

} // namespace pv
