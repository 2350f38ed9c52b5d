// Preloaded into a run of the tool: an output file system that has no
// nameless files, or one that makes them but cannot give them a name.
// RESUNPACK_TEST_REFUSE says which: "create" fails every open with O_TMPFILE
// as unsupported, "name" fails every link with EPERM. Each refusal appends a
// byte to the file RESUNPACK_TEST_REFUSED, so a test can tell that the run met
// it. "taken" refuses O_TMPFILE too, and the first temporary name the run
// tries to create is found taken: an earlier run's leftover (holding
// "leftover") stands there, and the run is interrupted (SIGINT) while it
// finds that out. "interrupted" refuses O_TMPFILE too, and the run is
// interrupted (SIGINT) just as it creates its first file under a temporary
// name, so that the interruption meets a file being written. Every other
// call goes to the system as it is.
#include <fcntl.h>
#include <signal.h>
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
    if ((flags & O_TMPFILE) == O_TMPFILE && (refuses("create") || refuses("taken") || refuses("interrupted"))) {
        return refused(EOPNOTSUPP);
    }
    static bool planted = false;
    const char* name = std::strrchr(path, '/') != nullptr ? std::strrchr(path, '/') + 1 : path;
    if (!planted && refuses("taken") && (flags & O_CREAT) != 0 && (flags & O_EXCL) != 0 &&
        std::strncmp(name, ".resunpack-partial-", 19) == 0) {
        planted = true;
        const long leftover = ::syscall(SYS_openat, folder, path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (leftover >= 0) {
            (void)::syscall(SYS_write, leftover, "leftover", 8);
            (void)::syscall(SYS_close, leftover);
        }
        const long fd = ::syscall(SYS_openat, folder, path, flags, mode);
        // The interruption comes while the run learns that the name is taken;
        // the pause gives it time to act before the run goes on.
        (void)::kill(::getpid(), SIGINT);
        (void)::usleep(300000);
        if (fd < 0) {
            errno = EEXIST;
            return -1;
        }
        return static_cast<int>(fd);
    }
    if (!planted && refuses("interrupted") && (flags & O_CREAT) != 0 && (flags & O_EXCL) != 0 &&
        std::strncmp(name, ".resunpack-partial-", 19) == 0) {
        planted = true;
        const long fd = ::syscall(SYS_openat, folder, path, flags, mode);
        // The interruption comes while the file is being made; the pause
        // gives it time to act once the file stands under its name.
        (void)::kill(::getpid(), SIGINT);
        (void)::usleep(300000);
        return static_cast<int>(fd);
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
