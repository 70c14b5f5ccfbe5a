/*
 * Provides a widget that makes what the widget tree does visible to a test. Input and focus
 * callbacks append "name:event" to a borrowed log, which several probes may share so that the
 * order across widgets compares as one list; paint and geometry callbacks raise counters instead.
 * Optional hooks run after the record is made and let a test change arguments or the tree from
 * inside a callback. Without a log the text is dropped and the hooks still run.
 */
#pragma once
// A widget class that records what reaches it, for the ui tests.
#include <functional>
#include <string>
#include <vector>

#include "platform/gfx/DrawingContext.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/FormWindow.h"
#include "platform/ui/Headless.h"
#include "platform/ui/WidgetCore.h"

namespace pvtest {

struct Probe : pv::WidgetOwner {
    explicit Probe(std::string n, std::vector<std::string>* l = nullptr) : name(std::move(n)), log(l) {}
    std::string TypeName() const override { return "Probe"; }
    std::string name;
    std::vector<std::string>* log;
    // -1 paints nothing; other values hold red in the low byte, so 0x0000FF is red.
    int32_t fill = -1;
    std::function<void()> onClick, onMouseUp;
    std::function<void(const std::shared_ptr<pv::DispatchObject>&, const std::string&, pv::EventParams&)> onBubble;
    std::function<void(pv::DrawingContext&, double, double)> onPaint;
    std::function<void(int&, int&)> onKeyDown;
    int paints = 0, movings = 0, resizes = 0, added = 0, containerResizes = 0;

    void Log(const std::string& s) {
        if (log) log->push_back(name + ":" + s);
    }
    void W_Paint(pv::DrawingContext& cc, double, double, double dx, double dy, pv::DispatchObject*) override {
        ++paints;
        if (fill != -1) {
            cc.Rectangle(0, 0, dx, dy);
            cc.SetSourceColour(fill, 1.0);
            cc.Fill();
        }
        if (onPaint) onPaint(cc, dx, dy);
    }
    void W_MouseDown(int b, int, double, double) override { Log("MouseDown" + std::to_string(b)); }
    // The hook comes last, so one that removes this widget from its tree leaves no work behind it.
    void W_MouseUp(int b, int, double, double) override {
        Log("MouseUp" + std::to_string(b));
        if (onMouseUp) onMouseUp();
    }
    void W_Click() override {
        Log("Click");
        if (onClick) onClick();
    }
    void W_DblClick() override { Log("DblClick"); }
    // Logs the code as it arrived: a hook that sets k to 0 still leaves "KeyDown13" in the log.
    void W_KeyDown(int& k, int& s) override {
        Log("KeyDown" + std::to_string(k));
        if (onKeyDown) onKeyDown(k, s);
    }
    void W_KeyPress(int& k) override { Log("KeyPress" + std::to_string(k)); }
    void W_GotFocus() override { Log("GotFocus"); }
    void W_LostFocus() override { Log("LostFocus"); }
    void W_MouseEnter(pv::WidgetCore*) override { Log("Enter"); }
    void W_MouseLeave(pv::WidgetCore*) override { Log("Leave"); }
    void W_Moving() override { ++movings; }
    void W_Resize() override { ++resizes; }
    void W_AddedToHierarchy() override { ++added; }
    void W_ContainerResize() override { ++containerResizes; }
    void W_BubblingEvent(const std::shared_ptr<pv::DispatchObject>& s, const std::string& n, pv::EventParams& P) override {
        if (onBubble) onBubble(s, n, P);
    }
};

} // namespace pvtest
