#include "platform/os/host_files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/os/error_numbers.h"
#include "platform/os/host_errors.h"

namespace os {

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

// What the name names is looked at before it is opened, so that a device is never opened at
// all; the descriptor is looked at again after, for a name changed in between.
// Whether nothing is at the name when looked at; anything there but a regular file is refused.
bool missing_at_look(int dir_fd, const std::string& name) {
    struct stat st {};
    if (::fstatat(dir_fd, name.c_str(), &st, 0) != 0) return errno == ENOENT;
    if (!S_ISREG(st.st_mode)) not_a_file(st.st_mode);
    return false;
}

// O_NONBLOCK stays: it kept the open of a FIFO put in place after the look from blocking, and
// on a regular file it changes no read or write.
RegularFile checked_regular(Descriptor fd) {
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) throw_host_error(errno);
    if (!S_ISREG(st.st_mode)) not_a_file(st.st_mode);
    return {std::move(fd), static_cast<std::uint64_t>(st.st_size)};
}

}  // namespace

RegularFile open_regular_file_at(int dir_fd, const std::string& name, int access, MissingFile missing,
                                 mode_t new_file_mode) {
    // Non-blocking: a FIFO put in place after the look must not hold the open up.
    const int flags = access | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    for (int attempt = 0; attempt < open_attempts; ++attempt) {
        // A name missing at the look is missing: an open would only fail again. A lookup in
        // another case tries the exact name first for each header file, so this is paid often.
        if (missing_at_look(dir_fd, name) && missing == MissingFile::gives_none) return {Descriptor(), 0};
        Descriptor fd(::openat(dir_fd, name.c_str(), flags));
        if (!fd.is_open() && errno == ENOENT && missing == MissingFile::gives_none) return {Descriptor(), 0};
        if (!fd.is_open() && errno == ENOENT && missing == MissingFile::is_created) {
            // Made at the name itself: O_EXCL refuses any link there, dangling or not.
            fd.reset(::openat(dir_fd, name.c_str(), flags | O_CREAT | O_EXCL | O_NOFOLLOW, new_file_mode));
            if (!fd.is_open() && errno == EEXIST) {
                if (is_dangling_link(dir_fd, name.c_str())) link_to_nothing();
                continue;  // made meanwhile: open what is there now
            }
        }
        if (!fd.is_open()) throw_host_error(errno);
        return checked_regular(std::move(fd));
    }
    throw DosError{error::path_file_access_error};
}

Descriptor open_regular_file(const std::string& path, int access, MissingFile missing, mode_t new_file_mode) {
    return open_regular_file_at(AT_FDCWD, path, access, missing, new_file_mode).descriptor;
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

}  // namespace os
