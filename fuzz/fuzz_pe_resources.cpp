// A Windows executable's resources read, one icon resource added and the file rebuilt. The test
// executables are the seeds; the first folder takes the corpus that grows:
//   mkdir -p /tmp/pe && build/bin/fuzz_pe_resources -max_total_time=60 /tmp/pe tests/fixtures/export
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "export/PeResourceUpdate.h"
#include "platform/core/VbError.h"
#include "platform/io/FileSystem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1 << 20))
        return 0;
    static const std::string path = "/dev/shm/pv_fuzz_pe_" + std::to_string(getpid()) + ".exe";
    bool written = false;
    try {
        pv::FileSystem::WriteAllBytes(path, {data, size});
        auto update = pv::PeResourceUpdate::Begin(path);
        update->Update(pv::PeResourceUpdate::RT_ICON, 1, 0, pv::Bytes(40, 1));
        update->End(false);
        written = true;
    } catch (const pv::VbError&) {
    }
    // What was written must read back, with the new resource whole.
    if (written) {
        auto update = pv::PeResourceUpdate::Begin(path);
        bool found = false;
        for (const auto* r : update->Resources())
            found |= r->Type == pv::ResourceId(pv::PeResourceUpdate::RT_ICON) && r->Name == pv::ResourceId(1) &&
                     r->Language == 0 && r->Data == pv::Bytes(40, 1);
        if (!found) __builtin_trap();
    }
    return 0;
}
