// Runs a program with openat2 refused, as a sandbox's seccomp filter refuses it, so that a test
// program runs a second time with the walk resolving every path beneath a drive's root:
//
//     without_openat2 PROGRAM [ARGUMENT...]
//
// The filter stays with the program and with everything it starts; TARNWICK_OPENAT2_REFUSED
// tells the tests that it is there. Exits 77 (skipped) where a seccomp filter is refused.
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

int main(int argc, char *argv[])
{
    if (argc < 2) {
        std::fputs("usage: without_openat2 PROGRAM [ARGUMENT...]\n", stderr);
        return 2;
    }
    struct sock_filter refuseOpenat2[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat2, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EPERM & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    struct sock_fprog filter = {std::size(refuseOpenat2), refuseOpenat2};
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0
        || ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0) {
        std::perror("SKIP: without_openat2: a seccomp filter is refused here");
        return 77;
    }
    ::setenv("TARNWICK_OPENAT2_REFUSED", "1", 1);
    ::execvp(argv[1], argv + 1);
    std::perror("without_openat2: cannot run the program");
    return 127;
}
