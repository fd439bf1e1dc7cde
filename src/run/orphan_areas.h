#pragma once
// Areas that stand at a served CD drive's letter though no disk entry has their group any more
// (a disk line taken out, or a group renumbered): a run leaves them as they are, since they may
// be local areas now, and the plan and the drive report name them, so that a sysop can see
// which areas a disk that left the control file left behind.

#include <string>
#include <vector>

#include "board/board_records.h"
#include "model/control_tables.h"
#include "platform/dos/host.h"

namespace run {

// One line for each such area of FILES.RA's bytes, in the file's order: "area 12 NAME, group 7:
// no disk entry has group 7 but its drive letter F: is a CD drive's; left as it is".
std::vector<std::string> orphan_area_notes(board::Bytes files_ra, const model::ControlFile&);

// The same for FILES.RA in the system directory; none when it is missing.
std::vector<std::string> orphan_area_notes(dos::Host&, const std::string& system_directory, const model::ControlFile&);

}  // namespace run
