#pragma once
// A popup menu over a MenuItem tree: each level is a borderless popup window; an entry with sub items
// opens the next level. Choosing an entry closes the menu and raises Click with the keys from the shown
// root to the entry joined by ">".
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Event.h"
#include "platform/ui/WidgetCore.h"

namespace pv {

class FormWindow;
class MenuItem;

class cwMenu : public WidgetOwner {
  public:
    cwMenu();
    ~cwMenu() override;
    std::string TypeName() const override { return "cwMenu"; }

    // The root shown (the last one passed to ShowPopup).
    std::shared_ptr<MenuItem> MenuData() const { return root_; }
    void MenuData(std::shared_ptr<MenuItem> root) { root_ = std::move(root); }
    // A menu without entries shows nothing and raises MenuDestroyed at once.
    // Opens the sub items of `menu` under the anchor widget (its left edge), or at the pointer when there is
    // no anchor. alignRight 1 keeps the menu's right edge at the anchor's right edge instead.
    void ShowPopup(WidgetCore* anchor, const std::shared_ptr<MenuItem>& menu, int alignRight = 0,
                   int flags = 0);
    // Opens it with its top-left at a point in screen pixels.
    void ShowPopupAt(const std::shared_ptr<MenuItem>& menu, double screenX, double screenY);
    // Closes every level; raises MenuDestroyed when the menu was open.
    void ClosePopup();
    bool IsOpen() const { return !levels_.empty(); }
    // Open levels (0 the first); nullptr beyond.
    int LevelCount() const { return int(levels_.size()); }
    std::shared_ptr<FormWindow> LevelForm(int level) const;
    // Row of an entry (1-based sub item index) in the level's window, in its client pixels (centre).
    bool EntryCentre(int level, int index, double& x, double& y) const;

    Event<const std::string&> Click; // CurMenuItemPath
    Event<bool> MenuDestroyed;       // DestroyedByKeyPress

    // Internal: from the level windows.
    void EntryHover(int level, int index);
    void EntryActivate(int level, int index, bool byKey);
    void LevelKey(int level, int& KeyCode);

  private:
    struct Level;
    void OpenLevel(const std::shared_ptr<MenuItem>& item, double sx, double sy, double zoom, double flipY);
    void CloseFrom(size_t level);
    void Finish(bool byKey, const std::string& path);
    void LevelDeactivated();
    std::string PathOf(const std::shared_ptr<MenuItem>& item) const;
    std::shared_ptr<MenuItem> root_;
    std::vector<std::unique_ptr<Level>> levels_;
    bool finishing_ = false;
};

} // namespace pv
