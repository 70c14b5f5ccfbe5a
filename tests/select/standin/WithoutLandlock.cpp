// Starts the stand-in drawing worker of the build (its path and arguments as the program gives them) where
// the kernel offers no Landlock: under a filter of its own that answers Landlock's calls as a kernel built
// without it does.
#include <errno.h>
#include <seccomp.h>
#include <sys/prctl.h>
#include <unistd.h>

int main(int, char** argv) {
    const scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
    if (!filter || prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return 2;
    for (int call :
         {SCMP_SYS(landlock_create_ruleset), SCMP_SYS(landlock_add_rule), SCMP_SYS(landlock_restrict_self)})
        seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOSYS), call, 0);
    if (seccomp_load(filter) != 0) return 2;
    argv[0] = const_cast<char*>(PV_STAND_IN_WORKER);
    execv(PV_STAND_IN_WORKER, argv);
    return 2;
}
