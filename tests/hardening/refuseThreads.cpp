// Preloaded into a run of the tool: a system that starts only so many
// threads. RESUNPACK_TEST_THREADS=N lets the first N calls of
// pthread_create through (the interruption watcher is the first) and refuses
// every later one with EAGAIN, as a system short of threads does.
#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*body)(void*),
                              void* argument) {
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const auto real = reinterpret_cast<Create>(::dlsym(RTLD_NEXT, "pthread_create"));
    static std::atomic<int> started {0};
    if (const char* allowed = std::getenv("RESUNPACK_TEST_THREADS");
        allowed != nullptr && started.load() >= std::atoi(allowed)) {
        return EAGAIN;
    }
    ++started;
    return real(thread, attributes, body, argument);
}
