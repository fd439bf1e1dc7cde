#pragma once
// Host failures (errno values) as the run-time error numbers of error_numbers.h. One table for
// every platform operation.

namespace dos {

// What a missing name means where it was met: the file itself (53) or a directory on the way
// to it (76).
enum class MissingMeans { file, path };

int error_number_for(int host_errno, MissingMeans = MissingMeans::file);
[[noreturn]] void throw_host_error(int host_errno, MissingMeans = MissingMeans::file);

}  // namespace dos
