/*
 * Locks a directory through one descriptor, obtained by open() and kept by the object. try_take
 * asks the kernel without waiting; take_within sleeps in flock(2) and relies on a WaitTimer, alive
 * for the length of the call, to interrupt that sleep. The device and inode recorded at opening
 * serve to compare and order directories and to find the holder's line in the kernel's lock table.
 */
#include "platform/os/host_directory_lock.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <utility>

#include "platform/os/host_errors.h"

namespace os {

std::optional<HostDirectoryLock> HostDirectoryLock::open(const std::string& host_path) {
    Descriptor fd(::open(host_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.is_open() && (errno == EMFILE || errno == ENFILE)) throw_host_error(errno);
    if (!fd.is_open()) return std::nullopt;
    struct stat st {};
    // Taken from the descriptor, not from a second look at the path, so the identity is that of
    // the directory being locked even if the path is renamed meanwhile.
    if (::fstat(fd.get(), &st) != 0) return std::nullopt;
    return HostDirectoryLock(std::move(fd), st.st_dev, st.st_ino);
}

HostDirectoryLock::Attempt HostDirectoryLock::try_take() {
    for (;;) {
        if (::flock(fd_.get(), LOCK_EX | LOCK_NB) == 0) return Attempt::taken;
        if (errno == EINTR) continue;
        return errno == EWOULDBLOCK ? Attempt::busy : Attempt::unavailable;
    }
}

namespace {

// The timer's signal only ends a wait in flock(2); it does nothing else.
void end_wait(int) {}

// SIGALRM for this thread alone at a time: first after `seconds`, then every few milliseconds,
// so that a signal that came just before flock(2) began to sleep is followed by another. Its
// action (no restart, so that flock returns EINTR) and the thread's mask are given back after.
class WaitTimer {
public:
    explicit WaitTimer(double seconds) {
        struct sigaction action {};
        action.sa_handler = end_wait;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;
        sigaction(SIGALRM, &action, &previous_action_);
        sigset_t alarm;
        sigemptyset(&alarm);
        sigaddset(&alarm, SIGALRM);
        // Unblocked only once end_wait is in place: a SIGALRM already pending is delivered now and
        // would otherwise meet the earlier action.
        pthread_sigmask(SIG_UNBLOCK, &alarm, &previous_mask_);
        sigevent event{};
        // Aimed at this thread, because a signal to the whole process could be handled by another
        // thread and leave flock asleep.
        event.sigev_notify = SIGEV_THREAD_ID;
        event.sigev_signo = SIGALRM;
        event._sigev_un._tid = static_cast<pid_t>(::gettid());
        armed_ = ::timer_create(CLOCK_MONOTONIC, &event, &timer_) == 0;
        if (!armed_) return;
        itimerspec when{};
        const auto whole = static_cast<time_t>(seconds);
        when.it_value = {whole, static_cast<long>((seconds - static_cast<double>(whole)) * 1e9)};
        // A zero first expiry would disarm the timer, so a wait under one nanosecond becomes one
        // nanosecond.
        if (when.it_value.tv_sec == 0 && when.it_value.tv_nsec == 0) when.it_value.tv_nsec = 1;
        when.it_interval = {0, 10'000'000};
        ::timer_settime(timer_, 0, &when, nullptr);
    }
    ~WaitTimer() {
        // Deleted before the action goes back: a later tick would meet the earlier action, which
        // by default ends the process.
        if (armed_) ::timer_delete(timer_);
        sigaction(SIGALRM, &previous_action_, nullptr);
        pthread_sigmask(SIG_SETMASK, &previous_mask_, nullptr);
    }
    WaitTimer(const WaitTimer&) = delete;
    WaitTimer& operator=(const WaitTimer&) = delete;
    bool armed() const { return armed_; }

private:
    struct sigaction previous_action_ {};
    sigset_t previous_mask_{};
    timer_t timer_{};
    bool armed_ = false;
};

double monotonic_now() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

}  // namespace

HostDirectoryLock::Attempt HostDirectoryLock::take_within(double seconds) {
    if (seconds <= 0) return try_take();
    // Read before the timer starts and on the same clock, so the first tick comes at about the
    // deadline or later; one a hair early is followed by another 10 ms on.
    const double deadline = monotonic_now() + seconds;
    const WaitTimer timer(seconds);
    if (!timer.armed()) throw_host_error(errno);
    for (;;) {
        if (::flock(fd_.get(), LOCK_EX) == 0) return Attempt::taken;
        if (errno != EINTR) return Attempt::unavailable;
        // Another signal's handler ends the wait as well: it goes on until the time is up.
        if (monotonic_now() >= deadline) return Attempt::busy;
    }
}

void HostDirectoryLock::release() { ::flock(fd_.get(), LOCK_UN); }

bool HostDirectoryLock::comes_before(const HostDirectoryLock& other) const {
    return std::pair(device_, inode_) < std::pair(other.device_, other.inode_);
}

std::optional<long> HostDirectoryLock::holder() const {
    std::ifstream in("/proc/locks");
    if (!in) return std::nullopt;
    std::ostringstream table;
    table << in.rdbuf();
    return flock_holder_in(table.str(), device_, inode_);
}

bool HostDirectoryLock::same_directory(const HostDirectoryLock& other) const {
    return device_ == other.device_ && inode_ == other.inode_;
}

std::optional<long> flock_holder_in(const std::string& lock_table, std::uint64_t device, std::uint64_t inode) {
    std::ostringstream wanted;
    wanted << std::hex;
    wanted.fill('0');
    // A width lasts for one number only and is set again for the minor, while hex and fill stay:
    // major 254, minor 1, inode 5678 give "fe:01:5678".
    wanted.width(2);
    wanted << major(device) << ':';
    wanted.width(2);
    wanted << minor(device) << ':' << std::dec << inode;

    std::istringstream lines(lock_table);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string number, kind, mode, access, file;
        long pid = 0;
        // In a waiter's line "->" is read as the kind, which shifts the fields: the pid meets
        // "WRITE", fails to parse, and the line is skipped.
        if (!(fields >> number >> kind >> mode >> access >> pid >> file)) continue;
        if (kind == "FLOCK" && access == "WRITE" && file == wanted.str() && pid > 0) return pid;
    }
    return std::nullopt;
}

}  // namespace os
