// Starts the drawing worker of the build (its path and arguments as the program gives them) where the kernel
// takes no filter of system calls: under a filter of its own that refuses every further filter, as a kernel
// built without them or a container that withholds them would.
#include <errno.h>
#include <seccomp.h>
#include <sys/prctl.h>
#include <unistd.h>

int main(int, char** argv) {
    const scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
    if (!filter || prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return 2;
    seccomp_rule_add(filter, SCMP_ACT_ERRNO(EINVAL), SCMP_SYS(seccomp), 0);
    seccomp_rule_add(filter, SCMP_ACT_ERRNO(EINVAL), SCMP_SYS(prctl), 1, SCMP_A0(SCMP_CMP_EQ, PR_SET_SECCOMP));
    if (seccomp_load(filter) != 0) return 2;
    argv[0] = const_cast<char*>(PV_DRAWING_WORKER);
    execv(PV_DRAWING_WORKER, argv);
    return 2;
}
