/*
 * Turns the size and position texts of named panels into pixel rectangles and switches a window
 * between views made of such panels. ShowView puts the chosen view's panels into the window and
 * calls Relayout, which hands the window's inner size to ViewDefinition::Resize; a resize of the
 * window takes the same path. Resize has Resolve work out the panels, following references by
 * name, and then writes the results to their widgets. The override setters of LayoutPanel run
 * Resize again with the stored rectangle. Panels are to be added before their view is first shown,
 * because ShowView places them in the window on that occasion.
 */
#include "platform/ui/FormView.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/core/VbError.h"
#include "platform/core/VbText.h"
#include "platform/ui/ChildWidgets.h"
#include "platform/ui/FormWindow.h"
#include "platform/ui/UiEngine.h"

namespace pv {

// The whole text has to be a finite number: "12px" or "inf" fails and is then looked up as a panel
// name. On failure v may already be overwritten, so callers read it after success alone.
static bool ParseNumber(const std::string& text, double& v) {
    if (text.empty()) return false;
    char* end = nullptr;
    v = std::strtod(text.c_str(), &end);
    return end && *end == 0 && std::isfinite(v);
}

// ---------------------------------------------------------------- LayoutPanel

static void Relayout(const std::shared_ptr<ViewDefinition>& v) {
    // A panel holds its view weakly; once the view is gone an override is merely stored.
    if (v) v->Resize(0, 0, 0, 0, -1); // -1: again with the last rectangle and zoom
}

void LayoutPanel::Y(double v) {
    if (!std::isfinite(v)) Raise(vberr::InvalidCall);
    y_ = v;
    hasY_ = true;
    Relayout(View());
}

// The flag, not the value, marks the override as set, so 0 is a real width. In a view 1000 pixels
// wide, dx(-200) gives width 200 at left 800, whatever the left text says.
void LayoutPanel::dx(double v) {
    if (!std::isfinite(v)) Raise(vberr::InvalidCall);
    dx_ = v;
    hasDx_ = true;
    Relayout(View());
}

// Works as dx does, on the height. A negative value also beats an override set with Y, since the
// top is then derived from the far edge.
void LayoutPanel::dy(double v) {
    if (!std::isfinite(v)) Raise(vberr::InvalidCall);
    dy_ = v;
    hasDy_ = true;
    Relayout(View());
}

// Clears the flags but not the numbers: Y(), dx() and dy() still return what was last set.
void LayoutPanel::ClearOverrides() {
    hasY_ = hasDx_ = hasDy_ = false;
    Relayout(View());
}

// ---------------------------------------------------------------- ViewDefinition

std::shared_ptr<ViewDefinition> ViewDefinition::Create(const std::string& name, const std::string& bg,
                                                       int32_t backColor, int) {
    std::shared_ptr<ViewDefinition> v(new ViewDefinition());
    v->name_ = name;
    v->bgKey_ = bg;
    v->backColor_ = backColor;
    return v;
}

void ViewDefinition::BackgroundImageKey(const std::string& key) {
    bgKey_ = key;
    // A view that is not on show just keeps the key; ShowView copies it to the window later.
    if (formView_ && formView_->current_.get() == this)
        if (auto f = formView_->Form()) f->Root()->BackgroundImageKey(key);
}

std::shared_ptr<LayoutPanel> ViewDefinition::AddPanel(const std::string& name, const std::string& left,
                                                      const std::string& top, const std::string& width,
                                                      const std::string& height) {
    if (name.empty()) Raise(vberr::InvalidCall, "A panel needs a name");
    // Names are unique without regard to case because the texts of other panels refer to them that
    // way.
    if (HasPanel(name)) Raise(vberr::KeyExists, "This key is already associated with an element of this collection");
    auto p = std::make_shared<LayoutPanel>();
    p->name_ = name;
    // A trailing blank would make ParseNumber reject a number, and a text of blanks alone is meant
    // to count as empty.
    p->leftText_ = TrimChars(left, kSpaceAndTab);
    p->topText_ = TrimChars(top, kSpaceAndTab);
    p->widthText_ = TrimChars(width, kSpaceAndTab);
    p->heightText_ = TrimChars(height, kSpaceAndTab);
    // The view owns its panels, so the way back is a weak pointer; a strong one would keep both
    // alive for good.
    p->view_ = std::static_pointer_cast<ViewDefinition>(shared_from_this());
    p->Widget().CanGetFocus(false);
    panels_.push_back(p);
    return p;
}

std::shared_ptr<LayoutPanel> ViewDefinition::Panels(std::string_view name) const {
    for (auto& p : panels_)
        if (EqualsNoCase(p->name_, name)) return p;
    Raise(vberr::Subscript, "No panel named \"" + std::string(name) + "\"");
}

bool ViewDefinition::HasPanel(std::string_view name) const {
    return std::any_of(panels_.begin(), panels_.end(), [&](auto& p) { return EqualsNoCase(p->name_, name); });
}

// The near and far edge of one axis of a panel, relative to the view's origin.
struct AxisTexts {
    const std::string* pos;
    const std::string* size;
};

// Goes depth-first: a text that names another panel has that panel resolved before its edges are
// read, so the order of AddPanel calls does not matter. done_ holds the panels finished in this
// pass, stack the chain still being worked on.
void ViewDefinition::Resolve(LayoutPanel& p, std::vector<LayoutPanel*>& stack) {
    if (std::find(done_.begin(), done_.end(), &p) != done_.end()) return;
    if (std::find(stack.begin(), stack.end(), &p) != stack.end()) return; // a cycle: use what it has
    stack.push_back(&p);
    auto ref = [&](const std::string& text) -> LayoutPanel* {
        for (auto& q : panels_)
            if (EqualsNoCase(q->name_, text)) {
                Resolve(*q, stack);
                return q.get();
            }
        // With an unknown name the position stays 0, and the size runs to the far edge of the
        // view.
        return nullptr;
    };
    for (int axis = 0; axis < 2; ++axis) {
        bool hz = axis == 0;
        const std::string& posText = hz ? p.leftText_ : p.topText_;
        const std::string& sizeText = hz ? p.widthText_ : p.heightText_;
        double extent = hz ? w_ : h_;
        double origin = hz ? x_ : y_;
        double pos = 0, size = 0, n = 0;
        // In a view 1000 pixels wide at zoom 1.5, "100" gives 150, "0.25" gives 250 and "-200"
        // gives 1000 - 300 = 700. "1" is one pixel before zoom, not the full width. Numbers are
        // tried before names, so a panel named "100" cannot be referred to.
        if (posText.empty()) pos = 0;
        else if (ParseNumber(posText, n)) pos = n < 0 ? extent + n * zoom_ : (n > 0 && n < 1) ? n * extent : n * zoom_;
        else if (LayoutPanel* r = ref(posText)) pos = (hz ? r->l_ + r->w_ : r->t_ + r->h_) - origin;
        // Has to come before the size: with an empty height text in a view 600 high, an override
        // of 50 makes the height 550.
        if (!hz && p.hasY_) pos = p.y_; // the views' override of the top
        bool anchoredFar = false;
        if (sizeText.empty()) size = extent - pos;
        else if (ParseNumber(sizeText, n)) {
            // "-200" at zoom 1.5 in a view 1000 wide gives size 300; the position worked out above
            // is then replaced by 700.
            if (n < 0) {
                size = -n * zoom_;
                anchoredFar = true;
            } else size = (n > 0 && n < 1) ? n * extent : n * zoom_;
        } else if (LayoutPanel* r = ref(sizeText)) size = (hz ? r->l_ : r->t_) - origin - pos;
        else size = extent - pos;
        // Overrides of the views: width and height in pixels.
        double ov = hz ? p.dx_ : p.dy_;
        // Taken after the texts so that they win over them, and not multiplied by the zoom. A
        // positive override also drops the far anchor, which brings the position text back into
        // effect.
        if (hz ? p.hasDx_ : p.hasDy_) {
            if (ov < 0) {
                size = -ov;
                anchoredFar = true;
            } else {
                size = ov;
                anchoredFar = false;
            }
        }
        if (anchoredFar) pos = extent - size;
        // A size goes negative when the named panel begins before this one does: position 300 and
        // a near edge at 250 give -50, which becomes 0.
        size = std::max(0.0, size);
        if (hz) {
            p.l_ = origin + pos;
            p.w_ = size;
        } else {
            p.t_ = origin + pos;
            p.h_ = size;
        }
    }
    stack.pop_back();
    done_.push_back(&p);
}

void ViewDefinition::Resize(double x, double y, double width, double height, double zoom) {
    // A zoom of 0 counts as 1. The rectangle is checked in full before the first field changes, so
    // a refused call leaves the last layout's values in place.
    if (zoom >= 0) { // -1: again with the last values
        if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(width) || !std::isfinite(height) ||
            !std::isfinite(zoom))
            Raise(vberr::InvalidCall, "Invalid layout rectangle");
        x_ = x;
        y_ = y;
        w_ = std::max(0.0, width);
        h_ = std::max(0.0, height);
        zoom_ = zoom > 0 ? zoom : 1.0;
    }
    done_.clear();
    std::vector<LayoutPanel*> stack;
    for (auto& p : panels_) {
        // A panel's own earlier result must not feed a reference to it.
        p->l_ = p->t_ = p->w_ = p->h_ = 0;
    }
    for (auto& p : panels_) Resolve(*p, stack);
    done_.clear();
    for (auto& p : panels_) {
        WidgetCore& w = p->Widget();
        // The rectangles are in pixels, but a widget's geometry is in units of its parent's zoom:
        // 700 pixels in a parent at zoom 2 become 350.
        double rz = w.Parent() ? w.Parent()->ZoomFactor() : 1.0;
        w.ZoomFactor(zoom_);
        WidgetAccess::SetGeometry(w, p->l_ / rz, p->t_ / rz, p->w_ / rz, p->h_ / rz);
    }
}

