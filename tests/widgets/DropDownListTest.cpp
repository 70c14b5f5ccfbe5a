#include <gtest/gtest.h>

#include <cstdlib>

#include "WidgetsTestSupport.h"
#include "platform/core/KeyedCollection.h"
#include "platform/ui/FormWindow.h"
#include "widgets/cwDropDownList.h"
#include "widgets/cwVListNew.h"

using namespace pv;
namespace hl = pv::headless;

namespace {

int Channel(int32_t c, int shift) { return (c >> shift) & 0xFF; }

// A light text on a dark field, as the program's dark look has it: the open list shows its rows in
// the field's colours, readable, not light on the list's own white.
class DropDownListTest : public pvtest::FormFixture {};

TEST_F(DropDownListTest, TheOpenListShowsItsRowsInTheFieldsColours) {
    auto drop = host->Widgets().Add(std::make_shared<cwDropDownList>(), "drop", 10, 10, 190, 24);
    drop->Widget().BackColor(0x323232);
    drop->Widget().ForeColor(0xDDDDDD);
    auto rows = KeyedCollection::New();
    for (const char* name : {"Liberation Sans", "Liberation Serif", "DejaVu Sans"}) rows->Add(Variant(name), name);
    drop->SetDataSource(Variant(std::static_pointer_cast<DispatchObject>(rows)), "Key", "");
    drop->OpenPopup();
    hl::Pump();
    auto popup = drop->Popup();
    ASSERT_TRUE(popup);
    auto shot = hl::Capture(*popup);
    ASSERT_TRUE(shot);
    PixelView2D<uint32_t> v;
    ASSERT_TRUE(shot->BindPixels2D(v));
    // Pixels of the rows far from the list's background: the text.
    const uint32_t back = v(shot->Width() / 2, shot->Height() - 3);
    int text = 0;
    for (int y = 2; y < 3 * 17; ++y)
        for (int x = 4; x < shot->Width() - 20; ++x) {
            const uint32_t p = v(x, y);
            int d = 0;
            for (int s : {0, 8, 16}) d += std::abs(Channel(int32_t(p), s) - Channel(int32_t(back), s));
            text += d > 3 * 100;
        }
    shot->ReleasePixels2D(v);
    EXPECT_GT(text, 60) << "the rows hardly differ from the list's background";
    EXPECT_LT(Channel(int32_t(back), 0) + Channel(int32_t(back), 8) + Channel(int32_t(back), 16), 3 * 100)
        << "the list is not on the field's dark face";
    drop->ClosePopup();
}

} // namespace
