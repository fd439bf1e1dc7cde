#pragma once
// The end of set-up: the disks the last run left in the drives.

#include <string>

#include "model/control_tables.h"
#include "model/per_drive.h"
#include "platform/dos/host.h"

namespace setup {

struct PreviousDisks {
    model::PerDrive<int> previous;  // what the drives' updates compare the found disks with
    model::PerDrive<int> recorded;  // as the file records them, for the mark of an unfinished run
    bool unfinished = false;        // the file holds the mark of a run that stopped
};

// Reads the disk-state file in any case, for reading only (a missing or empty one gives no
// disks and is left as it is; a file cut short ends the run like any failure of set-up). Without /FAST, or after a run
// that changed the board and did not finish, both previous disks are 0, so that every drive gets a full update whatever
// the last run left.
PreviousDisks load_previous_disks(dos::Host&, const std::string& disk_state_path, bool fast_mode);

// A previous disk that names no entry the control file gave (it lost lines since disks.vsw was
// written, or disks.vsw was edited) counts as none: its empty slot's group 0 would take the
// board's local areas offline, so the drive gets a full update instead.
model::PerDrive<int> known_disks(model::PerDrive<int> previous, const model::ControlFile&);

// The templates the closing report fills the display files from are tried for reading in set-up,
// as the closing report tries them: one that is there but cannot be read ends the run here,
// before any change of the board, with its DosError.
void check_templates(dos::Host&, const std::string& home_directory);

}  // namespace setup
