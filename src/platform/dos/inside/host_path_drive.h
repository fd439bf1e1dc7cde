#pragma once
// The drive of a drive variable, whichever kind its host path names at each use. Only the host
// layer (dos/) includes this; the build keeps it there.

#include <memory>
#include <optional>
#include <string>

#include "platform/drives/drive.h"
#include "platform/names/emulator_kind.h"

namespace dos {

// The drive of a drive variable: of whichever kind (drives/drive_kind.h) the host path names at
// each use, following links, so a link can be pointed at another image between two uses. A
// path that names nothing is a drive that is not ready. Names are also found in the forms the
// board's emulator shows them.
std::unique_ptr<drives::Drive> make_host_path_drive(char letter, std::string host_path,
                                                    std::optional<std::string> label,
                                                    names::Emulator emulator = names::Emulator::dosbox_074,
                                                    bool emulator_long_names = false);

}  // namespace dos
