// The modal background widget.
#include <gtest/gtest.h>

#include "AppTestEnv.h"
#include "app/cwModalBg.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/widgets/cwLabel.h"

using namespace pv;

TEST(ModalBg, HostsTheWidgetOffsetAndRounded) {
    apptest::AppEnv env("modalbg");
    cwModalBg bg;
    auto label = std::make_shared<cwLabel>();
    bg.LoadToolWidget(label, 10.4, 20.6, 100.5, 49.4);
    // Whole units with an offset of 5 to the right: 10.4 gives 15.
    EXPECT_DOUBLE_EQ(label->Widget().Left(), 15);
    // The offset down is 7, and 20.6 must round to nearest to give 28; cutting the fraction off
    // would give 27.
    EXPECT_DOUBLE_EQ(label->Widget().Top(), 28);
    EXPECT_DOUBLE_EQ(label->Widget().Width(), 100); // half to even
    EXPECT_DOUBLE_EQ(label->Widget().Height(), 49);
    EXPECT_TRUE(bg.Widgets().Exists("ToolWidget"));
}
