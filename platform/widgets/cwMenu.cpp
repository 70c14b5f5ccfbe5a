/*
 * Shows a menu as a chain of popup windows, one per open level, and reports the chosen entry as a
 * path of keys. ShowPopup or ShowPopupAt sets root_ and opens level 0; the panel in each window
 * turns pointer input into EntryHover and EntryActivate, and LevelKey handles the keys. These open
 * or close deeper levels in levels_, whose last element is the deepest one. A choice, Escape at
 * level 0, ClosePopup or the loss of activation ends in Finish, which closes the windows before it
 * raises the events.
 */
#include "platform/widgets/cwMenu.h"

#include <algorithm>
#include <cmath>

#include "platform/core/VbError.h"
#include "platform/gfx/CairoEngine.h"
#include "platform/gfx/DrawingContext.h"
#include "platform/gfx/ImageList.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/FormWindow.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/ui/WidgetEngine.h"
#include "platform/widgets/WidgetsInternal.h"

namespace pv {

namespace {

constexpr double kRowH = 22, kSepH = 8, kPad = 2, kTextX = 28, kArrowW = 18;

// The entries of one menu level, drawn in its popup window.
class MenuPanel : public WidgetOwner {
  public:
    // Entry, separator, entry gives tops 2, 24 and 32 and a height of 56. SubItem counts from 1,
    // whereas tops_, hover_ and the row indexes of the panel count from 0.
    MenuPanel(cwMenu* menu, int level, std::shared_ptr<MenuItem> item)
        : menu_(menu), level_(level), item_(std::move(item)) {
        double y = kPad;
        for (int i = 1; i <= item_->SubItemCount(); ++i) {
            tops_.push_back(y);
            y += item_->SubItem(i)->IsSeparator() ? kSepH : kRowH;
        }
        height_ = y + kPad;
    }
    std::string TypeName() const override { return "cwMenuPanel"; }
    double ContentHeight() const { return height_; }
    // A widest caption of 100 gives 100 + 28 + 18 + 8 = 154; one of 60 would give 114 and is
    // raised to 120.
    double ContentWidth() {
        DrawingContext& m = W->MeasureContext();
        m.Save();
        W->ApplyFontTo(m);
        double w = 0;
        for (int i = 1; i <= item_->SubItemCount(); ++i)
            w = std::max(w, m.TextWidth(widgets_detail::DisplayText(item_->SubItem(i)->Caption())));
        m.Restore();
        return std::max(120.0, std::ceil(w) + kTextX + kArrowW + 8);
    }
    double RowTop(int index) const {
        return index >= 0 && index < int(tops_.size()) ? tops_[size_t(index)] : 0;
    }
    // Separators are hits too, so Choosable has to be asked as well before an entry is used; -1
    // stands for the padding and anything outside the rows.
    int EntryAt(double y) const {
        for (size_t i = 0; i < tops_.size(); ++i) {
            double h = item_->SubItem(int(i) + 1)->IsSeparator() ? kSepH : kRowH;
            if (y >= tops_[i] && y < tops_[i] + h) return int(i);
        }
        return -1;
    }
    bool Choosable(int index) const {
        if (index < 0 || index >= item_->SubItemCount()) return false;
        auto e = item_->SubItem(index + 1);
        return !e->IsSeparator() && e->Enabled();
    }
    int Hover() const { return hover_; }
    void Hover(int index) {
        if (index == hover_) return;
        hover_ = index;
        W->Refresh();
    }
    const std::shared_ptr<MenuItem>& Item() const { return item_; }

