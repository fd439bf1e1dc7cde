#include "platform/os/threads.h"

#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace os {

namespace {

// Enough for the work's frames and a system call, far below the default of 8 MiB.
constexpr std::size_t stack_bytes = std::size_t{128} * 1024;

extern "C" void* run_work(void* work) {
    (*static_cast<const std::function<void()>*>(work))();
    return nullptr;
}

// A thread with a small stack, or nothing where none can be had.
std::optional<pthread_t> start_thread(void* (*body)(void*), void* argument) {
    pthread_attr_t attributes;
    const bool small = ::pthread_attr_init(&attributes) == 0;
    if (small) ::pthread_attr_setstacksize(&attributes, stack_bytes);
    pthread_t id{};
    const bool started = ::pthread_create(&id, small ? &attributes : nullptr, body, argument) == 0;
    if (small) ::pthread_attr_destroy(&attributes);
    if (!started) return std::nullopt;
    return id;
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

// --- Workers ---

namespace {
extern "C" void* serve_jobs(void* state);
}  // namespace

struct Workers::State {
    std::size_t threads = 0;
    std::size_t capacity = 1;
    std::size_t batch = 1;
    std::mutex lock;
    std::condition_variable work;  // a job to take, or the end
    std::condition_variable room;  // room in the queue, or every job run
    std::deque<std::unique_ptr<Job>> waiting;
    std::size_t running = 0;
    std::size_t idle = 0;        // threads waiting for work
    std::size_t all_wanted = 0;  // callers waiting for every job
    bool ending = false;
    bool started = false;
    std::vector<pthread_t> ids;

    // A thread goes on taking jobs while any wait; once all are idle, they are woken only when
    // a batch has come, so that one wake-up (a cross-processor interrupt, costly in a virtual
    // machine) serves several jobs.
    bool wake_due() const { return idle > 0 && waiting.size() >= batch; }

    void serve() {
        std::unique_lock<std::mutex> held(lock);
        for (;;) {
            ++idle;
            work.wait(held, [&] { return waiting.size() >= batch || (all_wanted > 0 && !waiting.empty()) || ending; });
            --idle;
            while (!waiting.empty()) {
                std::unique_ptr<Job> job = std::move(waiting.front());
                waiting.pop_front();
                ++running;
                room.notify_all();
                held.unlock();
                job->run();
                job.reset();
                held.lock();
                --running;
            }
            if (running == 0) room.notify_all();
            if (ending) return;
        }
    }

    // At the first job, under the lock.
    void start() {
        started = true;
        try {
            ids.reserve(threads);
        } catch (...) {
            return;  // no memory for the list: the caller runs the jobs
        }
        for (std::size_t t = 0; t < threads; ++t) {
            const auto id = start_thread(serve_jobs, this);
            if (!id) break;
            ids.push_back(*id);
        }
    }
};

namespace {

extern "C" void* serve_jobs(void* state) {
    static_cast<Workers::State*>(state)->serve();
    return nullptr;
}

}  // namespace

Workers::Workers(std::size_t threads, std::size_t capacity, std::size_t batch) : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.threads = threads;
    s.capacity = std::max<std::size_t>(capacity, 1);
    s.batch = std::clamp<std::size_t>(batch, 1, s.capacity);
}

Workers::~Workers() {
    State& s = *state_;
    {
        const std::lock_guard<std::mutex> held(s.lock);
        s.ending = true;
    }
    s.work.notify_all();
    for (const pthread_t id : s.ids) ::pthread_join(id, nullptr);
}

void Workers::hand_over(std::unique_ptr<Job> job) {
    State& s = *state_;
    std::unique_lock<std::mutex> held(s.lock);
    if (!s.started) s.start();
    if (s.ids.empty()) {
        held.unlock();
        return job->run();
    }
    s.room.wait(held, [&] { return s.waiting.size() < s.capacity; });
    try {
        s.waiting.push_back(std::move(job));
    } catch (...) {
        // No memory for its place in the queue (the job is still ours): it runs here.
        held.unlock();
        return job->run();
    }
    if (s.wake_due()) s.work.notify_all();
}

void Workers::wait_for_all() {
    State& s = *state_;
    std::unique_lock<std::mutex> held(s.lock);
    ++s.all_wanted;
    s.work.notify_all();
    s.room.wait(held, [&] { return s.waiting.empty() && s.running == 0; });
    --s.all_wanted;
}

}  // namespace os
