#pragma once
// A group frame that passes its children's bubbling events (wheel, focus, keys) on to its owner, for
// owners that are no widget themselves.
#include <memory>
#include <string>

#include "platform/core/Event.h"
#include "platform/widgets/cwFrame.h"

namespace pv {

class cwEventFrame : public cwFrame {
public:
    Event<const std::shared_ptr<DispatchObject>&, const std::string&, EventParams&> BubblingEvent;

    void W_BubblingEvent(const std::shared_ptr<DispatchObject>& Sender, const std::string& EventName,
                         EventParams& P) override {
        BubblingEvent.Raise(Sender, EventName, P);
    }
};

} // namespace pv
