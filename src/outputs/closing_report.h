#pragma once
// The end of a run: totals, marker files, display files, disk state, credits.

#include <string>

#include "model/run_state.h"

// Title header, and the totals box unless /FAST.
void totals_step(RunState&);
// Recorded disks, marker files, display files, disk state, credits box; ends the program.
[[noreturn]] void closing_report(RunState&);

// A total in the totals box: the number form up to 9,999,999; from 10,000,000 on, whole
// thousands with "K" ("10000K"), whole millions with "M" from 1,000,000,000 on, and so on
// (G, T, P, E), always at most six digits, so that the total stays inside the box.
std::string total_form(long long);
