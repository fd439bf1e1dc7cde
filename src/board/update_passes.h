#pragma once
// The passes that rewrite FILES.RA and the FDB<area>.HDR header files.

#include "model/run_state.h"

// Drive 1: every listed area gets drive 1's letter, online for the found disk, else offline;
// counts the area and file totals. Drive 2: the found disk's areas get drive 2's letter and
// go online. Both set the drive's previous disk to the found disk first.
void full_update(RunState&, int drive);

// The previous disk's areas offline, then the found disk's areas online, both with the
// drive's letter; then the previous disk := the found disk.
void change_only_update(RunState&, int drive);