    void W_MouseMove(int, int, double, double Y) override {
        // Opening or closing levels can drop this panel from the menu while the call still runs;
        // keep holds it until the end.
        auto keep = shared_from_this();
        int i = EntryAt(Y);
        // Over a separator or a disabled entry the last highlight and any open sub menu stay as
        // they are.
        if (i >= 0 && Choosable(i)) menu_->EntryHover(level_, i);
    }
    void W_MouseUp(int Button, int, double X, double Y) override {
        if (Button != 1) return;
        auto keep = shared_from_this();
        if (X < 0 || X >= W->Width()) return;
        int i = EntryAt(Y);
        if (i >= 0) menu_->EntryActivate(level_, i, false);
    }
    void W_Paint(DrawingContext& CC, double, double, double dx, double dy, DispatchObject*) override {
        auto& th = widgets_detail::Theme();
        double a = W->PaintAlpha();
        CC.Rectangle(0, 0, dx, dy);
        CC.SetSourceColour(widgets_detail::Or(W->BackColor(), th.GetThemeColor(0)), 1.0);
        CC.Fill();
        th.DrawTo(CC, *W, 8, 0, 0.5, 0.5, dx - 1, dy - 1);
        auto list = CairoEngine::Instance().ImageList();
        for (int i = 0; i < item_->SubItemCount(); ++i) {
            auto e = item_->SubItem(i + 1);
            double y = tops_[size_t(i)];
            if (e->IsSeparator()) {
                CC.DrawLineSegment(6, y + kSepH / 2, dx - 6, y + kSepH / 2, 1,
                                   widgets_detail::Or(W->BorderColor(), th.GetThemeColor(5)), a * 0.7);
                continue;
            }
            bool enabled = e->Enabled();
            if (i == hover_ && enabled) {
                CC.Rectangle(2, y, dx - 4, kRowH);
                CC.SetSourceColour(W->SelectionColor(), a * 0.55);
                CC.Fill();
            }
            double ea = a * (enabled ? 1.0 : 0.45);
            if (!e->ImageKey().empty() && list) {
                if (auto img = list->Item(e->ImageKey()))
                    CC.DrawSurface(*img, 6, y + (kRowH - 16) / 2, 16, 16, 1, ea);
            } else if (e->Checked()) {
                th.DrawTo(CC, *W, 11, 4, 7.5, y + (kRowH - 12) / 2 + 0.5, 12, 12);
            }
            W->ApplyFontTo(CC, enabled ? -1 : W->InactiveColor());
            CC.DrawTextInBox(kTextX, y, std::max(0.0, dx - kTextX - kArrowW), kRowH,
                             widgets_detail::DisplayText(e->Caption()), true, 0, 0, true, 0, a);
            if (e->SubItemCount() > 0)
                th.DrawTo(CC, *W, 14, 0, dx - kArrowW + 5, y + kRowH / 2 - 4, 6, 8, 0, 2);
        }
    }

