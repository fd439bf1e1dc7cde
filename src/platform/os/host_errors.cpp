/*
 * Turns a failed system call into a thrown DosError and a caught DosError into one line of text.
 * throw_host_error picks the number through error_number_for and stores the errno beside it;
 * describe_stop later prefers that errno's text to the general meaning of the number. Errors
 * raised without an errno get their wording from number_meaning, unless they carry a reason of
 * their own.
 */
#include "platform/os/host_errors.h"

#include <cerrno>
#include <cstring>

#include "platform/os/error_numbers.h"

namespace os {

ErrorNumber error_number_for(int host_errno, MissingMeans missing) {
    switch (host_errno) {
    // The one case where `missing` counts: ENOTDIR already says that a directory on the way is at
    // fault.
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

void throw_host_error(int host_errno, MissingMeans missing) {
    DosError e{error_number_for(host_errno, missing)};
    // Kept because several errnos share a number: EROFS and EBUSY both become permission_denied,
    // and only the errno still tells them apart in the message.
    e.host_errno = host_errno;
    throw e;
}

namespace {

// For the numbers that come from no errno: the run-time library's own meaning of each.
std::string number_meaning(ErrorNumber number) {
    switch (number) {
    case error::illegal_function_call: return "illegal function call";
    case error::overflow: return "a number out of range";
    case error::internal_error: return "internal error";
    case error::file_not_found: return "file not found";
    case error::device_error: return "device error: drive not ready or the disk unreadable";
    case error::disk_full: return "disk full";
    case error::input_past_end: return "input past the end of the file";
    case error::bad_file_name: return "bad file name";
    case error::too_many_files: return "too many open files";
    case error::permission_denied: return "the drive cannot be written";
    case error::path_file_access_error: return "access refused, or a directory";
    case error::path_not_found: return "path not found";
    default: return "unknown error";
    }
}

}  // namespace

// The most specific text wins: the reason, then the errno's, then the number's. EACCES with no
// context, place or reason gives "error 75: Permission denied".
std::string describe_stop(const DosError& e) {
    std::string line = "error " + std::to_string(to_int(e.number));
    if (e.context) line += " " + *e.context;
    line += ": ";
    if (!e.where.empty()) line += e.where + ": ";
    if (!e.reason.empty()) line += e.reason;
    else if (e.host_errno != 0) line += std::strerror(e.host_errno);
    else line += number_meaning(e.number);
    return line;
}

}  // namespace os
