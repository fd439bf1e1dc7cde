#pragma once
// The numbers a failed operation reports: run-time error numbers (53 "File not found", 76
// "Path not found", ...), not DOS's own error codes (2 file not found, 3 path not found, 5
// access denied, ...). They are the numbers the fatal-error message shows and the sysops'
// notes and scripts know a stop by, so they stay as they are. Every failed file or command
// operation throws DosError with one of them; the run's error dispatcher decides by the number
// where to go on.

#include <string>

namespace dos {

struct DosError {
    int number;
    // The drive letter of the file or directory the failed operation was on, 0 when it is not
    // known (a command's own failure, a bad name): a device error on a CD drive means no disk,
    // on any other drive a fault of the disk itself.
    char drive = 0;
    // What the stop line names (see describe_stop in host_errors.h): the host's errno when the
    // number came from one, what was being done ("opening C:\X (/srv/x) for update"), and a
    // reason that stands in for the errno's text (a control-file line, a damaged image).
    int host_errno = 0;
    std::string context{};
    std::string reason{};
};

namespace error {
inline constexpr int illegal_function_call = 5;  // bad command text, interpreter not started
inline constexpr int overflow = 6;               // a number too big for a 16-bit integer
inline constexpr int internal_error = 51;        // any host failure with no run-time counterpart
inline constexpr int file_not_found = 53;
inline constexpr int device_error = 57;  // device I/O error: drive not ready, no medium
inline constexpr int disk_full = 61;
inline constexpr int input_past_end = 62;
inline constexpr int bad_file_name = 64;
inline constexpr int too_many_files = 67;
inline constexpr int permission_denied = 70;       // read-only file system, file busy
inline constexpr int path_file_access_error = 75;  // a directory, or access refused
inline constexpr int path_not_found = 76;
}  // namespace error

}  // namespace dos
