#pragma once
// Texts that the widgets' paints draw in boxes. A text its box cannot hold is drawn shortened to end in
// an ellipsis (DrawingContext::FitTexts); its whole text is then the tool tip over it. A recording of
// everything drawn in boxes serves checks that every text fits its box.
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/PixelRect.h"

namespace pv {

class FormWindow;
class WidgetCore;

// A text drawn in a box, or a picture, by a widget's paint; rectangles in client pixels of the window.
struct PaintedItem {
    bool picture = false;
    bool line = false; // a line segment; its room is where the stroke lies
    std::weak_ptr<WidgetCore> widget;
    const FormWindow* window = nullptr; // the top-level window painted
    std::string text;
    PixelRect room;    // the text's box; of a picture, where it lies
    PixelRect drawn;   // where the text lies as drawn
    PixelRect ink;     // where its glyphs lie
    PixelRect visible; // what the widget's paint could reach (its area within its ancestors')
    double fullWidth = 0, fullHeight = 0; // the text's own extent, uncut
    bool cut = false;
    bool singleLine = true;
    bool brokenWord = false; // a wrapped line ends inside a word
};

// Collects what the widgets' paints draw while it exists; one at a time.
class PaintRecording {
public:
    PaintRecording();
    ~PaintRecording();
    PaintRecording(const PaintRecording&) = delete;
    PaintRecording& operator=(const PaintRecording&) = delete;
    const std::vector<PaintedItem>& Items() const { return items_; }
    void Clear() { items_.clear(); }
    void Add(PaintedItem item) { items_.push_back(std::move(item)); }

private:
    std::vector<PaintedItem> items_;
};

// The whole text of a text that the widget's last paint shortened, under the point (client pixels of
// its top-level window) or beside it in its row; "" when there is none.
std::string ShortenedTextAt(const WidgetCore& widget, double x, double y);

} // namespace pv
