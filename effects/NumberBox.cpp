/*
 * Converts between the text of digits-only boxes and numbers, and applies limits and wheel steps
 * to that text. Parsing goes through LeadingNumber, which keeps results within the 32-bit range,
 * and writing goes through NumberText, so the boxes and the row lookup share one format. WheelRun
 * adds state on top: it joins successive wheel steps into one run and reports its end once.
 */
#include "effects/NumberBox.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "effects/cwEffectEditor.h"
#include "platform/core/VbRules.h"
#include "platform/db/DataSource.h"
#include "platform/ui/ChildWidgets.h"
#include "widgets/cwTextBox.h"
#include "widgets/cwUpDown.h"

namespace pv {

namespace {
constexpr int32_t kDigitsOnly = 1;
constexpr double kLowest = std::numeric_limits<int32_t>::min(),
                 kHighest = std::numeric_limits<int32_t>::max();
} // namespace

double LeadingNumber(std::string_view text) {
    double n = 0;
    try {
        n = Val(text);
    } catch (const VbError&) { // beyond the double range
        const auto first = text.find_first_not_of(" \t");
        // The parse gave no value, so only the sign decides which end of the range is meant.
        n = first != std::string_view::npos && text[first] == '-' ? kLowest : kHighest;
    }
    // Also catches numbers that fit a double but not 32 bits, such as 9999999999, which becomes
    // 2147483647. The cast in WholeNumber relies on this.
    return std::clamp(n, kLowest, kHighest);
}

std::optional<int32_t> WholeNumber(std::string_view text) {
    if (text.empty()) return std::nullopt;
    return int32_t(RoundHalfEven(LeadingNumber(text)));
}

std::string NumberText(double value) {
    return FormatNumberVb(value);
}

void PlaceDigitsBox(cwUpDown& spin, const std::shared_ptr<cwTextBox>& txt, std::string_view key,
                    const EditorBox& box, int alignment) {
    spin.Widgets().Add(txt, key, box.l, box.t, box.w, box.h);
    txt->Filter(kDigitsOnly);
    txt->Alignment(alignment);
}

std::shared_ptr<cwTextBox> AddDigitsBox(cwUpDown& spin, std::string_view key, const EditorBox& box,
                                        int alignment) {
    auto txt = std::make_shared<cwTextBox>();
    PlaceDigitsBox(spin, txt, key, box, alignment);
    return txt;
}

std::optional<int32_t> RowValue(const DataSource& ds) {
    if (!ds.HasCurrentRow()) return std::nullopt;
    return CLng(ds.FieldValue("Value"));
}

bool FindNumber(DataSource& ds, double number) {
    return ds.Find(NumberText(number));
}

// The text is read afresh for each test because a rewrite runs the change handler, which may alter
// it. With limits 1 and 100, an empty box becomes 1 and 250 becomes 100.
void ClampDigits(cwTextBox& box, int32_t min, int32_t max) {
    if (box.Text().empty()) box.Text(NumberText(min));
    if (LeadingNumber(box.Text()) < min) box.Text(NumberText(min));
    if (LeadingNumber(box.Text()) > max) box.Text(NumberText(max));
}

cwTextBox* WheelOverDigits(const std::shared_ptr<DispatchObject>& sender, std::string_view eventName) {
    if (eventName != "W_MouseWheel") return nullptr;
    auto* box = dynamic_cast<cwTextBox*>(sender.get());
    // The filter tells these boxes from other text boxes.
    return box && box->Filter() == kDigitsOnly ? box : nullptr;
}

void WheelStep(cwTextBox& box, int lineOffset) {
    // No limits are applied here: 63 with an offset of -3 becomes 66 whatever the maximum.
    box.Text(NumberText(LeadingNumber(box.Text()) - lineOffset));
}

bool WheelRun::Take(const std::shared_ptr<DispatchObject>& sender, std::string_view eventName,
                    const EventParams& P) {
    if (!dynamic_cast<cwTextBox*>(sender.get())) return false;
    if (auto* box = WheelOverDigits(sender, eventName)) {
        // Set before the step, so Going() is already true in change handlers that the rewrite
        // runs.
        mark_ = true;
        WheelStep(*box, P[2].ToInt());
    }
    // Change is left out because the steps themselves cause it; counting it would end a run at its
    // first step.
    if (eventName == "Change" || eventName == "W_MouseWheel" || !mark_) return false;
    mark_ = false;
    return true;
}

} // namespace pv
