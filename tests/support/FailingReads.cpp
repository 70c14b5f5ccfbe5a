// The process's sync calls, so that FailingReads can refuse those of its file: the engine's file layer
// calls fsync itself (fdatasync where it is built to), not through its table of system calls.
#include "tests/support/FailingReads.h"

#include <dlfcn.h>

extern "C" int fsync(int fd) {
    static const auto next = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fsync"));
    return pv::test::FailingReads::Sync(fd, next);
}

extern "C" int fdatasync(int fd) {
    static const auto next = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fdatasync"));
    return pv::test::FailingReads::Sync(fd, next);
}
