// XML text into XmlTree: elements, attributes, editing and writing back.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/core/VbError.h"
#include "platform/gfx/XmlTree.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536)
        return 0;
    try {
        auto t = pv::XmlTree::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
        auto& all = t->AllElements();
        for (auto& e : all) {
            if (const auto* a = e.Attributes().Item("style"))
                (void)a->Value().size();
            (void)e.Text();
        }
        // Remove every other element from the back, as clip-path removal does.
        for (size_t i = all.size(); i-- > 1;)
            if (i % 2 == 0)
                all[i].Remove();
        (void)t->Serialize();
    } catch (const pv::VbError&) {
    }
    return 0;
}
