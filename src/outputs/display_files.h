#pragma once
// The two display files for the board's callers, cdin.asc (plain) and cdin.ans (ANSI), made in
// the text directory from the templates of the same names in the home directory.

#include "model/per_drive.h"
#include "model/run_state.h"

namespace outputs {

// The plain display file, then the ANSI one. Without a plain template neither is made; without
// an ANSI template the ANSI display file is not. A template that is itself the display file
// (home directory and text directory the same) is left as it is, and that display file is
// not made. Each display file is written whole or not at all.
void display_files(dos::Host&, const model::Installation&, const model::PerDrive<int>& disks_now);

}  // namespace outputs
