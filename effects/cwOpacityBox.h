#pragma once
// What the opacity popup and the opacity panel are built on: a spin box over the percentages 100 down
// to 0 with a centred digits box over it, the loading flag, and the wheel over the box, whose run of
// steps ends with one more AddHistory.
#include <memory>
#include <string>
#include <vector>

#include "effects/NumberBox.h"
#include "effects/cwEffectEditor.h"
#include "platform/core/Event.h"

namespace pv {

class cwOpacityBox : public cwBodyWidget {
  public:
    static constexpr int32_t Most = 100, Least = 0;

    ~cwOpacityBox() override;

    // The design view should store an undo snapshot now.
    Event<> AddHistory;
    // The running AddHistory follows a digit typed into the box or a wheel step over it; Continued: a digit
    // added to or taken from the number typed before, or a later step of a wheel run, which makes one
    // step with it. Return, Tab, the box losing the focus and the end of a wheel run end a number.
    bool Typed() const { return typed_; }
    bool Continued() const { return continued_; }

    virtual void txtOpacity_Change() = 0;
    virtual void dsOpacity_Move(int NewRowIdxZeroBased) = 0;
    virtual void UpDnOpacity_MouseUp() = 0;
    // Wheel steps over the box; the end of a run of them asks for a snapshot.
    void W_BubblingEvent(const std::shared_ptr<DispatchObject>& Sender, const std::string& EventName,
                         EventParams& P) override;

    cwUpDown& UpDnOpacity() const { return *upDnOpacity_; }
    cwTextBox& TxtOpacity() const { return *txtOpacity_; }

  protected:
    // Creates the spin box and the box and fills the value list; they join the widget in PlaceBoxes.
    cwOpacityBox();
    void PlaceBoxes(const EditorBox& spin, const EditorBox& box);

    // AddHistory for the box's text typed (the text set by the program starts no number).
    void RaiseTyped();
    void TextSetByProgram() { typedText_.clear(); }
    // Held by the box's change handler: the text as typed, before a clamp rewrites it (the rewrite runs
    // the handler again, nested), is what the next digit continues.
    struct Entering {
        cwOpacityBox& box;
        explicit Entering(cwOpacityBox& b);
        ~Entering() { --box.entering_; }
    };

    bool loading_ = false;
    bool typed_ = false, continued_ = false;
    std::string typedText_;
    std::shared_ptr<cwUpDown> upDnOpacity_;
    std::shared_ptr<cwTextBox> txtOpacity_;
    std::shared_ptr<DataSource> dsOpacity_;
    std::vector<ScopedConnection> conns_;

  private:
    void txtOpacity_KeyDown(int KeyCode);

    WheelRun wheel_;
    bool wheelStep_ = false, wheelGoing_ = false;
    int entering_ = 0;
    std::string entered_;
};

} // namespace pv
