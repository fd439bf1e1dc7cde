#pragma once
// The numbers a failed DOS operation reports. Every failed file or command operation
// throws DosError; the run's error dispatcher decides by the number where to go on.

namespace dos {

struct DosError {
    int number;
};

namespace error {
inline constexpr int illegal_function_call = 5;  // bad command text, interpreter not started
inline constexpr int overflow = 6;               // a number too big for a 16-bit integer
inline constexpr int internal_error = 51;        // any host failure with no DOS counterpart
inline constexpr int file_not_found = 53;
inline constexpr int device_error = 57;          // drive not ready, no medium, I/O error
inline constexpr int disk_full = 61;
inline constexpr int input_past_end = 62;
inline constexpr int bad_file_name = 64;
inline constexpr int too_many_files = 67;
inline constexpr int permission_denied = 70;     // read-only file system, file busy
inline constexpr int path_file_access_error = 75;  // a directory, or access refused
inline constexpr int path_not_found = 76;
}  // namespace error

}  // namespace dos
