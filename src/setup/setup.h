#pragma once
// Set-up, after the command line: environment and control-file discovery, the control file,
// the board configuration and header directory. Ends the program itself (a message box or
// the fatal-error message) when something is missing.

#include "model/run_state.h"

namespace setup {

// System and home directory from "set>x.lax".
void capture_environment(RunState&);
// The control file in the home or current directory, else by "attrib ...\volswp.ctl/s".
void find_control_file(RunState&);
// Reads the control file at the control-file path into the disk and drive tables.
void load_control_file(RunState&);
// System-directory test, CONFIG.RA, header directory (with SUBST and HDRPATH).
void read_board_configuration(RunState&);

}  // namespace setup
