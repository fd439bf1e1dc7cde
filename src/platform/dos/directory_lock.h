#pragma once
// A directory named by a DOS path, opened for the lock that runs of the program take turns
// with (platform/os/host_directory_lock.h).

#include <optional>
#include <string>
#include <string_view>

#include "platform/dos/host.h"
#include "platform/os/host_directory_lock.h"

namespace dos {

struct DirectoryLock {
    std::string name;  // the directory as a full DOS path, "C:\RA"
    os::HostDirectoryLock lock;
};

// Nothing when the path leads to no host directory that can be opened: a bad or missing
// path, a drive that is not ready, a directory on an ISO image. Nothing that another run could
// change lies there, and whatever the run then does with that path fails as it always did.
// Too many open files throws its DosError (67).
[[nodiscard]] std::optional<DirectoryLock> open_directory_lock(const Host&, std::string_view dos_path);

}  // namespace dos
