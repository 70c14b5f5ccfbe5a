/*
 * Places child buttons one after another along a strip, paints the strip's base line and grip, and
 * turns events that bubble up from the buttons into events of its own. AddItem needs the strip's
 * size, which W_AddedToHierarchy notes first and W_Paint later refreshes. A click travels from the
 * button's timer as a bubbling event to W_BubblingEvent, which raises Click or ArrowClick with
 * that button as the argument.
 */
#include "widgets/cwToolBar.h"

#include "platform/core/Trap.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/Theme.h"
#include "platform/ui/WidgetEngine.h"
#include "widgets/WidgetServices.h"

namespace pv {

cwToolBar::cwToolBar() {}

std::shared_ptr<cwToolBarItem> cwToolBar::AddItem(const std::string& Key, const std::string& ImageKey,
                                                  const std::string& Caption, int32_t ArrowType,
                                                  const std::string& ToolTip, bool Enabled, bool IsCheckable) {
    auto item = std::make_shared<cwToolBarItem>();
    auto& iw = item->Widget();
    iw.ToolTip(ToolTip);
    iw.ImageKey(ImageKey);
    iw.ToolTipDelay(W->ToolTipDelay());
    iw.FontName(W->FontName());
    iw.FontSize(W->FontSize());
    iw.Enabled(Enabled);
    item->Caption = Caption;
    item->ArrowType = ArrowType;
    item->IsCheckable = IsCheckable;

    // The first button starts at 5; a later one starts at the far edge of the last child, fetched
    // with Item(Count()) because the collection counts from 1.
    double x = 5, y = 5;
    auto& kids = W->Widgets();
    if (kids.Count() > 0) {
        auto& last = kids.Item(kids.Count())->Widget();
        if (vertical_) y = last.Top() + last.Height();
        else x = last.Left() + last.Width();
    }
    double f = 0;
    // Image, caption and arrow add up: at a bar height of 30 the image gives 25, a caption 40 wide
    // adds 50 and an arrow 15, so f is 90 and the button 89 wide. A separator replaces the sum
    // with 6.
    if (!ImageKey.empty()) f = height_ - 5;
    if (!Caption.empty()) {
        if (Caption == "-") {
            f = 6;
        } else {
            auto& mc = W->MeasureContext();
            mc.Save();
            W->ApplyFontTo(mc, -1);
            f += mc.TextWidth(Caption) + 10;
            mc.Restore();
        }
    }
    if (ArrowType != 0) f += 15;
    if (vertical_) kids.Add(item, Key, 3, y + 1, width_ - 6, width_ - 5, true);
    else kids.Add(item, Key, x + 1, 3, f - 1, height_ - 5, true);
    return item;
}

void cwToolBar::W_AddedToHierarchy() {
    width_ = W->Width();
    height_ = W->Height();
}

void cwToolBar::W_ContainerResize() {
    WidgetCore* parent = W->Parent();
    if (!parent) return;
    if (vertical_) W->Move(0, W->Top(), W->Width(), parent->InnerHeight());
    else W->Move(0, W->Top(), parent->InnerWidth(), W->Height());
    W->Refresh();
}

void cwToolBar::W_Paint(DrawingContext& CC, double, double, double dx, double dy, DispatchObject*) {
    width_ = dx;
    height_ = dy;
    alpha_ = W->PaintAlpha();
    CC.DrawLineSegment(0, dy - 1, dx, dy - 1, 1, 0, alpha_ * 0.3);
    if (AllowGripperDrawing) {
        auto theme = WidgetEngine::Instance().Theme();
        // DrawTo is handed the widget itself, so the widget's alpha is lowered for the two grip
        // lines and then put back.
        double a = W->Alpha();
        W->Alpha(alpha_ * 0.85);
        if (theme) {
            theme->DrawTo(CC, *W, 19, 0, 5, 3, 1, dy - 4);
            theme->DrawTo(CC, *W, 19, 0, 7, 3, 1, dy - 4);
        }
        W->Alpha(a);
    }
}

void cwToolBar::W_BubblingEvent(const std::shared_ptr<DispatchObject>& Sender, const std::string& EventName,
                                EventParams&) {
    Trap("cwToolBar:W_BubblingEvent", [&] {
        if (!Sender) return;
        auto item = std::dynamic_pointer_cast<cwToolBarItem>(Sender);
        if (!item) return;
        if (EventName == "Click") Click.Raise(item);
        else if (EventName == "ArrowClick") ArrowClick.Raise(item);
        else if (EventName == "W_MouseEnter") ShowToolTp.Raise(item);
    });
}

} // namespace pv
