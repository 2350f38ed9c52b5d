// Preloaded into a run of the tool: an output file system that has no
// nameless files, or one that makes them but cannot give them a name.
// RESUNPACK_TEST_REFUSE says which: "create" fails every open with O_TMPFILE
// as unsupported, "name" fails every link with EPERM. Each refusal appends a
// byte to the file RESUNPACK_TEST_REFUSED, so a test can tell that the run met
// it. Every other call goes to the system as it is.
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

bool refuses(const char* what) {
    const char* setting = std::getenv("RESUNPACK_TEST_REFUSE");
    return setting != nullptr && std::strcmp(setting, what) == 0;
}

int refused(int error) {
    if (const char* mark = std::getenv("RESUNPACK_TEST_REFUSED"); mark != nullptr) {
        const long fd = ::syscall(SYS_openat, AT_FDCWD, mark, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd >= 0) {
            (void)::syscall(SYS_write, fd, "x", 1);
            (void)::syscall(SYS_close, fd);
        }
    }
    errno = error;
    return -1;
}

int openAt(int folder, const char* path, int flags, va_list rest) {
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        mode = static_cast<mode_t>(va_arg(rest, int));
    }
    if ((flags & O_TMPFILE) == O_TMPFILE && refuses("create")) {
        return refused(EOPNOTSUPP);
    }
    return static_cast<int>(::syscall(SYS_openat, folder, path, flags, mode));
}

} // namespace

extern "C" int openat(int folder, const char* path, int flags, ...) {
    va_list rest;
    va_start(rest, flags);
    const int fd = openAt(folder, path, flags, rest);
    va_end(rest);
    return fd;
}

extern "C" int openat64(int folder, const char* path, int flags, ...) {
    va_list rest;
    va_start(rest, flags);
    const int fd = openAt(folder, path, flags, rest);
    va_end(rest);
    return fd;
}

extern "C" int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
    if (refuses("name")) {
        return refused(EPERM);
    }
    return static_cast<int>(::syscall(SYS_linkat, fromFolder, from, toFolder, to, flags));
}