// ---------------------------------------------------------------- FormView

std::shared_ptr<FormView> FormView::Create(std::vector<std::shared_ptr<ViewDefinition>> views,
                                           const std::string& caption, int style, int width, int height) {
    std::shared_ptr<FormView> fv(new FormView());
    fv->views_ = std::move(views);
    std::erase(fv->views_, nullptr);
    fv->form_ = FormFactory::CreateForm(style, caption, true, width, height, false);
    // The views get a plain pointer back, which the destructor clears.
    for (auto& v : fv->views_) v->formView_ = fv.get();
    // Layouts follow the window; the program lays out again in its own resize handler.
    std::weak_ptr<FormView> weak = fv;
    // The window is owned by this object, so a handler holding it strongly would close a cycle and
    // neither would be freed.
    fv->form_->ResizeWithDimensions.Connect([weak](double, double) {
        if (auto f = weak.lock()) f->Relayout();
    });
    return fv;
}

FormView::~FormView() {
    // Views are shared and can outlive this object. One that has since been given to another
    // FormView points there and is left alone.
    for (auto& v : views_)
        if (v->formView_ == this) v->formView_ = nullptr;
}

std::shared_ptr<ViewDefinition> FormView::View(std::string_view name) const {
    // Create does not check for equal names; the first match in the given order wins.
    for (auto& v : views_)
        if (EqualsNoCase(v->Name(), name)) return v;
    Raise(vberr::Subscript, "No view named \"" + std::string(name) + "\"");
}

