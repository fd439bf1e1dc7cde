#include "platform/os/host_files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/os/error_numbers.h"
#include "platform/os/host_errors.h"

namespace dos {

namespace {

// Another process may make and remove the name between two looks; after this many turns the
// name counts as refused.
constexpr int open_attempts = 8;

std::string what_it_is(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    return "something else";
}

[[noreturn]] void not_a_file(mode_t mode) {
    DosError e{error::path_file_access_error};
    e.reason = what_it_is(mode) + ", not a file";
    throw e;
}

[[noreturn]] void link_to_nothing() {
    DosError e{error::path_file_access_error};
    e.reason = "a symbolic link to nothing (no file is made through it)";
    throw e;
}

// A name that is a symbolic link whose target is missing.
bool is_dangling_link(int dir_fd, const char* name) {
    struct stat st {};
    if (::fstatat(dir_fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(st.st_mode)) return false;
    return ::fstatat(dir_fd, name, &st, 0) != 0 && errno == ENOENT;
}

// What the path names is looked at before it is opened, so that a device is never opened at
// all; the descriptor is looked at again after, for a name changed in between.
void refuse_no_file(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) not_a_file(st.st_mode);
}

Descriptor checked_regular(Descriptor fd) {
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) throw_host_error(errno);
    if (!S_ISREG(st.st_mode)) not_a_file(st.st_mode);
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) throw_host_error(errno);
    return fd;
}

}  // namespace

Descriptor open_regular_file(const std::string& path, int access, MissingFile missing, mode_t new_file_mode) {
    // Non-blocking: a FIFO put in place after the look must not hold the open up.
    const int flags = access | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    for (int attempt = 0; attempt < open_attempts; ++attempt) {
        refuse_no_file(path);
        Descriptor fd(::open(path.c_str(), flags));
        if (!fd.is_open() && errno == ENOENT && missing == MissingFile::is_created) {
            // Made at the name itself: O_EXCL refuses any link there, dangling or not.
            fd.reset(::open(path.c_str(), flags | O_CREAT | O_EXCL | O_NOFOLLOW, new_file_mode));
            if (!fd.is_open() && errno == EEXIST) {
                if (is_dangling_link(AT_FDCWD, path.c_str())) link_to_nothing();
                continue;  // made meanwhile: open what is there now
            }
        }
        if (!fd.is_open()) throw_host_error(errno);
        return checked_regular(std::move(fd));
    }
    throw DosError{error::path_file_access_error};
}

void check_replaceable(int dir_fd, const std::string& name) {
    struct stat st {};
    if (::fstatat(dir_fd, name.c_str(), &st, 0) == 0) {
        if (!S_ISREG(st.st_mode)) not_a_file(st.st_mode);
        return;
    }
    if (errno != ENOENT) throw_host_error(errno);
    if (is_dangling_link(dir_fd, name.c_str())) link_to_nothing();
}

}  // namespace dos
