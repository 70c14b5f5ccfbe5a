#pragma once
// Stand-ins for the colour-filter panel and the element tree's model while their own classes are not
// in the program: each keeps the name, the construction and the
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
