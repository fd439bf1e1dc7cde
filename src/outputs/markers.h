#pragma once
// Marker files: one per drive in the system directory, named after the beginning of the
// description of the disk now in the drive and holding that description.

#include <string>
#include <string_view>

#include "model/per_drive.h"
#include "model/run_state.h"

namespace outputs {

// The system directory as it is written, "\", the first 8 characters of the description with
// every "/", blank, "\" and ":" made "_" (so that the marker always lies in the system directory
// itself), ".cd".
std::string marker_name(std::string_view system_directory, std::string_view description);

// For each drive with a recorded disk: the recorded disk's marker goes, the marker of the disk
// now in the drive is written. A drive whose recorded disk is 0 is passed over; a drive's step
// never removes a marker an earlier drive's step has just written (names compared regardless of
// case).
void marker_file_step(dos::Host&, const model::Installation&, const model::PerDrive<int>& recorded_disks,
                      const model::PerDrive<int>& disks_now);

}  // namespace outputs
