// SPDX-License-Identifier: EUPL-1.2
// hold_lock FILE SECONDS: takes a write lock on the whole of FILE with fcntl, as apt and dpkg take
// theirs, says "held" on standard output, and keeps it for SECONDS seconds.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fputs("usage: hold_lock FILE SECONDS\n", stderr);
        return 2;
    }
    const int file = open(argv[1], O_RDWR | O_CREAT, 0640);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (file < 0 || fcntl(file, F_SETLK, &lock) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    std::puts("held");
    std::fflush(stdout);
    sleep(static_cast<unsigned>(std::atoi(argv[2])));
    return 0;
}