void FormView::Relayout() {
    // Passes the view's own zoom on, so a zoom given to Resize earlier survives a change of the
    // window's size.
    if (current_ && form_) current_->Resize(0, 0, form_->InnerWidth(), form_->InnerHeight(), current_->Zoom());
}

void FormView::ShowView(std::string_view viewName, std::string_view, int) {
    // Looked up first, so that a missing name raises before the view on show is touched.
    auto v = View(viewName);
    // Handlers run further down may release the last outside reference to this object.
    auto keep = std::static_pointer_cast<FormView>(shared_from_this());
    // Showing the current view again hides nothing and leaves the focus where it is.
    if (current_ && current_ != v) {
        // The view that goes takes its focus along: the next view starts with none, rather than with its
        // first control taking the keys.
        FormRoot& root = *form_->Root();
        auto& focus = ui_detail::FormAccess::Focus(root);
        for (auto& p : current_->panels_)
            for (const WidgetCore* c = focus.lock().get(); c; c = c->Parent())
                if (c == &p->Widget()) {
                    ui_detail::MoveFocus(root, nullptr, false);
                    break;
                }
        for (auto& p : current_->panels_) p->Widget().Visible(false);
    }
    current_ = v;
    auto root = form_->Root();
    root->Widget().BackColor(v->BackColor());
    root->BackgroundImageKey(v->BackgroundImageKey());
    bool first = !v->laidOut_;
    if (first)
        for (auto& p : v->panels_)
            if (!p->Widget().Parent()) form_->Widgets().Add(p, v->Name() + "." + p->Name(), 0, 0, 0, 0, true);
    for (auto& p : v->panels_) p->Widget().Visible(true);
    // Comes after the panels are added, so that the parent's zoom is known, and before the event,
    // so that its handlers find the final sizes.
    Relayout();
    if (first) {
        // Set before the event is raised: a handler that calls ShowView for this view again does
        // not start a second round.
        v->laidOut_ = true;
        auto& e = ui_detail::Engine::Get();
        // Goes over a copy, as a handler may add panels and so move the vector's storage.
        for (auto& p : std::vector(v->panels_)) {
            EventParams P;
            std::shared_ptr<DispatchObject> sender = p;
            e.Guard([&] { form_->BubblingEvent.Raise(sender, "AddInitialWidgetsToPanel", P); });
        }
    }
    form_->Refresh();
}

} // namespace pv
