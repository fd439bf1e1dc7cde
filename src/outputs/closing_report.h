#pragma once
// The end of a run: totals, marker files, display files, disk state, credits.

#include <string>

#include "model/per_drive.h"
#include "model/run_state.h"

namespace outputs {

// Title header, and the totals box unless /FAST.
void totals_step(model::Ui&, bool fast_mode, const model::Totals&);

// The disks the last run recorded, marker files, display files, the new disk state (disks.id
// just before disks.vsw), the credits box, and the cursor where the command prompt takes over.
void closing_report(dos::Host&, model::Ui&, const model::Installation&, const model::PerDrive<int>& disks_now);

// A total in the totals box: the number form up to 9,999,999; from 10,000,000 on, whole
// thousands with "K" ("10000K"), whole millions with "M" from 1,000,000,000 on, and so on
// (G, T, P, E), always at most six digits, so that the total stays inside the box.
std::string total_form(long long);

}  // namespace outputs
