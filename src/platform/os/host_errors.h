#pragma once
// Host failures (errno values) as the run-time error numbers of error_numbers.h. One table for
// every platform operation.

#include <string>

#include "platform/os/error_numbers.h"

namespace os {

// What a missing name means where it was met: the file itself (53) or a directory on the way
// to it (76).
enum class MissingMeans { file, path };

ErrorNumber error_number_for(int host_errno, MissingMeans = MissingMeans::file);
[[noreturn]] void throw_host_error(int host_errno, MissingMeans = MissingMeans::file);

// The line a run that stops on this error leaves on standard error, without the program's
// name: "error 75 opening C:\X (/srv/x) for update: Permission denied", "error 5: VOLSWP.CTL
// line 4: DRIVEPATH without a drive number".
std::string describe_stop(const DosError&);

}  // namespace os
