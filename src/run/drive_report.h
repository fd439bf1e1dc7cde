#pragma once
// --drives: the drive map, the directories and the control file a run would use, and what is
// missing for a run, on standard output. Nothing is written and no command is run, so the
// control file is looked for only where no search is needed.

#include "platform/dos/host.h"

namespace run {

// Prints the report; 0 when everything a run needs is there, 1 otherwise.
[[nodiscard]] int report_drives(dos::Host&);

}  // namespace run
