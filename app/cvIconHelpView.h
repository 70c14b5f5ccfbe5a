#pragma once
// The help view: buttons that open the documentation PDF and the product's web pages.
#include <memory>
#include <vector>

#include "app/AppView.h"
#include "platform/core/Event.h"

namespace pv {

class cwButton;

class cvIconHelpView : public cvPlaceholderView {
public:
    cvIconHelpView(cDesign& design, AppContext& app) : cvPlaceholderView(HelpView, app) {}
    void WidgetInit(LayoutPanel& PanelDef) override;
    void HandleResize(double NewWidth, double NewHeight) override;

    std::shared_ptr<cwButton> btnPDFDoc, btnHomepage, btnTutorials, btnForum;

    void btnPDFDoc_Click();
    void btnHomepage_Click();
    void btnTutorials_Click();
    void btnForum_Click();

private:
    std::vector<ScopedConnection> conns_;
};

} // namespace pv
