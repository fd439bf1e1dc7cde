#pragma once
// The host's part of reading a DOSBox configuration: the files, a line at a time, and the
// directories their mount lines name.

#include <optional>
#include <string>
#include <string_view>

#include "platform/dos/dosbox_conf.h"

namespace dos {

// VOLSWP_DOSBOX_CONF's files ("dosbox.conf:node1.conf"), each read a line at a time (a line
// over longest_conf_line is refused, never read whole) against the directory it is in; a file
// named by a relative path is found from the working directory. A mounted directory or image
// must exist. The first fault is the problem, and then no drive is taken from the files.
ConfDrives read_dosbox_configuration(std::string_view files, const std::string& working_directory,
                                     const std::optional<std::string>& home);

}  // namespace dos
