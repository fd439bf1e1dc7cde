#include "platform/os/threads.h"

#include <pthread.h>

#include <vector>

namespace os {

namespace {

// Enough for the work's frames and a system call, far below the default of 8 MiB.
constexpr std::size_t stack_bytes = std::size_t{128} * 1024;

extern "C" void* run_work(void* work) {
    (*static_cast<const std::function<void()>*>(work))();
    return nullptr;
}

}  // namespace

void run_together(std::size_t threads, const std::function<void()>& work) {
    std::vector<pthread_t> started;
    pthread_attr_t attributes;
    const bool small = ::pthread_attr_init(&attributes) == 0;
    if (small) ::pthread_attr_setstacksize(&attributes, stack_bytes);
    try {
        started.reserve(threads);
        for (std::size_t t = 1; t < threads; ++t) {
            pthread_t id{};
            if (::pthread_create(&id, small ? &attributes : nullptr, run_work,
                                 const_cast<std::function<void()>*>(&work)) != 0)
                break;
            started.push_back(id);
        }
    } catch (...) {
        // No memory for the list: the threads started so far do the work with this one.
    }
    work();
    for (const pthread_t id : started) ::pthread_join(id, nullptr);
    if (small) ::pthread_attr_destroy(&attributes);
}

}  // namespace os
