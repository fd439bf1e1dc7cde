#pragma once
// VOLSWP.CTL: the sysop's list of disks (AREA/GROUP lines), CD drives (DRIVEPATH lines) and
// the header directory (HDRPATH). The reader is a pure function from the file's lines to the
// tables, so that its rules can be tested line by line.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "model/control_file.h"
#include "model/ui.h"
#include "platform/dos/host.h"

namespace setup {

using model::ControlFile;
using model::DiskEntry;
using model::max_disk_entries;

// More entry lines than the disk table holds.
struct TooManyDiskEntries {};

// Reads the lines (without their line ends). Throws dos::DosError 5 for an entry line without
// "@" after its number and for a bare "DRIVEPATH" line, dos::DosError 6 for a group number
// outside -32768..32767, TooManyDiskEntries for a 41st entry line.
ControlFile read_control_file(const std::vector<std::string>& lines);

// Reads the control file at the path; more entries than the table holds end the run with a
// message box.
ControlFile load_control_file(dos::Host&, model::Ui&, const std::string& path);

}  // namespace setup
