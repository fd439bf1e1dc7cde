/*
 * Closes owned descriptors, carries a text through short and interrupted writes, and reads the
 * process's descriptor limit.
 */
#include "platform/os/descriptor.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/os/host_errors.h"

namespace os {

// The descriptor already held must not be passed in: it would be closed and its number kept.
void Descriptor::reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

void write_all_or_throw(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            throw_host_error(errno);
        }
        // Nothing written and no error: trying again would loop for ever.
        if (n == 0) throw_host_error(EIO);
        // A write may take only part: of 10 bytes with 4 taken, the next turn offers the remaining
        // 6.
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

int write_best_effort(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        // A return of 0 sets no errno, so EIO stands in and ends the loop.
        if (n == 0) return EIO;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

std::size_t open_files_limit() {
    struct rlimit limit {};
    // Where size_t is narrower than rlim_t, the last test keeps the cast below from cutting off
    // high bits.
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > SIZE_MAX)
        return SIZE_MAX;
    return static_cast<std::size_t>(limit.rlim_cur);
}

}  // namespace os
