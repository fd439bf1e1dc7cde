#include "platform/os/host_errors.h"

#include <cerrno>

#include "platform/os/error_numbers.h"

namespace dos {

int error_number_for(int host_errno, MissingMeans missing) {
    switch (host_errno) {
    case ENOENT: return missing == MissingMeans::file ? error::file_not_found : error::path_not_found;
    case ENOTDIR: return error::path_not_found;
    case EISDIR:
    case EACCES:
    case EPERM: return error::path_file_access_error;
    case EIO:
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM: return error::device_error;
    case EROFS:
    case ETXTBSY:
    case EBUSY: return error::permission_denied;
    case ENOSPC:
    case EDQUOT: return error::disk_full;
    case EMFILE:
    case ENFILE: return error::too_many_files;
    case ENAMETOOLONG:
    case EILSEQ: return error::bad_file_name;
    default:
        // No run-time counterpart: a number that no recovery point takes, so the run ends
        // with the fatal-error message and the sysop sees that something unusual happened.
        return error::internal_error;
    }
}

void throw_host_error(int host_errno, MissingMeans missing) { throw DosError{error_number_for(host_errno, missing)}; }

}  // namespace dos
