/*
 * Takes an exclusive flock on a directory without waiting, and looks up which process holds one.
 * The lock belongs to the open descriptor, so two opens of one directory exclude each other even
 * within a process. The device and inode read at opening serve both to compare directories and to
 * find the lock's line in the kernel's table.
 */
#include "platform/os/directory_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include "platform/os/host_errors.h"

namespace dos {

std::optional<HostDirectoryLock> HostDirectoryLock::open(const std::string& host_path) {
    Descriptor fd(::open(host_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.is_open() && (errno == EMFILE || errno == ENFILE)) throw_host_error(errno);
    if (!fd.is_open()) return std::nullopt;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return std::nullopt;
    return HostDirectoryLock(std::move(fd), st.st_dev, st.st_ino);
}

HostDirectoryLock::Attempt HostDirectoryLock::try_take() {
    for (;;) {
        if (::flock(fd_.get(), LOCK_EX | LOCK_NB) == 0) return Attempt::taken;
        if (errno == EINTR) continue;
        // Busy means that another open of the directory holds a lock; other errors tell nothing
        // about a holder.
        return errno == EWOULDBLOCK ? Attempt::busy : Attempt::unavailable;
    }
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
    // The width lasts for one output only, so it is set again for the minor number, while hex and
    // the fill stay. Device 8:17 with inode 1234 gives "08:11:1234".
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
        // A waiter's line has "->" after its number, which shifts the fields: the pid then meets a
        // word, and the line is skipped.
        if (!(fields >> number >> kind >> mode >> access >> pid >> file)) continue;
        if (kind == "FLOCK" && access == "WRITE" && file == wanted.str() && pid > 0) return pid;
    }
    return std::nullopt;
}

}  // namespace dos
