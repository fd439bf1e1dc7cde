/*
 * Prepares the disk numbers a run starts from, in two steps: load the saved state, then clear
 * numbers beyond the control file's entries.
 */
#include "setup/previous_disks.h"

#include "model/disk_state.h"

namespace setup {

PreviousDisks load_previous_disks(dos::Host& host, const std::string& disk_state_path, bool fast_mode) {
    const model::DiskState state = model::read_disk_state(host, disk_state_path);
    if (!fast_mode || state.unfinished) return {{}, state.recorded};
    return {state.recorded, state.recorded};
}

model::PerDrive<int> known_disks(model::PerDrive<int> previous, const model::ControlFile& control) {
    // Entries count from 1, so with 3 entries disk 3 stays and 4 becomes 0.
    for (int& disk : previous.of_drive)
        if (disk > control.disk_count) disk = 0;
    return previous;
}

}  // namespace setup
