#pragma once
// One run at a time. A run holds a lock on its working directory, where its commands' scratch
// files are, and on the board's system directory, until it ends: runs started together (the
// nodes of a multi-node board) take turns instead of emptying, reading and deleting each
// other's files.

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "model/ui.h"
#include "platform/dos/directory_lock.h"
#include "platform/dos/host.h"

namespace run {

inline constexpr long default_lock_wait_seconds = 600;

inline constexpr long longest_lock_wait_seconds = 86400;  // a day

// VOLSWP_LOCK_WAIT: how long a run waits for its turn, in whole seconds: digits, blanks around
// them allowed, at most a day. Unset or empty: 600. Any other value: 600, and the complaint
// that names it and the wait used instead, a line for standard error.
struct LockWait {
    long seconds = default_lock_wait_seconds;
    std::optional<std::string> complaint;
};
LockWait lock_wait(const dos::Host&);

// "volswp: waiting for another run on C:\RA, process 1234" (without the process when the
// host cannot tell it), a line for standard error.
std::string waiting_text(std::string_view directory, std::optional<long> holder);
// "volswp: gave up waiting for another run on C:\RA after 600 s"
std::string gave_up_text(std::string_view directory, long seconds);
// The message box after the wait: "C:\RA IS LOCKED BY ANOTHER RUN".
std::string locked_text(std::string_view directory);

// Takes the lock, and while another run holds it says the waiting text once (not when the
// turn comes while the holder is looked up) and waits in the directory's queue until
// `limit_seconds` have passed. True when the lock is held, and also when the directory's file
// system keeps no locks (there is no turn to wait for); false when the time ran out.
[[nodiscard]] bool wait_for_turn(dos::DirectoryLock&, double limit_seconds,
                                 const std::function<void(const std::string&)>& say);

// The directory locks a run holds until it ends.
struct RunLocks {
    std::vector<dos::DirectoryLock> held;
    std::optional<long> wait_seconds;  // read, and complained of, at the first turn
    std::set<std::string> waits_said;  // the directories a wait was said for
};

// Takes the lock on a directory for the rest of the run, waiting for the run's turn; a
// directory already held, by whatever path, is not taken again. A path that leads to no host
// directory is passed over. A run that must wait lets go of the locks it holds and takes them
// all again in one order of directories, the same for every run, so that no two runs wait on
// each other; it says its wait once for each directory. When the wait runs out: the gave-up
// line on standard error, the locked message box, the end of the program; nothing has been
// changed by then.
void take_turn(dos::Host&, model::Ui&, RunLocks&, std::string_view dos_directory);

}  // namespace run
