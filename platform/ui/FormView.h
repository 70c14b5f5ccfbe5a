#pragma once
// A window that shows one of several named views, each laid out as panels.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/DispatchObject.h"
#include "platform/ui/WidgetCore.h"

namespace pv {

class FormWindow;
class FormView;
class ViewDefinition;

// One panel of a view: a widget whose children the view adds. Geometry in pixels of the window's
// client area; its content is drawn at the zoom of the last layout.
class LayoutPanel : public WidgetOwner {
public:
    std::string TypeName() const override { return "LayoutPanel"; }
    const std::string& Name() const { return name_; }
    void Refresh() { W->Refresh(); }
    std::shared_ptr<ViewDefinition> View() const { return view_.lock(); }

    // Overrides in pixels (already zoomed): top, width and height. A negative width or height puts
    // the panel that far from the far edge with that size.
    double Y() const { return y_; }
    void Y(double v);
    double dx() const { return dx_; }
    void dx(double v);
    double dy() const { return dy_; }
    void dy(double v);
    void ClearOverrides();

    // The rectangle of the last layout, in pixels.
    double Left() const { return l_; }
    double Top() const { return t_; }
    double Width() const { return w_; }
    double Height() const { return h_; }

private:
    friend class ViewDefinition;
    std::string name_, leftText_, topText_, widthText_, heightText_;
    std::weak_ptr<ViewDefinition> view_;
    double y_ = 0, dx_ = 0, dy_ = 0;
    bool hasY_ = false, hasDx_ = false, hasDy_ = false;
    double l_ = 0, t_ = 0, w_ = 0, h_ = 0;
};

class ViewDefinition : public DispatchObject {
public:
    static std::shared_ptr<ViewDefinition> Create(const std::string& name, const std::string& backgroundImageKey = "",
                                                  int32_t backColor = -1, int flag = 0);
    std::string TypeName() const override { return "ViewDefinition"; }
    const std::string& Name() const { return name_; }
    const std::string& BackgroundImageKey() const { return bgKey_; }
    void BackgroundImageKey(const std::string& key);
    int32_t BackColor() const { return backColor_; }
    void BackColor(int32_t c) { backColor_ = c; }

    // Texts per side: a number of pixels at zoom 1 (a fraction below 1: that share of the view), the
    // name of another panel (left/top: its far edge; width/height: up to its near edge), empty (up to
    // the far edge of the view), or a negative number (that size at the far edge of the view).
    std::shared_ptr<LayoutPanel> AddPanel(const std::string& name, const std::string& left, const std::string& top,
                                          const std::string& width, const std::string& height);
    // By name (without regard to case); missing raises 9.
    std::shared_ptr<LayoutPanel> Panels(std::string_view name) const;
    bool HasPanel(std::string_view name) const;
    const std::vector<std::shared_ptr<LayoutPanel>>& PanelList() const { return panels_; }
    // Lays the panels out in the rectangle (pixels) at the zoom.
    void Resize(double x, double y, double width, double height, double zoom = 1.0);
    double Zoom() const { return zoom_; }

private:
    ViewDefinition() = default;
    friend class FormView;
    void Resolve(LayoutPanel& p, std::vector<LayoutPanel*>& stack);
    double Edge(const std::string& text, bool horizontal, bool far, std::vector<LayoutPanel*>& stack,
                bool& isName, LayoutPanel*& ref);
    std::string name_, bgKey_;
    int32_t backColor_ = -1;
    std::vector<std::shared_ptr<LayoutPanel>> panels_;
    double x_ = 0, y_ = 0, w_ = 0, h_ = 0, zoom_ = 1;
    std::vector<LayoutPanel*> done_;
    FormView* formView_ = nullptr;
    bool laidOut_ = false;
};

class FormView : public DispatchObject {
public:
    // A sizable window of the given client size showing the views (in the given order).
    static std::shared_ptr<FormView> Create(std::vector<std::shared_ptr<ViewDefinition>> views,
                                            const std::string& caption, int style = 2, int width = 1024,
                                            int height = 720);
    ~FormView() override;
    std::string TypeName() const override { return "FormView"; }
    std::shared_ptr<FormWindow> Form() const { return form_; }
    std::shared_ptr<ViewDefinition> CurrentView() const { return current_; }
    // Missing names raise 9.
    std::shared_ptr<ViewDefinition> View(std::string_view name) const;
    const std::vector<std::shared_ptr<ViewDefinition>>& Views() const { return views_; }
    // Shows the view; on its first layout the form's BubblingEvent "AddInitialWidgetsToPanel" is raised
    // once per panel with the panel as sender.
    void ShowView(std::string_view viewName, std::string_view panelName = "", int flag = -1);

private:
    FormView() = default;
    friend class ViewDefinition;
    void Relayout();
    std::shared_ptr<FormWindow> form_;
    std::vector<std::shared_ptr<ViewDefinition>> views_;
    std::shared_ptr<ViewDefinition> current_;
};

} // namespace pv
