#pragma once
// An exclusive lock on a host directory that separate runs of the program take turns with. It
// is flock(2) on an open descriptor of the directory: the kernel holds it for the descriptor,
// so every way out of the process, a kill included, lets it go, and no lock file is made.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/os/descriptor.h"

namespace os {

class HostDirectoryLock {
public:
    // Opens the directory (close-on-exec, so a program the run starts never holds it); nothing
    // when it cannot be opened for reading. Too many open files throws its DosError (67): the
    // run must not go on unlocked for want of a descriptor.
    [[nodiscard]] static std::optional<HostDirectoryLock> open(const std::string& host_path);

    enum class Attempt {
        taken,       // held from now on, until the lock is destroyed
        busy,        // another open descriptor of the directory holds it
        unavailable  // the file system keeps no such locks
    };
    [[nodiscard]] Attempt try_take();
    // Waits for the lock up to `seconds` (busy when they pass), in the kernel's queue of the
    // directory's waiters: of the runs that wait, the one that began first is served first,
    // but for a run that asks in the very moment the lock passes on (and the few that may
    // pass the queue while it forms again behind that one).
    [[nodiscard]] Attempt take_within(double seconds);
    // Lets go of a lock taken (the directory stays open, to be taken again).
    void release();

    // The process that holds a lock on this directory, from the kernel's table of locks
    // (/proc/locks); nothing when the table does not tell (it has no such line, cannot be read,
    // or the holder lives where this process cannot see its number). Slow: the kernel reads
    // its table only after every processor has passed a quiet state, tens of milliseconds, so
    // the holder the lock was busy for may have let go by then.
    std::optional<long> holder() const;

    // The same directory, whatever path led to it.
    bool same_directory(const HostDirectoryLock&) const;
    // One order of all directories, the same for every run: by device and inode.
    bool comes_before(const HostDirectoryLock&) const;

private:
    HostDirectoryLock(Descriptor fd, std::uint64_t device, std::uint64_t inode)
        : fd_(std::move(fd)), device_(device), inode_(inode) {}
    Descriptor fd_;
    std::uint64_t device_;
    std::uint64_t inode_;
};

// The holder of a whole-file exclusive flock on the file with this device and inode, from the
// text of /proc/locks ("1: FLOCK  ADVISORY  WRITE 1234 fe:01:5678 0 EOF"); lines of requests
// that wait ("1: -> FLOCK ...") are no holders. Linux only: Windows has no such table.
std::optional<long> flock_holder_in(const std::string& lock_table, std::uint64_t device, std::uint64_t inode);

}  // namespace os
