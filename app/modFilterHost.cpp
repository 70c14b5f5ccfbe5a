/*
 * Gives the colour-filter tools one host built from three sources: the shell's colour host, the
 * program's globals and two callbacks of the design view. Colour services pass unchanged to the
 * colour host made in the constructor, settings and shapes are fetched at each call, and the
 * canvas redraw and the layer row come from the callbacks, either of which may be empty.
 */
#include "app/modFilterHost.h"

#include "app/modColourHost.h"
#include "app/modGlobals.h"
#include "filters/FilterHost.h"
#include "model/ModelHost.h"
#include "model/cSVGItem.h"
#include "platform/core/VbError.h"

namespace pv {

namespace {

class ShellHost : public FilterHost {
  public:
    ShellHost(std::function<void()> refreshCanvas, std::function<int32_t()> layerListIndex)
        : colour_(ShellColourHost()), refreshCanvas_(std::move(refreshCanvas)),
          layerListIndex_(std::move(layerListIndex)) {}

    // --- the colour tools' services ---
    std::shared_ptr<SqliteConnection> MainConnection() override { return colour_->MainConnection(); }
    int ShowMsgBox(const std::string& title, const std::string& message, int style,
                   const std::string& rememberKey) override {
        return colour_->ShowMsgBox(title, message, style, rememberKey);
    }
    void ButtonDrawUpState(cwButton& button, DrawingContext& cc, double x, double y, double width,
                           double height, bool& cancelBuiltIn) override {
        colour_->ButtonDrawUpState(button, cc, x, y, width, height, cancelBuiltIn);
    }
    void ShowToolDialog(const std::shared_ptr<WidgetOwner>& body, const std::string& caption, double x,
                        double y, double width, double height) override {
        colour_->ShowToolDialog(body, caption, x, y, width, height);
    }
    void MainWindowRect(double& left, double& top, double& width, double& height) override {
        colour_->MainWindowRect(left, top, width, height);
    }
    double UserZoom() override { return colour_->UserZoom(); }
    std::shared_ptr<WidgetOwner> NewThemeEditor(std::function<void()> themesChanged) override {
        return colour_->NewThemeEditor(std::move(themesChanged));
    }

    // --- the design view and the shell ---
    int32_t LayerListIndex() override { return layerListIndex_ ? layerListIndex_() : -1; }
    // The settings go out as a reference, which cannot say that there are none, so a call before
    // they are loaded raises ObjectNotSet. They are looked up at each call, so the host itself may
    // be made earlier.
    cConfig& Config() override {
        auto& config = G().GConfig;
        if (!config) Raise(vberr::ObjectNotSet, "The settings are not loaded");
        return *config;
    }
    // Without a callback nothing is redrawn; calling an empty std::function would throw.
    // LayerListIndex guards its callback the same way and answers -1.
    void RefreshCanvas() override {
        if (refreshCanvas_) refreshCanvas_();
    }
    std::shared_ptr<cSVGItem> ShapeLibraryItem(std::string_view friendlyName) override {
        return Host().ShapeLibraryItem(friendlyName);
    }

  private:
    std::shared_ptr<ColourHost> colour_;
    // Both callbacks are kept until this host is destroyed, so what they capture by reference or
    // raw pointer has to live at least as long.
    std::function<void()> refreshCanvas_;
    std::function<int32_t()> layerListIndex_;
};

} // namespace

std::shared_ptr<FilterHost> ShellFilterHost(std::function<void()> refreshCanvas,
                                            std::function<int32_t()> layerListIndex) {
    return std::make_shared<ShellHost>(std::move(refreshCanvas), std::move(layerListIndex));
}

} // namespace pv
