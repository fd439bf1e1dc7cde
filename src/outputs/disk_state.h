#pragma once
// disks.vsw: which disk entry was in each drive when the last run finished.

#include <string>

#include "model/run_state.h"

// End of set-up: fixes the path, reads the previous disks; without /FAST they go back to 0.
void load_previous_disks(RunState&);
// Start of the closing report: the recorded disks, 0 and 0 when there is no file.
void read_recorded_disks(RunState&);
// End of the closing report: " 3", zone padding, " 12 ", CR LF.
void save_disk_state(RunState&);
// The file's text for two disk numbers, in 14-column print zones.
std::string disk_state_text(int drive_1_disk, int drive_2_disk);
