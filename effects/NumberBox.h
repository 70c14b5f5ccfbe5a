#pragma once
// Digits-only text boxes laid over spin boxes: the box shows the value and takes typed numbers and
// mouse-wheel steps, the spin box steps through its rows; each follows the other.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ui/WidgetCore.h"

namespace pv {

class DataSource;
class cwTextBox;
class cwUpDown;
struct EditorBox;

// The number the text starts with (0 when it starts with none); a digit run beyond the 32-bit range
// counts as that range's end.
double LeadingNumber(std::string_view text);
// The same taken to the nearest whole number; nothing for an empty text.
std::optional<int32_t> WholeNumber(std::string_view text);
// A number as the boxes show it ("63").
std::string NumberText(double value);

// Puts the text box into the spin box's children as a digits-only box (alignment 0 left, 2 centred).
void PlaceDigitsBox(cwUpDown& spin, const std::shared_ptr<cwTextBox>& txt, std::string_view key,
                    const EditorBox& box, int alignment);
// The same for a new text box.
std::shared_ptr<cwTextBox> AddDigitsBox(cwUpDown& spin, std::string_view key, const EditorBox& box,
                                        int alignment);
// The field "Value" of the data source's current row as a whole number; nothing without a current row.
std::optional<int32_t> RowValue(const DataSource& ds);
// Moves the data source to the row of that number; false when it has none.
bool FindNumber(DataSource& ds, double number);

// Steps 1 to 3 of a box's change rule: an empty box or a number below `min` becomes `min`, one above
// `max` becomes `max`. Every rewrite runs the box's change handler again at once.
void ClampDigits(cwTextBox& box, int32_t min, int32_t max);

// The digits box that sent a bubbling mouse-wheel event; nullptr for any other sender or event.
cwTextBox* WheelOverDigits(const std::shared_ptr<DispatchObject>& sender, std::string_view eventName);
// A wheel step over a digits box: its text becomes its number minus the line offset (a negative
// offset, the wheel turned away from the user, raises the number).
void WheelStep(cwTextBox& box, int lineOffset);

// The wheel steps over a digits box of the opacity boxes, and the end of a run of them: Take runs a
// step for a wheel event of a digits box and answers true at the next other event of a text box
// after a run (its one more undo snapshot). Change events neither step nor end the run.
class WheelRun {
  public:
    bool Take(const std::shared_ptr<DispatchObject>& sender, std::string_view eventName,
              const EventParams& P);
    // A step of a run came before.
    bool Going() const { return mark_; }

  private:
    bool mark_ = false;
};

} // namespace pv
