// SPDX-License-Identifier: EUPL-1.2
// Preloaded into the test programs of a cross-build that run under qemu's user-mode emulator.
//
// Qt starts a child process (QProcess) through forkfd, which asks the kernel for a process file
// descriptor with clone(CLONE_PIDFD) once a probe, waitid(P_PIDFD) on a closed descriptor, has
// answered EBADF. qemu-user 7.2 passes that probe through to the kernel, which supports it, but
// refuses CLONE_PIDFD itself with EINVAL, so every QProcess fails to start ("fork failure").
// Here the probe answers EINVAL, as a kernel without process descriptors does, and forkfd falls
// back to its plain fork and SIGCHLD path, which qemu emulates. Nothing else changes.
#include <dlfcn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>

namespace {

constexpr long kPidfdIdType = 3;  // P_PIDFD of <linux/wait.h>

// The variable that loaded this library goes, so that the programs the test starts, most of
// them the machine's own x86-64 tools, do not try to load an ARM64 library.
__attribute__((constructor)) void ForgetThePreload() {
    unsetenv("LD_PRELOAD");
}

}  // namespace

extern "C" long syscall(long number, ...) noexcept {
    va_list list;
    va_start(list, number);
    long a[6];
    for (long &argument : a) {
        argument = va_arg(list, long);
    }
    va_end(list);
    if (number == SYS_waitid && a[0] == kPidfdIdType) {
        errno = EINVAL;
        return -1;
    }
    using Syscall = long (*)(long, ...);
    static const auto real = reinterpret_cast<Syscall>(dlsym(RTLD_NEXT, "syscall"));
    return real(number, a[0], a[1], a[2], a[3], a[4], a[5]);
}
