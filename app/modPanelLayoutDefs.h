#pragma once
// The five view layouts of the main window and each view's tab bar.
#include <memory>

namespace pv {

class KeyedCollection;
class LayoutPanel;

// ViewDefinition objects keyed by view name: selection, design, export, help, settings.
std::shared_ptr<KeyedCollection> CreateTwoPanelLayoutViews();
// Five tabs ("Tab1".."Tab5") from x = 8 into the panel; the tab of viewNumber is selected.
void BuildTabBar(LayoutPanel& panel, int viewNumber);

} // namespace pv
