#pragma once
// The drives a drive variable may name besides a directory: an ISO 9660 image file, a CUE/BIN
// image and an optical device. Only the host layer (drives/ and dos/) includes this.

#include <memory>
#include <optional>
#include <string>

#include "platform/drives/drive.h"

namespace dos {

// The image's file tree, read-only. A file that is no readable image is a drive that is not
// ready. The label is the volume identifier, else the given one.
std::unique_ptr<Drive> make_iso_image_drive(char letter, const std::string& image_path,
                                            std::optional<std::string> label);

// The same for the first track of a CUE sheet's BIN (see cue_sheet.h). A sheet that cannot be
// read, whose first track is no MODE1 data track or whose BIN is missing or damaged is a drive
// that is not ready.
std::unique_ptr<Drive> make_cue_bin_drive(char letter, const std::string& cue_path, std::optional<std::string> label);

// The directory where the device is mounted, looked up at each use. No medium, an open tray or
// a device that is not mounted is a drive that is not ready. The label is the medium's volume
// identifier when it can be read, else the given one.
std::unique_ptr<Drive> make_optical_drive(char letter, std::string device_path, std::optional<std::string> label);

// The drive of a drive variable: a directory, an image (ISO or CUE/BIN) or a device, whichever
// the host path names at each use, following links, so a link can be pointed at another image
// between two uses. A path that names nothing is a drive that is not ready.
std::unique_ptr<Drive> make_host_path_drive(char letter, std::string host_path, std::optional<std::string> label);

}  // namespace dos
