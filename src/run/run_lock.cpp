#include "run/run_lock.h"

#include <algorithm>

#include "platform/os/monotonic_clock.h"
#include "platform/os/standard_streams.h"

namespace run {

namespace {

constexpr std::string_view wait_variable = "VOLSWP_LOCK_WAIT";

}  // namespace

LockWait lock_wait(const dos::Host& host) {
    const std::optional<std::string> value = host.variable(wait_variable);
    if (!value || value->empty()) return {};
    const std::size_t first = value->find_first_not_of(' ');
    const std::size_t last = value->find_last_not_of(' ');
    const std::string_view digits =
        first == std::string::npos ? std::string_view() : std::string_view(*value).substr(first, last - first + 1);
    long seconds = 0;
    bool whole = !digits.empty();
    for (const char c : digits) {
        whole = whole && c >= '0' && c <= '9' && seconds <= longest_lock_wait_seconds;
        if (whole) seconds = seconds * 10 + (c - '0');
    }
    if (whole && seconds <= longest_lock_wait_seconds) return {seconds, std::nullopt};
    return {default_lock_wait_seconds, "volswp: " + std::string(wait_variable) + "=" + *value +
                                           " is not a whole number of seconds up to " +
                                           std::to_string(longest_lock_wait_seconds) + "; the wait is " +
                                           std::to_string(default_lock_wait_seconds) + " s\n"};
}

std::string waiting_text(std::string_view directory, std::optional<long> holder) {
    std::string text = "volswp: waiting for another run on " + std::string(directory);
    if (holder) text += ", process " + std::to_string(*holder);
    return text + "\n";
}

std::string gave_up_text(std::string_view directory, long seconds) {
    return "volswp: gave up waiting for another run on " + std::string(directory) + " after " +
           std::to_string(seconds) + " s\n";
}

std::string locked_text(std::string_view directory) { return std::string(directory) + " IS LOCKED BY ANOTHER RUN"; }

bool wait_for_turn(dos::DirectoryLock& directory, double limit_seconds,
                   const std::function<void(const std::string&)>& say) {
    using Attempt = os::HostDirectoryLock::Attempt;
    const double deadline = os::monotonic_seconds() + limit_seconds;
    if (directory.lock.try_take() != Attempt::busy) return true;
    // The holder is looked up before the wait is said: the look-up takes long enough for a
    // short turn to end, and then there is no wait to tell of.
    const std::optional<long> holder = directory.lock.holder();
    if (directory.lock.try_take() != Attempt::busy) return true;
    say(waiting_text(directory.name, holder));
    return directory.lock.take_within(deadline - os::monotonic_seconds()) != Attempt::busy;
}

void take_turn(dos::Host& host, model::Ui& ui, RunLocks& locks, std::string_view dos_directory) {
    std::optional<dos::DirectoryLock> directory = dos::open_directory_lock(host, dos_directory);
    if (!directory) return;
    for (const dos::DirectoryLock& held : locks.held)
        if (held.lock.same_directory(directory->lock)) return;
    if (!locks.wait_seconds) {
        const LockWait wait = lock_wait(host);
        if (wait.complaint) os::write_standard_error({*wait.complaint});
        locks.wait_seconds = wait.seconds;
    }
    const long limit = *locks.wait_seconds;
    // Free: taken without a wait, so nothing held was made to wait on.
    if (directory->lock.try_take() != os::HostDirectoryLock::Attempt::busy) {
        locks.held.push_back(std::move(*directory));
        return;
    }
    // A run waits only for a lock that comes after all it holds in the one order of
    // directories: two runs whose directories cross never wait on each other. So what it holds
    // is let go and everything taken again in that order, within the one wait.
    std::vector<dos::DirectoryLock> in_order = std::move(locks.held);
    locks.held.clear();
    for (dos::DirectoryLock& held : in_order) held.lock.release();
    in_order.push_back(std::move(*directory));
    std::sort(in_order.begin(), in_order.end(),
              [](const dos::DirectoryLock& a, const dos::DirectoryLock& b) { return a.lock.comes_before(b.lock); });
    const double deadline = os::monotonic_seconds() + static_cast<double>(limit);
    for (dos::DirectoryLock& next : in_order) {
        const auto say_once = [&](const std::string& text) {
            if (locks.waits_said.insert(next.name).second) os::write_standard_error({text});
        };
        if (!wait_for_turn(next, std::max(0.0, deadline - os::monotonic_seconds()), say_once)) {
            os::write_standard_error({gave_up_text(next.name, limit)});
            model::message_box(ui, locked_text(next.name));
        }
        locks.held.push_back(std::move(next));
    }
}

}  // namespace run
