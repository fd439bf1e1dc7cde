#include "platform/directory/host_replacement.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string_view>
#include <utility>

#include "platform/os/error_numbers.h"
#include "platform/os/host_errors.h"
#include "platform/os/host_files.h"

namespace directory {

namespace {

constexpr mode_t new_file_mode = 0666;  // narrowed by the umask, as for any new host file
constexpr mode_t owner_only_mode = 0600;
constexpr std::string_view replacement_suffix = ".volswp-new";
constexpr std::size_t longest_host_name = NAME_MAX;
constexpr int replacement_attempts = 100;

// ".FILES.RA.volswp-new": one name for each target, so that a replacement cut off by a kill
// is taken over by the next one instead of being left behind for ever.
std::string replacement_name(std::string_view for_name) {
    const std::size_t room = longest_host_name - 1 - replacement_suffix.size();
    std::string name = ".";
    name += for_name.substr(0, room);
    name += replacement_suffix;
    return name;
}

bool file_system_has_no_locks(int error) { return error == ENOLCK || error == EOPNOTSUPP || error == EINVAL; }

void lock_exclusively(int fd) {
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno == EINTR) continue;
        if (file_system_has_no_locks(errno)) return;
        os::throw_host_error(errno);
    }
}

// Opens the replacement file, emptied and held under an exclusive lock, so that two runs that
// replace the same file at once take turns instead of writing into one file. Whatever else
// stands at that name (a link, a device, a file with other names, one another run has just
// put in place) is not written through: the name is made afresh.
os::Descriptor open_replacement(int dir_fd, const std::string& name, drives::Readers readers) {
    const mode_t mode = readers == drives::Readers::owner_only ? owner_only_mode : new_file_mode;
    for (int attempt = 0; attempt < replacement_attempts; ++attempt) {
        os::Descriptor fd(
            ::openat(dir_fd, name.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode));
        if (!fd.is_open()) {
            if (errno != ELOOP && errno != ENXIO) os::throw_host_error(errno);
            ::unlinkat(dir_fd, name.c_str(), 0);
            continue;
        }
        lock_exclusively(fd.get());
        struct stat held {};
        struct stat named {};
        if (::fstat(fd.get(), &held) != 0) os::throw_host_error(errno);
        const bool still_named = ::fstatat(dir_fd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                                 named.st_dev == held.st_dev && named.st_ino == held.st_ino;
        if (!still_named) continue;  // another run finished with it while this one waited
        if (!S_ISREG(held.st_mode) || held.st_nlink != 1) {
            ::unlinkat(dir_fd, name.c_str(), 0);
            continue;
        }
        if (::ftruncate(fd.get(), 0) != 0) os::throw_host_error(errno);
        // One an interrupted run left keeps the mode it was made with.
        if (readers == drives::Readers::owner_only && ::fchmod(fd.get(), owner_only_mode) != 0)
            os::throw_host_error(errno);
        return fd;
    }
    throw os::DosError{os::error::path_file_access_error};
}

class HostReplacement final : public drives::DriveReplacement {
public:
    HostReplacement(os::Descriptor dir_fd, std::string target, std::string target_name, drives::Readers readers)
        : dir_fd_(std::move(dir_fd)), target_(std::move(target)), target_name_(std::move(target_name)),
          name_(replacement_name(target_name_)), readers_(readers),
          fd_(open_replacement(dir_fd_.get(), name_, readers)) {}
    HostReplacement(const HostReplacement&) = delete;
    HostReplacement& operator=(const HostReplacement&) = delete;

    ~HostReplacement() override {
        if (!committed_) ::unlinkat(dir_fd_.get(), name_.c_str(), 0);
    }

    void write(std::string_view bytes) override { os::write_all_or_throw(fd_.get(), bytes); }

    void commit() override {
        struct stat old {};
        if (readers_ == drives::Readers::as_before && ::stat(target_.c_str(), &old) == 0 && S_ISREG(old.st_mode))
            ::fchmod(fd_.get(), old.st_mode & 07777);
        // Only the owner reads the program's scratch files, which catch a command's output for
        // the run to read back at once; each run writes them afresh before it reads them. What
        // a crash does to one is never seen, so they are not forced to the disk: syncing them
        // took a fifth of an unchanged run. Every other file survives a crash whole, old or new.
        const bool survives_a_crash = readers_ == drives::Readers::as_before;
        if (survives_a_crash && ::fsync(fd_.get()) != 0) os::throw_host_error(errno);
        if (::renameat(dir_fd_.get(), name_.c_str(), dir_fd_.get(), target_name_.c_str()) != 0) {
            // Not left for the next replacement to take over: the run may end here.
            const int error = errno;
            ::unlinkat(dir_fd_.get(), name_.c_str(), 0);
            committed_ = true;
            os::throw_host_error(error);
        }
        committed_ = true;
        // The new name itself survives a crash. A directory that cannot be forced is a fault
        // of the disk, as a file that cannot be; a file system that forces no directories
        // (EINVAL) keeps its names by its own means.
        if (survives_a_crash && ::fsync(dir_fd_.get()) != 0 && errno != EINVAL) {
            os::DosError e{os::error::device_error, std::nullopt, errno};
            throw e;
        }
    }

private:
    os::Descriptor dir_fd_;
    std::string target_;       // host path
    std::string target_name_;  // in dir_fd_
    std::string name_;         // of the replacement file, in dir_fd_
    drives::Readers readers_;
    os::Descriptor fd_;
    bool committed_ = false;
};

}  // namespace

std::unique_ptr<drives::DriveReplacement> begin_host_replacement(os::Descriptor directory, std::string target_host_path,
                                                                 std::string target_name, drives::Readers readers) {
    os::check_replaceable(directory.get(), target_name);
    return std::make_unique<HostReplacement>(std::move(directory), std::move(target_host_path), std::move(target_name),
                                             readers);
}

std::string replacement_file_name(std::string_view target_name) { return replacement_name(target_name); }

}  // namespace directory
