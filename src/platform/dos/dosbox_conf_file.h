#pragma once
// The host's part of reading a DOSBox configuration: the files, a line at a time, and the
// directories their mount lines name.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dosbox_conf.h"

namespace dos {

// VOLSWP_DOSBOX_CONF's files ("dosbox.conf:node1.conf"), each read a line at a time (a line
// over longest_conf_line is refused, never read whole) against the directory it is in; a file
// named by a relative path is found from the working directory. A mounted directory or image
// must exist. The first fault is the problem, and then no drive is taken from the files.
//
// The lines are read by the rules of the emulator VOLSWP_EMULATOR names (`named`), else of the
// one whose own keys the files hold, else of dosbox 0.74; then a line that another emulator
// would map otherwise is a problem, since the board may be under that one.
//
// Under DOSBox-X a `working directory option` that moves it at start moves its relative paths
// with it: to the first file's directory (config), to `working directory default` (custom,
// force), to its configuration directory under `config_home` (XDG_CONFIG_HOME) or the home
// directory (userconfig); under `program` a relative path is a fault.
ConfDrives read_dosbox_configuration(std::string_view files, const std::string& working_directory,
                                     const std::optional<std::string>& home,
                                     std::optional<names::Emulator> named = std::nullopt,
                                     const std::optional<std::string>& config_home = std::nullopt);

// The emulator whose own keys or sections the files hold, with what showed it ("dosbox.conf
// line 4: autoexec_section"); a problem when they hold both emulators' keys.
struct Recognition {
    std::optional<names::Emulator> emulator;
    std::string by;
    std::optional<std::string> problem;
};
// One file's lines, for tests; `into` gathers several files' in order.
void recognise_conf_lines(Recognition& into, const std::string& file, const std::vector<std::string>& lines);

}  // namespace dos
