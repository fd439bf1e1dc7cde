/*
 * Turns a DOS path into an opened lock on the host directory it stands for: the path is resolved
 * on its drive, and the names found are joined one by one onto the drive's host directory. A step
 * that comes to nothing ends in an empty result, while a DosError goes on to the caller.
 */
#include "platform/dos/directory_lock.h"

#include "platform/dos/dos_files.h"
#include "platform/dos/inside/host_impl.h"
#include "platform/os/error_numbers.h"
#include "platform/os/host_path_form.h"

namespace dos {

namespace {

std::optional<DirectoryLock> open_lock(const Host& host, std::string_view dos_path) {
    const std::optional<ResolvedPath> resolved = try_resolve(host, dos_path);
    if (!resolved) return std::nullopt;
    const ResolvedPath& found = *resolved;
    if (found.kind != drives::EntryKind::directory) return std::nullopt;
    std::optional<std::string> host_path = found.drive->host_directory();
    if (!host_path) return std::nullopt;
    for (const std::string& name : found.names) *host_path = os::host_join(*host_path, name);
    std::optional<os::HostDirectoryLock> lock = os::HostDirectoryLock::open(*host_path);
    if (!lock) return std::nullopt;
    return DirectoryLock{full_dos_path(found.drive->letter(), found.names), std::move(*lock)};
}

}  // namespace

std::optional<DirectoryLock> open_directory_lock(const Host& host, std::string_view dos_path) {
    try {
        return open_lock(host, dos_path);
    } catch (os::DosError& e) {
        // Caught by reference, so the bare throw passes on this same exception with its context.
        e.context = "locking " + described_path(host, dos_path);
        throw;
    }
}

}  // namespace dos
