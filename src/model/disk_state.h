#pragma once
// disks.vsw: which disk entry was in each drive when the last run finished. Set-up reads it
// for the previous disks, the closing report for the recorded ones and then writes it anew.

#include <string>
#include <string_view>

#include "model/per_drive.h"
#include "platform/dos/host.h"

namespace model {

// disks.vsw in the home directory; with an empty home directory, in the current directory.
std::string disk_state_path(std::string_view home_directory);

struct DiskState {
    PerDrive<int> recorded;  // from the first line
    // A run changed the board and did not finish: the board may be out of step with the
    // recorded disks, so the next run updates every area.
    bool unfinished = false;
};

// Both numbers, 0 and 0 when the file is missing or empty (an empty one is deleted). A number
// that is no entry number 1 to 40 counts as no disk. A file that ends before the second number
// fails with input past the end. A line "unfinished" after the numbers marks a run that stopped.
DiskState read_disk_state(dos::Host&, const std::string& path);

// The same, for a look that writes nothing: a missing or empty file gives 0 and 0 and is left
// as it is.
DiskState read_disk_state_without_changes(dos::Host&, const std::string& path);

// Replaces the file whole with the line for the disks now in the drives.
void write_disk_state(dos::Host&, const std::string& path, const PerDrive<int>& disks);

// Replaces the file whole with the recorded disks' line and the line "unfinished", before a
// run's first change of the board; the closing report's line replaces it when the run ends.
void write_unfinished_mark(dos::Host&, const std::string& path, const PerDrive<int>& recorded);

// The file's text for two disk numbers, in 14-column print zones: " 3", zone padding, " 12 ",
// CR LF.
std::string disk_state_text(int drive_1_disk, int drive_2_disk);

}  // namespace model
