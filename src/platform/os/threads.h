#pragma once
// Work shared out among a few threads of the process, for waits the kernel can overlap (the
// flush of many files): each thread takes the next piece until none is left.

#include <cstddef>
#include <functional>
#include <memory>

namespace os {

// Runs `work` on up to `threads` threads at once, this one included, and returns when every
// one has returned. `work` must take its pieces itself (from an atomic counter, say) and must
// not throw. The threads have small stacks, so that resident memory does not grow by the
// default stack's touched pages; where no more threads can be had, fewer do the work.
void run_together(std::size_t threads, const std::function<void()>& work);

// Jobs handed to a few threads that run beside the caller's (the flush of each changed file
// while the run goes on), taken in the order handed over. The threads start with the first
// job, so that a process that hands over none starts none; once idle, they wake only when
// `batch` jobs wait (or the caller waits for them all), so that the process is not interrupted
// for each job. At most `capacity` jobs wait: a caller handing over one more waits for room.
// Where no thread can be had, the caller runs the job itself.
class Workers {
public:
    class Job {
    public:
        virtual ~Job() = default;
        // Whatever it meets it keeps to itself: it must not throw.
        virtual void run() noexcept = 0;
    };

    Workers(std::size_t threads, std::size_t capacity, std::size_t batch);
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;
    // Every job handed over has run, and the threads have ended.
    ~Workers();

    void hand_over(std::unique_ptr<Job>);
    // Returns once every job handed over has run.
    void wait_for_all();

    struct State;

private:
    std::unique_ptr<State> state_;
};

}  // namespace os
