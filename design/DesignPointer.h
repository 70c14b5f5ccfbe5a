#pragma once
// The mouse pointer in the design view: where it is, the image it shows over a list's form, and the
// main window's wait pointer while a long step runs.
#include <string>

namespace pv {

class FormWindow;
class WidgetCore;

namespace DesignPointer {

constexpr int Arrow = 32512, Wait = 32514;

// The pointer lies on the widget. A list that holds the mouse keeps its hover while the button is
// down, so the place is compared, not the hover.
bool Over(const WidgetCore& w);
// The image-list image key as the pointer of the widget's form; "" gives the arrow back.
void ShowImage(const WidgetCore& w, const std::string& key);

// The form shows the wait pointer while this lives, also when the step fails.
class WaitCursor {
  public:
    explicit WaitCursor(FormWindow* form);
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

  private:
    FormWindow* form_;
};

} // namespace DesignPointer
} // namespace pv
