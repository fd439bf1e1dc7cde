/*
 * Makes runs that share a directory take turns. For a directory this run does not hold yet,
 * take_turn has wait_for_turn poll the lock until it is no longer busy or the limit has passed.
 * The lock then moves into locks.held, which later calls search first.
 */
#include "model/run_lock.h"

#include <algorithm>

#include "platform/os/console.h"

namespace model {

namespace {

constexpr std::string_view wait_variable = "VOLSWP_LOCK_WAIT";
// Long enough not to spin, short enough that a run starts soon after its turn comes.
constexpr double retry_seconds = 0.005;
// Nine digits stay below 2147483647, which a long can hold on every platform, so stol cannot
// overflow.
constexpr std::size_t longest_wait_digits = 9;

}  // namespace

long lock_wait_seconds(const dos::Host& host) {
    const std::optional<std::string> value = host.variable(wait_variable);
    if (!value || value->empty() || value->size() > longest_wait_digits) return default_lock_wait_seconds;
    // A sign, blank or decimal point gives the default. "0" is accepted: wait_for_turn then still
    // tries twice before it gives up.
    if (!std::all_of(value->begin(), value->end(), [](char c) { return c >= '0' && c <= '9'; }))
        return default_lock_wait_seconds;
    return std::stol(*value);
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

bool wait_for_turn(dos::DirectoryLock& directory, long limit_seconds,
                   const std::function<void(const std::string&)>& say) {
    using Attempt = dos::HostDirectoryLock::Attempt;
    // Set before the first attempt, so the time spent looking up the holder counts towards the
    // limit.
    const double deadline = dos::monotonic_seconds() + static_cast<double>(limit_seconds);
    if (directory.lock.try_take() != Attempt::busy) return true;
    // The holder is looked up before the wait is said: the look-up takes long enough for a
    // short turn to end, and then there is no wait to tell of.
    const std::optional<long> holder = directory.lock.holder();
    if (directory.lock.try_take() != Attempt::busy) return true;
    say(waiting_text(directory.name, holder));
    for (;;) {
        const double left = deadline - dos::monotonic_seconds();
        if (left <= 0) return false;
        // The last sleep is cut to the time left: with 0.002 s to go it sleeps that long, not
        // 0.005, and tries once more.
        dos::sleep_seconds(std::min(left, retry_seconds));
        if (directory.lock.try_take() != Attempt::busy) return true;
    }
}

void take_turn(dos::Host& host, Ui& ui, RunLocks& locks, std::string_view dos_directory) {
    std::optional<dos::DirectoryLock> directory = dos::open_directory_lock(host, dos_directory);
    if (!directory) return;
    // Compared by directory, not by name, so another name for a held directory also returns
    // without a new attempt.
    for (const dos::DirectoryLock& held : locks.held)
        if (held.lock.same_directory(directory->lock)) return;
    const long limit = lock_wait_seconds(host);
    if (!wait_for_turn(*directory, limit, dos::write_standard_error)) {
        dos::write_standard_error(gave_up_text(directory->name, limit));
        message_box(ui, locked_text(directory->name));
    }
    locks.held.push_back(std::move(*directory));
}

}  // namespace model
