// The sealed start-up script as the program reads it: Base64 text decrypted with the script key into
// UTF-16 source, which the sandboxed script host loads (running its top-level statements). The cipher
// keeps positions, so mutations of a sealed seed reach the script host as mutations of its source.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "components/sealbox/SealValues.h"
#include "platform/core/VbError.h"
#include "platform/script/ScriptHost.h"

// The key the seeds in fuzz/corpus/sealed_script were sealed with (a fuzzing key, not the build's).
constexpr const char* kFuzzScriptKey = "fz7Kq2w";

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (64 << 10)) return 0;
    std::string source;
    try {
        source = sealbox::DecryptValue(std::string_view(reinterpret_cast<const char*>(data), size), kFuzzScriptKey);
    } catch (const pv::VbError&) {
        return 0;
    }
    pv::ScriptHost::Limits limits;
    limits.memoryBytes = 16 << 20;
    limits.instructions = 2'000'000;
    pv::ScriptHost host("VBScript", limits);
    host.LoadScriptText(source);
    host.ExecuteLine("AppPath = \"/opt/Pellavine\"");
    for (const char* procedure : {"Init", "Language"}) host.CallProcedure(procedure);
    return 0;
}
