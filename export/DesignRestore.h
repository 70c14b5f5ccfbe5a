#pragma once
// The export puts each item's icons into the design's base-icon and overlay layers and rebuilds the
// layers that follow them. A DesignRestore taken before that puts the design back as it found it when
// it goes: every layer that was changed takes back its state, and the selection indexes and the
// changed flag return. The history is not touched by the export at all.
#include <cstdint>
#include <memory>
#include <vector>

namespace pv {

class cDesign;
class cSVGItem;

class DesignRestore {
public:
    explicit DesignRestore(cDesign& design);
    ~DesignRestore();
    DesignRestore(const DesignRestore&) = delete;
    DesignRestore& operator=(const DesignRestore&) = delete;

private:
    struct Kept {
        std::shared_ptr<cSVGItem> layer, saved;
        uint64_t revision;
        int32_t clipIOverlayID;
        bool navLeft, navRight;
    };
    cDesign& design_;
    std::vector<Kept> layers_;
    int32_t baseIconIndex_, overlayIndex_;
    bool designChanged_;
};

} // namespace pv
