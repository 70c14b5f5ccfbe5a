// Template files from outside: whatever the bytes, the reader answers a template or a refusal that names
// its cause, and a template it accepts meets every check and is written and read back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "data/TemplateFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20) return 0;
    pv::templatevalues::Refusal refusal;
    const auto t = pv::TemplateFile::FromBytes(pv::Bytes(data, data + size), &refusal);
    if (!t) {
        if (!refusal || pv::templatevalues::Text(refusal).empty()) std::abort();
        return 0;
    }
    if (t->Check()) std::abort();
    const auto back = pv::TemplateFile::FromBytes(t->ToBytes());
    if (!back || back->Image != t->Image || back->Description != t->Description ||
        back->Opacity != t->Opacity || back->UseOpacity != t->UseOpacity || back->Contents != t->Contents)
        std::abort();
    return 0;
}
