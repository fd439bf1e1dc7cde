#include "platform/os/write_access.h"

#include <unistd.h>

#include <cerrno>

namespace os {

int write_access_errno(const std::string& host_path, bool directory) {
    // The kernel answers for the real file system: a read-only mount, the permission bits, the
    // immutable attribute (which holds for root as well).
    if (::access(host_path.c_str(), directory ? W_OK | X_OK : W_OK) == 0) return 0;
    return errno;
}

}  // namespace os