  private:
    cwMenu* menu_;
    int level_;
    std::shared_ptr<MenuItem> item_;
    std::vector<double> tops_;
    double height_ = 0;
    int hover_ = -1;
};

} // namespace

// One open window with its panel and connections. levels_ holds pointers to these, so a reference
// to one level stays valid while deeper ones are added or removed.
struct cwMenu::Level {
    std::shared_ptr<MenuItem> item;
    std::shared_ptr<FormWindow> form;
    std::shared_ptr<MenuPanel> panel;
    std::vector<EventConnection> conns;
    double zoom = 1;
};

cwMenu::cwMenu() {
    W->Visible(false);
}

cwMenu::~cwMenu() {
    // Each level's connections are cut only when its turn comes, so finishing_ keeps the remaining
    // ones from calling Finish meanwhile.
    finishing_ = true;
    CloseFrom(0);
}

std::shared_ptr<FormWindow> cwMenu::LevelForm(int level) const {
    return level >= 0 && level < int(levels_.size()) ? levels_[size_t(level)]->form : nullptr;
}

// index counts from 1 here. The result is in pixels within the level's window: the first entry at
// zoom 2 has y (2 + 11) * 2 = 26.
bool cwMenu::EntryCentre(int level, int index, double& x, double& y) const {
    if (level < 0 || level >= int(levels_.size())) return false;
    auto& l = *levels_[size_t(level)];
    if (index < 1 || index > l.item->SubItemCount()) return false;
    x = l.panel->Widget().Width() / 2 * l.zoom;
    y = (l.panel->RowTop(index - 1) + kRowH / 2) * l.zoom;
    return true;
}

std::string cwMenu::PathOf(const std::shared_ptr<MenuItem>& item) const {
    std::vector<std::string> keys;
    // Collected from the entry up to root_ inclusive, then joined in reverse: keys a, b, c from
    // the root down give a>b>c.
    for (auto p = item; p; p = p->Parent()) {
        keys.push_back(p->Key());
        if (p == root_) break;
    }
    std::string path;
    for (auto it = keys.rbegin(); it != keys.rend(); ++it)
        path += (path.empty() ? "" : ">") + *it;
    return path;
}

void cwMenu::ShowPopup(WidgetCore* anchor, const std::shared_ptr<MenuItem>& menu, int alignRight, int) {
    if (!menu) Raise(vberr::ObjectRequired, "Object required");
    if (anchor && anchor->Root()) {
        double sx, sy, x, y, w, h;
        anchor->CalculateScreenOffsets(sx, sy);
        anchor->AbsolutePixelRect(x, y, w, h);
        double z = anchor->ZoomFactor();
        ClosePopup();
        root_ = menu;
        // The anchor's top goes in as flipY, so a menu that lacks room below can open above the
        // anchor instead of over it.
        OpenLevel(menu, sx, sy + h, z > 0 ? z : 1, sy);
        if (levels_.empty()) { // nothing to show: closed at once
            MenuDestroyed.Raise(false);
            return;
        }
        if (alignRight == 1 && !levels_.empty()) {
            auto& f = levels_.back()->form;
            double left = sx + w - f->Width();
            auto mon = WidgetEngine::Instance().Monitors().FromPoint(sx, sy);
            if (!mon || left >= mon->WorkLeft) f->Move(left, f->Top());
        }
        return;
    }
    double mx = 0, my = 0;
    WidgetEngine::Instance().GetCursorPos(mx, my);
    ShowPopupAt(menu, mx, my);
}

void cwMenu::ShowPopupAt(const std::shared_ptr<MenuItem>& menu, double screenX, double screenY) {
    if (!menu) Raise(vberr::ObjectRequired, "Object required");
    ClosePopup();
    root_ = menu;
    OpenLevel(menu, screenX, screenY, 1, screenY);
    if (levels_.empty()) MenuDestroyed.Raise(false);
}

void cwMenu::OpenLevel(const std::shared_ptr<MenuItem>& item, double sx, double sy, double zoom,
                       double flipY) {
    if (item->SubItemCount() == 0) return;
    int index = int(levels_.size());
    auto panel = std::make_shared<MenuPanel>(this, index, item);
    double wu = panel->ContentWidth(), hu = panel->ContentHeight();
    double wp = std::ceil(wu * zoom), hp = std::ceil(hu * zoom);
    if (auto mon = WidgetEngine::Instance().Monitors().FromPoint(sx, sy)) {
        // flipY is the bottom edge for opening upwards: with flipY 970 and height 200 the top
        // becomes 770. If that lies above the work area, the window is pushed up just far enough
        // to fit, though not past the top.
        if (sy + hp > mon->WorkBottom)
            sy = flipY - hp >= mon->WorkTop ? flipY - hp
                                            : std::max<double>(mon->WorkTop, mon->WorkBottom - hp);
        if (sx + wp > mon->WorkRight) {
            // A sub menu goes to the left side of its parent; a first level is only shifted left
            // until it fits.
            if (index > 0) sx = levels_.back()->form->Left() - wp;
            sx = std::max<double>(mon->WorkLeft, std::min(sx, mon->WorkRight - wp));
        }
    }
    auto f = FormFactory::CreateForm(0, "", true, int(wp), int(hp), false);
    f->Root()->ZoomFactor(zoom);
    f->Move(sx, sy, wp, hp);
    f->Widgets().Add(panel, "MenuPanel", 0, 0, wu, hu);
    auto l = std::make_unique<Level>();
    l->item = item;
    l->form = f;
    l->panel = panel;
    l->zoom = zoom;
    l->conns.push_back(f->KeyDown.Connect([this, index](int& kc, int&) { LevelKey(index, kc); }));
    l->conns.push_back(f->Deactivated.Connect([this] { LevelDeactivated(); }));
    // Listed before Show: when the new window takes the activation from its parent,
    // LevelDeactivated has to find it here, or the whole menu would close.
    levels_.push_back(std::move(l));
    f->Show(0);
    widgets_detail::ReassertPosition(*f, sx, sy, wp, hp);
}

void cwMenu::CloseFrom(size_t level) {
    while (levels_.size() > level) {
        // Taken out of the list and disconnected before Unload, so code run by unloading sees only
        // the levels still open.
        auto l = std::move(levels_.back());
        levels_.pop_back();
        for (auto& c : l->conns)
            c.Disconnect();
        l->form->Unload();
    }
}

void cwMenu::ClosePopup() {
    if (levels_.empty()) return;
    Finish(false, "");
}

void cwMenu::Finish(bool byKey, const std::string& path) {
    auto self = weak_from_this().lock(); // handlers may drop this menu
    finishing_ = true;
    CloseFrom(0);
    // Cleared before the events, so that a menu opened by a handler reacts to deactivation again.
    // Click comes after MenuDestroyed and only with a path.
    finishing_ = false;
    MenuDestroyed.Raise(byKey);
    if (!path.empty()) Click.Raise(path);
}

void cwMenu::LevelDeactivated() {
    if (finishing_ || levels_.empty()) return;
    for (auto& l : levels_)
        if (l->form->IsActive()) return;
    Finish(false, "");
}

void cwMenu::EntryHover(int level, int index) {
    if (level >= int(levels_.size())) return;
    auto& l = *levels_[size_t(level)];
    l.panel->Hover(index);
    auto e = l.item->SubItem(index + 1);
    // The sub menu of this entry is already open; it and the levels below it stay, instead of
    // being rebuilt at each pointer move.
    if (level + 1 < int(levels_.size()) && levels_[size_t(level) + 1]->item == e) return;
    CloseFrom(size_t(level) + 1);
    if (e->SubItemCount() > 0 && e->Enabled()) {
        double ox, oy;
        l.form->ClientScreenOrigin(ox, oy);
        // With kPad taken off, the first row of the sub menu lines up with this entry: row top 32
        // at zoom 1 gives offset 30, plus padding 2. flipY is the entry's bottom edge, and the
        // windows overlap by 2 pixels.
        OpenLevel(e, l.form->Left() + l.form->Width() - 2, oy + (l.panel->RowTop(index) - kPad) * l.zoom,
                  l.zoom, oy + (l.panel->RowTop(index) + kRowH) * l.zoom);
    }
}

void cwMenu::EntryActivate(int level, int index, bool byKey) {
    if (level >= int(levels_.size())) return;
    auto& l = *levels_[size_t(level)];
    if (!l.panel->Choosable(index)) return;
    auto e = l.item->SubItem(index + 1);
    if (e->SubItemCount() > 0) {
        EntryHover(level, index);
        // The size is tested because the sub menu may not have opened. By key, its first choosable
        // entry is highlighted, ready for the next key.
        if (byKey && level + 1 < int(levels_.size())) {
            auto& n = *levels_[size_t(level) + 1];
            for (int i = 0; i < n.item->SubItemCount(); ++i)
                if (n.panel->Choosable(i)) {
                    n.panel->Hover(i);
                    break;
                }
        }
        return;
    }
    Finish(byKey, PathOf(e));
}

void cwMenu::LevelKey(int level, int& KeyCode) {
    int kc = KeyCode;
    // The range test relies on the four arrow codes being consecutive, Left first and Down last.
    // Other keys pass through unchanged.
    if (kc != vk::Return && kc != vk::Escape && (kc < vk::Left || kc > vk::Down)) return;
    KeyCode = 0;
    auto keep = weak_from_this().lock();
    // Keys reach the deepest level's window; act on the deepest level.
    level = int(levels_.size()) - 1;
    if (level < 0) return;
    auto& l = *levels_[size_t(level)];
    int n = l.item->SubItemCount(), h = l.panel->Hover();
    switch (kc) {
    case vk::Up:
    case vk::Down: {
        int step = kc == vk::Down ? 1 : -1;
        for (int k = 1; k <= n; ++k) {
            // Steps round the list past entries that cannot be chosen. With n 4 and no highlight,
            // Down gives (-1 + 1 + 8) % 4 = 0 and Up gives (4 - 1 + 8) % 4 = 3; adding n * 2 keeps
            // the sum from going negative.
            int i = ((h < 0 ? (step > 0 ? -1 : n) : h) + step * k % n + n * 2) % n;
            if (l.panel->Choosable(i)) {
                l.panel->Hover(i);
                break;
            }
        }
        break;
    }
    case vk::Right:
    case vk::Return:
        if (h >= 0) EntryActivate(level, h, true);
        break;
    case vk::Left:
        if (level > 0) CloseFrom(size_t(level));
        break;
    case vk::Escape:
        // Escape steps back one level at a time; at level 0 it ends the menu without a Click.
        if (level > 0)
            CloseFrom(size_t(level));
        else
            Finish(true, "");
        break;
    default:
        break;
    }
}

} // namespace pv
