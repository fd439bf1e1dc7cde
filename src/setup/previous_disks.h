#pragma once
// The end of set-up: the disks the last run left in the drives.

#include <optional>
#include <string>

#include "model/control_tables.h"
#include "model/disk_state.h"
#include "model/per_drive.h"
#include "model/run_state.h"
#include "platform/dos/host.h"

namespace setup {

struct PreviousDisks {
    model::PerDrive<int> previous;  // what the drives' updates compare the found disks with
    model::PerDrive<int> recorded;  // as the file records them, for the mark of an unfinished run
    bool unfinished = false;        // the file holds the mark of a run that stopped
    // Why /FAST does not trust the recorded disks, for standard error and the plan: disks.id
    // says they were written for other disk entries or other drives, or cannot be read.
    std::optional<std::string> untrusted;
};

// Reads the disk-state file in any case, for reading only (a missing or empty one gives no
// disks and is left as it is; a file cut short ends the run like any failure of set-up). Without /FAST, or after a run
// that changed the board and did not finish, both previous disks are 0, so that every drive gets a full update whatever
// the last run left.
PreviousDisks load_previous_disks(dos::Host&, const std::string& disk_state_path, bool fast_mode);

// The same for a run of this installation: under /FAST the recorded disks count only when the
// disks.id beside disks.vsw matches the control file and its drives, or when there is none (a
// disks.vsw written by hand or by an earlier version).
PreviousDisks load_previous_disks(dos::Host&, const model::Installation&, bool fast_mode);

// The decision itself, for a run and for a plan, from the disk state as read: reads disks.id
// only when the recorded disks would count.
PreviousDisks previous_disks(dos::Host&, const model::DiskState&, const std::string& disks_id_path,
                             const model::ControlFile&, bool fast_mode);

// A previous disk that names no entry the control file gave (it lost lines since disks.vsw was
// written, or disks.vsw was edited) counts as none: its empty slot's group 0 would take the
// board's local areas offline, so the drive gets a full update instead.
model::PerDrive<int> known_disks(model::PerDrive<int> previous, const model::ControlFile&);

// The templates the closing report fills the display files from are tried for reading in set-up,
// as the closing report tries them: one that is there but cannot be read ends the run here,
// before any change of the board, with its DosError.
void check_templates(dos::Host&, const std::string& home_directory);

}  // namespace setup
