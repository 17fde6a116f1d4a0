// noflock: runs a program with every flock failing as on a file system
// without a lock service (ENOLCK), through a seccomp filter.  Built for
// this machine, so that under qemu-user, whose own calls the filter then
// sees, it serves a program of another architecture as well.
//
// usage: noflock PROGRAM [ARGUMENT]...
//        noflock --check    exits 0 when the filter works here
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <iterator>

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

int main(int argc, char *argv[])
{
    if (argc < 2)
        return 2;
    // This machine's own call numbers: the filter sees the calls of this
    // process and of what it executes, qemu-user included.
    struct sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_flock, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOLCK),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    struct sock_fprog program = {static_cast<unsigned short>(std::size(filter)), filter};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
        return 126;
    if (std::strcmp(argv[1], "--check") == 0) {
        int fd = open("/", O_RDONLY | O_CLOEXEC);
        return flock(fd, LOCK_SH) != 0 && errno == ENOLCK ? 0 : 1;
    }
    execv(argv[1], argv + 1);
    return 127;
}
