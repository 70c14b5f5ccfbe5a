#pragma once
// Pieces the colour widgets share: the back-colour fill of their paint, image buttons whose face the
// shell paints, and the two-tab strips of the colour dialogs.
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Event.h"

namespace pv {

class ColourHost;
class cwButton;
class cwTabItem;
class DispatchObject;
class DrawingContext;
class WidgetCore;

// A name typed for a theme or a preset counts only when it holds more than blanks.
bool NameGiven(const std::string& typed);

// Fills the whole widget with its back colour at its alpha; nothing when the back colour is -1.
void PaintBackColour(DrawingContext& cc, WidgetCore& w, double dx, double dy);
// Lets the shell paint the button's up state (its image, dimmed when disabled).
void DrawUpStateThroughHost(const std::shared_ptr<ColourHost>& host, cwButton& button,
                            std::vector<ScopedConnection>& conns);
// A ready-made button showing an image centred at imageSize, painted by the shell.
std::shared_ptr<cwButton> NewImageButton(const std::shared_ptr<ColourHost>& host, const std::string& imageKey,
                                         int imageSize, std::vector<ScopedConnection>& conns);
// An image button of a tool strip: the image at imageSize, the tool tip of a text key shown after
// 1000 ms for 2000 ms.
std::shared_ptr<cwButton> NewToolButton(const std::shared_ptr<ColourHost>& host, const std::string& imageKey,
                                        const std::string& tipKey, int imageSize, std::vector<ScopedConnection>& conns);

// Marks tab as the chosen tab of its strip and the one chosen before (current) as no longer chosen.
void ChooseTab(cwTabItem*& current, cwTabItem& tab);
// The tab item a bubbling "W_Click" comes from when it is one of tabs; nullptr for any other event.
cwTabItem* ClickedTab(const std::shared_ptr<DispatchObject>& sender, const std::string& eventName,
                      std::initializer_list<const cwTabItem*> tabs);

} // namespace pv
