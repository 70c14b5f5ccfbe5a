#pragma once
// The start-up merge's progress panel: logo, product texts and a progress bar (400 x 310 units).
#include <memory>
#include <string>

#include "platform/ui/WidgetCore.h"

namespace pv {

class cwProgressBar;

class cwWelcome : public WidgetOwner {
public:
    cwWelcome();
    std::string TypeName() const override { return "cwWelcome"; }

    std::shared_ptr<cwProgressBar> PB;
};

} // namespace pv
