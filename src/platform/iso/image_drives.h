#pragma once
// The drives of CD image files: an ISO 9660 image and a CUE/BIN image.

#include <memory>
#include <optional>
#include <string>

#include "platform/drives/drive.h"
#include "platform/names/emulator_kind.h"

namespace iso {

// The image's file tree, read-only. A file that is no readable image is a drive that is not
// ready; one that cannot be opened for want of a descriptor is a drive whose every operation
// throws DosError 67. The label is the volume identifier, else the given one. A long name is
// also found in the form the board's emulator shows it (DOSBox-X's with its long names on).
std::unique_ptr<drives::Drive> make_iso_image_drive(char letter, const std::string& image_path,
                                                    std::optional<std::string> label,
                                                    names::Emulator emulator = names::Emulator::dosbox_074,
                                                    bool emulator_long_names = false);
// The same for the first track of a CUE sheet's BIN (see cue_sheet.h). A sheet that cannot be
// read, whose first track is no MODE1 data track or whose BIN is missing or damaged is a drive
// that is not ready.
std::unique_ptr<drives::Drive> make_cue_bin_drive(char letter, const std::string& cue_path,
                                                  std::optional<std::string> label,
                                                  names::Emulator emulator = names::Emulator::dosbox_074,
                                                  bool emulator_long_names = false);

}  // namespace iso
