#pragma once
// --plan: what a run (or with /FAST a /FAST run) would do, read exactly as the run reads the
// control file, the board, disks.vsw and the drives, printed on standard output. It writes
// nothing anywhere: no board byte, no disks.vsw, marker, display, scratch or lock file, no
// screen log; it runs no command-interpreter program and takes no lock.

#include "platform/dos/host.h"

namespace run {

// Prints the plan; returns the exit status a run would have with no key to read: 0 when it would
// reach its end, 1 when it would stop before changing the board, 2 when it would stop at an
// empty drive's wait after earlier drives' passes have changed it (the reason on the last line
// of standard output and as the stop line on standard error).
[[nodiscard]] int report_plan(dos::Host&, bool fast_mode);

}  // namespace run
