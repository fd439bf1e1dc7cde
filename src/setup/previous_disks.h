#pragma once
// The end of set-up: the disks the last run left in the drives.

#include <string>

#include "model/per_drive.h"
#include "platform/dos/host.h"

namespace setup {

// Reads the disk-state file in any case (a file cut short ends the run like any failure of
// set-up); without /FAST both previous disks are 0, so that every drive gets a full update
// whatever the last run left.
model::PerDrive<int> load_previous_disks(dos::Host&, const std::string& disk_state_path, bool fast_mode);

}  // namespace setup
