#pragma once
// A row of an effect editor's transparency list (rows of 5 % from 100 down) chosen in its open list, as
// the user does.
#include <gtest/gtest.h>

#include <algorithm>

#include "effects/cwEffectEditor.h"
#include "platform/ui/Headless.h"
#include "widgets/cwDropDownList.h"
#include "widgets/cwVListNew.h"

namespace pvtest {

inline void ChooseTransparency(pv::cwEffectEditor& editor, int percent) {
    auto& dd = editor.DropDnOpacity();
    const int row = (100 - percent) / 5;
    dd.OpenPopup();
    auto popup = dd.Popup();
    ASSERT_TRUE(popup) << "the list did not open";
    auto& list = *dd.VList();
    list.ScrollIndex(std::max(0, row - 2));
    double x, y, w, h;
    list.Widget().AbsolutePixelRect(x, y, w, h);
    const double z = list.Widget().ZoomFactor();
    pv::headless::Click(*popup, x + 20, y + ((row - list.ScrollIndex()) * list.RowHeight() + 8) * z);
}

} // namespace pvtest
