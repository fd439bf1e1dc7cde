#pragma once
// The drive of an optical device, reached through the directory where it is mounted.

#include <memory>
#include <optional>
#include <string>

#include "platform/drives/drive.h"
#include "platform/names/emulator_kind.h"

namespace optical {

// The directory where the device is mounted, looked up at each use. No medium, an open tray or
// a device that is not mounted is a drive that is not ready. The label is the medium's volume
// identifier when it can be read, else the given one. Its names are also found as DOS under
// the board's emulator shows those of the mounted directory.
std::unique_ptr<drives::Drive> make_optical_drive(char letter, std::string device_path,
                                                  std::optional<std::string> label,
                                                  names::Emulator emulator = names::Emulator::dosbox_074);

}  // namespace optical
