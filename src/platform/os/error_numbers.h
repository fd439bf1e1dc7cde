#pragma once
// The numbers a failed operation reports: run-time error numbers (53 "File not found", 76
// "Path not found", ...), not DOS's own error codes (2 file not found, 3 path not found, 5
// access denied, ...). They are the numbers the fatal-error message shows and the sysops'
// notes and scripts know a stop by, so they stay as they are. Every failed file or command
// operation throws DosError with one of them; the run's error dispatcher decides by the number
// where to go on.

#include <optional>
#include <string>

namespace os {

// A type of its own, so that an error number is never taken for a count, an offset or an
// errno; to_int gives the number the messages show.
enum class ErrorNumber : int {
    illegal_function_call = 5,  // bad command text, interpreter not started
    overflow = 6,               // a number too big for a 16-bit integer
    internal_error = 51,        // any host failure with no run-time counterpart
    file_not_found = 53,
    device_error = 57,  // device I/O error: drive not ready, no medium
    disk_full = 61,
    input_past_end = 62,
    bad_file_name = 64,
    too_many_files = 67,
    permission_denied = 70,       // read-only file system, file busy
    path_file_access_error = 75,  // a directory, or access refused
    path_not_found = 76,
};

// The numbers by name: os::error::file_not_found.
namespace error {
using enum ErrorNumber;
}  // namespace error

constexpr int to_int(ErrorNumber number) { return static_cast<int>(number); }

struct DosError {
    ErrorNumber number;
    // The drive letter of the file or directory the failed operation was on; nothing when it
    // is not known (a command's own failure, a bad name): a device error on a CD drive means
    // no disk, on any other drive a fault of the disk itself.
    std::optional<char> drive{};
    // What the stop line names (see describe_stop in host_errors.h): the host's errno when the
    // number came from one (0 when not), what was being done ("opening C:\X (/srv/x) for
    // update"), where in an input the fault lies ("VOLSWP.CTL line 3"), and a reason that
    // stands in for the errno's text (a control-file line's fault, a damaged image), a clause
    // of its own.
    int host_errno = 0;
    std::optional<std::string> context{};
    std::string where{};
    std::string reason{};
    // The failed operation was a read made on the way of one that writes (a store reads each
    // byte before it changes it): the stop line names it a read.
    bool failed_read = false;
};

// Too many open files is the process's trouble, not the file's or the directory's: a caller
// that passes over what it cannot open or read passes this failure on, and the run ends on it
// as anywhere else.
inline void pass_on_process_trouble(const DosError& e) {
    if (e.number == error::too_many_files) throw e;
}

}  // namespace os
