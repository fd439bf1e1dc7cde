#pragma once
// VOLSWP.CTL: the sysop's list of disks (AREA/GROUP lines), CD drives (DRIVEPATH lines) and
// the header directory (HDRPATH). The reader is a pure function from the file's lines to the
// tables, so that its rules can be tested line by line.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "model/control_tables.h"
#include "platform/dos/host.h"
#include "setup/set_up_outcome.h"

namespace setup {

using model::ControlFile;
using model::DiskEntry;
using model::max_disk_entries;

// More entry lines than the disk table holds.
struct TooManyDiskEntries {};

// A disk line whose group number would read as 0 by accident ("GROUP 20 X@Y", "AREA12X@Y"):
// taken as it stands, it would give the board's local areas (group 0) to a CD disk.
struct BadGroupNumber {
    std::size_t line = 0;
    std::string fault;  // "no group number right after GROUP"
};

// Reads the lines (without their line ends). Throws os::DosError 5 for an entry line without
// "@" after its number and for a bare "DRIVEPATH" line, os::DosError 6 for a group number
// outside -32768..32767, TooManyDiskEntries for a 41st entry line, BadGroupNumber for a
// keyword not followed at once by the number's digits or a number not followed by a blank.
ControlFile read_control_file(const std::vector<std::string>& lines);

// "VOLSWP.CTL line 6: no group number right after GROUP", for the stop line.
std::string bad_group_number_line(const BadGroupNumber&);

// Reads the control file at the path (for reading only); more entries than the table holds,
// and a bad group number, are stops.
Outcome<ControlFile> load_control_file(dos::Host&, const std::string& path);

// The drive lines as a run needs them: numbered from 1 without a gap, each giving a letter A to
// Z, no letter for two drives. The first fault, in drive order, is a stop.
[[nodiscard]] std::optional<Stop> drive_line_stop(const ControlFile&);

// Every CD drive served must be a drive: a letter that no VOLSWP_DRIVE_<L> and no mount line
// gives is a stop, in set-up, before any pass has changed the board.
[[nodiscard]] std::optional<Stop> unmapped_drive_stop(const dos::Host&, const ControlFile&);

// The stop line for a served CD drive whose letter names no drive.
std::string unmapped_drive_line(const dos::Host&, int drive, char letter);

}  // namespace setup
