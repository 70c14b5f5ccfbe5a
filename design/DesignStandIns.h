#pragma once
// Stand-ins for the side-panel and popup editors, the on-canvas clip frame and the element tree's
// model while their own classes are not in the program: each keeps the name, the construction and the
// members the design view uses, shows nothing and changes nothing. Each goes when its class arrives.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/core/Event.h"
#include "platform/ui/WidgetCore.h"

namespace pv {

class cConfig;
class cSVGItem;
class DataSource;

// The canvas the clip frame lies on: the icon area is Border / 2 from its top-left corner.
class ClipFormCanvas {
public:
    virtual ~ClipFormCanvas() = default;
    virtual double Border() const = 0;
};

class cwClipForm : public WidgetOwner {
public:
    cwClipForm(std::function<std::shared_ptr<cSVGItem>()> currentLayer, cConfig& config);
    std::string TypeName() const override { return "cwClipForm"; }
    void Init() {}
    Event<> Changed;
    Event<int, int, double, double> MouseUp; // Button, Shift, X, Y
    Event<int, int> KeyUp;                   // KeyCode, Shift
};

class cwOpacity1 : public WidgetOwner {
public:
    static constexpr int32_t CurrentLayer = 0, AllLayers = 1;
    cwOpacity1();
    std::string TypeName() const override { return "cwOpacity1"; }
    int32_t Opacity() const { return opacity_; }
    void Opacity(int32_t value) { opacity_ = value; }
    int32_t OptionLayer() const { return optionLayer_; }
    void OptionLayer(int32_t value) { optionLayer_ = value; }
    Event<int32_t, int32_t> Changed; // Layer, Opacity
    Event<int32_t> LayerChanged;     // Layer
    Event<> AddHistory;

private:
    int32_t opacity_ = 100, optionLayer_ = CurrentLayer;
};

class cwOpacity : public WidgetOwner {
public:
    cwOpacity();
    std::string TypeName() const override { return "cwOpacity"; }
    void SvgItem(std::shared_ptr<cSVGItem> layer) { layer_ = std::move(layer); }
    Event<> Changed;
    Event<> AddHistory;

private:
    std::shared_ptr<cSVGItem> layer_;
};

class cwFillOptions : public WidgetOwner {
public:
    cwFillOptions();
    std::string TypeName() const override { return "cwFillOptions"; }
    void Init() {}
    bool IsPopup() const { return false; }
    Event<> ValueChanged;
};

class cwColorSettings : public WidgetOwner {
public:
    cwColorSettings();
    std::string TypeName() const override { return "cwColorSettings"; }
    int32_t Layer() const { return 0; }
    void Init() {}
    Event<int32_t, bool, int32_t> ValueChanged; // Layer, AddHistory, ColorFilter
    Event<> ThemesChanged;
};

// The data source of the design-element tree.
class cModel {
public:
    std::shared_ptr<pv::DataSource> DS;
    void InitDataSources() {}
};

} // namespace pv
