#pragma once
// The shell's side of the colour-filter tools: the colour tools' services, the settings and the shape
// library. The design view gives what only it knows: its canvas redraw and its layer list's row.
#include <cstdint>
#include <functional>
#include <memory>

namespace pv {

class FilterHost;

std::shared_ptr<FilterHost> ShellFilterHost(std::function<void()> refreshCanvas,
                                            std::function<int32_t()> layerListIndex);

} // namespace pv
