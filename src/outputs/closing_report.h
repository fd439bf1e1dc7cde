#pragma once
// The end of a run: totals, marker files, display files, disk state, credits.

#include "run/run_state.h"

// Title header, and the totals box unless /FAST.
void totals_step(RunState&);
// Recorded disks, marker files, display files, disk state, credits box; ends the program.
[[noreturn]] void closing_report(RunState&);
