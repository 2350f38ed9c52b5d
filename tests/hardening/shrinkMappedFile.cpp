// Preloaded into a run of the tool: a package that another program cuts
// short the moment the run has mapped it. When a read-only mapping of the
// file named by RESUNPACK_TEST_SHRINK (an absolute path) is made, the file is
// cut to nothing, so the run's first read of it faults.
#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

extern "C" void* mmap(void* address, size_t length, int protection, int flags, int fd, off_t offset) {
    using Map = void* (*)(void*, size_t, int, int, int, off_t);
    static const auto real = reinterpret_cast<Map>(::dlsym(RTLD_NEXT, "mmap"));
    void* const mapped = real(address, length, protection, flags, fd, offset);
    const char* shrunk = std::getenv("RESUNPACK_TEST_SHRINK");
    if (mapped == MAP_FAILED || fd < 0 || shrunk == nullptr || (protection & PROT_WRITE) != 0) {
        return mapped;
    }
    char target[4096] = {};
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t linkLength = ::readlink(link.c_str(), target, sizeof target - 1);
    if (linkLength > 0 && std::strcmp(target, shrunk) == 0) {
        (void)::truncate(shrunk, 0);
    }
    return mapped;
}
