#pragma once
// The mini preview under the design canvas: the canvas's 128 x 128 preview image at 64, 48, 32, 24,
// 18 and 16 units side by side, each with its size as caption.
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/WidgetCore.h"

namespace pv {

class DrawingSurface;

class cwPreview : public WidgetOwner {
public:
    static constexpr std::array<int, 6> Sizes{64, 48, 32, 24, 18, 16};
    // Left margin and the gap after each tile; the tiles' bottoms lie this far above the lower edge.
    static constexpr double Gap = 25, Baseline = 24, CaptionTop = 4, FontSize = 8;

    // image: the preview image to show (nullptr: none).
    explicit cwPreview(std::function<std::shared_ptr<DrawingSurface>()> image);
    std::string TypeName() const override { return "cwPreview"; }

    void W_Paint(DrawingContext& CC, double xAbs, double yAbs, double dx, double dy, DispatchObject* UserObj) override;

private:
    std::function<std::shared_ptr<DrawingSurface>()> image_;
};

} // namespace pv
