// A caption its box cannot hold: shortened to end in an ellipsis, never cut mid-glyph, and its whole
// text is the tool tip over it (above the widget's own tool tip); a caption that fits is drawn whole
// and adds no tool tip.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ReadyWidgetsSupport.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/ui/FittedText.h"
#include "platform/widgets/cwButton.h"
#include "platform/widgets/cwLabel.h"

using namespace pv;

namespace {

constexpr int32_t White = 0xFFFFFF;
const std::string Long = "Programmhintergrund anzeigen";

struct Case {
    const char* name;
    std::function<std::shared_ptr<WidgetOwner>(const std::string& caption)> make;
    double width, height;
};

const Case Cases[] = {
    {"label", [](const std::string& c) {
         auto l = std::make_shared<cwLabel>();
         l->Caption(c);
         return l;
     }, 80, 24},
    {"button", [](const std::string& c) {
         auto b = std::make_shared<cwButton>();
         b->Caption(c);
         return b;
     }, 90, 24},
    {"option", [](const std::string& c) {
         auto b = std::make_shared<cwButton>();
         b->ButtonStyle(4);
         b->Caption(c);
         return b;
     }, 90, 20},
    {"wrapped label", [](const std::string& c) {
         auto l = std::make_shared<cwLabel>();
         l->WordWrap(true);
         l->Caption(c + " " + c);
         return l;
     }, 80, 30},
};

class LongCaptions : public pvtest::FormTest {
protected:
    std::shared_ptr<WidgetOwner> Add(const Case& c, const std::string& caption) {
        auto w = form->Widgets().Add(c.make(caption), "W", 20, 20, c.width, c.height);
        w->Widget().ForeColor(White);
        return w;
    }
    // The painted texts of the widget, drawn anew.
    std::vector<PaintedItem> Texts(WidgetOwner& w) {
        form->Refresh();
        PaintRecording recording;
        headless::Capture(*form);
        std::vector<PaintedItem> texts;
        for (auto& item : recording.Items())
            if (!item.picture && item.widget.lock().get() == &w.Widget()) texts.push_back(item);
        return texts;
    }
    // Light pixels in a column range of the widget's rows.
    int LightPixels(int x0, int x1, int y0, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const int32_t p = Pixel(x, y);
                n += ((p & 0xFF) + ((p >> 8) & 0xFF) + ((p >> 16) & 0xFF)) > 3 * 150;
            }
        return n;
    }
    // Whether a tip box (light pixels) shows below the pointer.
    bool TipShown() { return LightPixels(300, 640, 0, 480) + LightPixels(0, 300, 60, 480) > 50; }
    // Whether a tool tip shows with the pointer resting over the widget; the pointer then leaves it.
    bool TipShownOver(WidgetOwner& w) {
        w.Widget().ToolTipDelay(100);
        headless::MouseMove(*form, 25, 25);
        headless::AdvanceClock(200);
        const bool shown = TipShown();
        headless::MouseMove(*form, 600, 400);
        headless::AdvanceClock(200);
        return shown;
    }
};

TEST_F(LongCaptions, ShortenedWithAnEllipsisAndTheWholeTextAsToolTip) {
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.name);
        auto w = Add(c, Long);
        auto texts = Texts(*w);
        ASSERT_EQ(texts.size(), 1u);
        const PaintedItem& t = texts[0];
        EXPECT_TRUE(t.cut);
        if (t.singleLine) EXPECT_GT(t.fullWidth, t.room.Width());
        else EXPECT_GT(t.fullHeight, t.room.Height());
        // The shortened text ends inside the room: nothing of it lies in the margin at the right edge.
        EXPECT_LE(t.drawn.x1, t.room.x1 + 0.5);
        EXPECT_LE(t.drawn.y1 - t.drawn.y0, c.height + 0.5);
        EXPECT_EQ(LightPixels(int(std::ceil(t.room.x1)) + 1, int(20 + c.width), 20, int(20 + c.height)), 0);
        // Its whole text is the tool tip over it, without a tool tip of its own.
        EXPECT_EQ(ShortenedTextAt(w->Widget(), t.room.x0 + 5, (t.room.y0 + t.room.y1) / 2), t.text);
        EXPECT_TRUE(TipShownOver(*w));
        form->Widgets().Remove("W");
    }
}

TEST_F(LongCaptions, AFittingCaptionIsDrawnWholeAndAddsNoToolTip) {
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.name);
        auto w = Add(c, "Ok");
        auto texts = Texts(*w);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_FALSE(texts[0].cut);
        EXPECT_DOUBLE_EQ(texts[0].drawn.Width(), texts[0].fullWidth);
        EXPECT_EQ(ShortenedTextAt(w->Widget(), 30, 30), "");
        EXPECT_FALSE(TipShownOver(*w));
        form->Widgets().Remove("W");
    }
}

// A text that no longer needs shortening after a resize loses its tool tip with the next paint.
// Wrapped names break between words, an underscore joining them; a word longer than the line is
// never broken with a hyphen of its own but shortened with an ellipsis, its whole text the tool tip.
TEST_F(LongCaptions, WrappedNamesBreakBetweenWordsOrAreShortened) {
    struct Name {
        const char* text;
        bool cut;
    };
    for (const Name& n : {Name{"Marker_Check_Circle", false}, Name{"Arrow Circle Down Right", false},
                          Name{"Donaudampfschifffahrtsgesellschaft", true}, Name{"Big Donaudampfschifffahrt", true}}) {
        SCOPED_TRACE(n.text);
        auto label = std::make_shared<cwLabel>();
        label->WordWrap(true);
        label->Caption(n.text);
        auto w = form->Widgets().Add(label, "W", 20, 20, 80, 70);
        w->Widget().ForeColor(White);
        const auto texts = Texts(*w);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_FALSE(texts[0].brokenWord);
        EXPECT_EQ(texts[0].cut, n.cut);
        EXPECT_LE(texts[0].ink.Width(), texts[0].room.Width());
        if (n.cut) EXPECT_EQ(ShortenedTextAt(w->Widget(), 30, 30), n.text);
        else EXPECT_GT(texts[0].fullHeight, 20) << "on more than one line";
        form->Widgets().Remove("W");
    }
}

TEST_F(LongCaptions, AWiderBoxDropsTheShortenedText) {
    auto w = Add(Cases[0], Long);
    ASSERT_TRUE(Texts(*w).at(0).cut);
    w->Widget().Width(400);
    auto texts = Texts(*w);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_FALSE(texts[0].cut);
    EXPECT_EQ(ShortenedTextAt(w->Widget(), 30, 30), "");
}

} // namespace
