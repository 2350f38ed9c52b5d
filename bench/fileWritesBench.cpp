// What writing many small files costs the kernel, three ways: under a
// temporary name renamed to the final one without replacing (as the tool
// writes where the file system has no nameless files), nameless (O_TMPFILE)
// and then linked under the final name through its /proc/self/fd path or
// straight from its descriptor (AT_EMPTY_PATH; the tool tries that first on
// Linux), and straight under the final name (a floor: a file cut short by a
// crash would then stand under its final name).
//
//   bench_file_writes FOLDER rename|nameless|flink|direct [COUNT] [BYTES]
//
// Makes FOLDER (which must not exist), writes COUNT files (default 2,100) of
// BYTES bytes each (default 4,068, a 64 x 64 atlas's PNG), and prints the CPU
// time (user + system) and wall time of the writing alone.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

double cpuSeconds() {
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "bench_file_writes: %s: %s\n", what.c_str(), std::strerror(errno));
    std::exit(1);
}

void writeAll(int fd, const std::vector<char>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote <= 0) {
            fail("write");
        }
        done += static_cast<std::size_t>(wrote);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 5) {
        std::fprintf(stderr, "usage: bench_file_writes FOLDER rename|nameless|flink|direct [COUNT] [BYTES]\n");
        return 2;
    }
    const std::string folder = argv[1];
    const std::string_view way = argv[2];
    const long count = argc > 3 ? std::strtol(argv[3], nullptr, 10) : 2100;
    const long size = argc > 4 ? std::strtol(argv[4], nullptr, 10) : 4068;
    if ((way != "rename" && way != "nameless" && way != "flink" && way != "direct") || count <= 0 || size < 0) {
        std::fprintf(stderr, "usage: bench_file_writes FOLDER rename|nameless|flink|direct [COUNT] [BYTES]\n");
        return 2;
    }
    if (::mkdir(folder.c_str(), 0777) != 0) {
        fail("mkdir " + folder);
    }
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        fail("open " + folder);
    }
    const std::vector<char> bytes(static_cast<std::size_t>(size), 7);
    constexpr int createFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;

    const double cpuStart = cpuSeconds();
    const auto wallStart = std::chrono::steady_clock::now();
    for (long i = 0; i < count; ++i) {
        const std::string name = "atlas" + std::to_string(i) + ".png";
        if (way == "rename") {
            const std::string temporary = ".partial-" + std::to_string(i);
            const int fd = ::openat(dir, temporary.c_str(), createFlags, 0666);
            if (fd < 0) {
                fail("openat");
            }
            writeAll(fd, bytes);
            ::close(fd);
            if (::renameat2(dir, temporary.c_str(), dir, name.c_str(), RENAME_NOREPLACE) != 0) {
                fail("renameat2");
            }
        } else if (way == "nameless" || way == "flink") {
            const int fd = ::openat(dir, ".", O_WRONLY | O_TMPFILE | O_CLOEXEC, 0666);
            if (fd < 0) {
                fail("openat O_TMPFILE");
            }
            writeAll(fd, bytes);
            if (way == "flink") {
                if (::linkat(fd, "", dir, name.c_str(), AT_EMPTY_PATH) != 0) {
                    fail("linkat AT_EMPTY_PATH");
                }
            } else {
                const std::string self = "/proc/self/fd/" + std::to_string(fd);
                if (::linkat(AT_FDCWD, self.c_str(), dir, name.c_str(), AT_SYMLINK_FOLLOW) != 0) {
                    fail("linkat");
                }
            }
            ::close(fd);
        } else {
            const int fd = ::openat(dir, name.c_str(), createFlags, 0666);
            if (fd < 0) {
                fail("openat");
            }
            writeAll(fd, bytes);
            ::close(fd);
        }
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    const double cpu = cpuSeconds() - cpuStart;
    ::close(dir);
    std::printf("%s: %ld files of %ld bytes, cpu %.4f s (%.1f us per file), wall %.4f s\n", std::string(way).c_str(),
                count, size, cpu, cpu * 1e6 / static_cast<double>(count), wall);
    return 0;
}
