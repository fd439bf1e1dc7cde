/*
 * Judges a write without making it: the DOS path is resolved onto its drive, the host file or its
 * directory is checked for write access, and a refusal comes back as a value, while a failed
 * lookup throws through on_drive.
 */
#include "platform/dos/write_access.h"

#include <cerrno>
#include <string>

#include "platform/directory/host_paths.h"
#include "platform/dos/inside/file_failures.h"
#include "platform/os/host_errors.h"
#include "platform/os/write_access.h"

namespace dos {

std::optional<os::DosError> write_refusal(const Host& host, std::string_view path, WriteBy by, std::string_view action,
                                          std::string_view tail) {
    return on_drive(drive_of_path(host, path), doing(host, path, action, tail), [&]() -> std::optional<os::DosError> {
        const ResolvedPath where = resolve(host, path);
        const std::optional<std::string> root = where.drive->host_directory();
        int host_errno = 0;
        if (!root) {
            host_errno = EROFS;  // an image or a disk: no write reaches it
        } else {
            // For names RA, CONFIG.RA a replacement checks RA; an in-place write checks CONFIG.RA
            // itself if present, else RA.
            const bool the_directory = by == WriteBy::replacement || where.kind == drives::EntryKind::missing;
            rules::Names names = where.names;
            // A path to the drive's root has no names, and pop_back on an empty vector is
            // undefined.
            if (the_directory && !names.empty()) names.pop_back();
            const std::string host_path = directory::host_path_below(*root, names);
            host_errno = os::write_access_errno(host_path, the_directory);
        }
        if (host_errno == 0) return std::nullopt;
        // Drive and context are filled in here because on_drive adds them only to errors thrown
        // through it, not to a returned one.
        return os::DosError{os::error_number_for(host_errno), where.drive->letter(), host_errno,
                            doing(host, path, action, tail)()};
    });
}

}  // namespace dos
