#pragma once
// The passes that rewrite FILES.RA and the FDB<area>.HDR header files.

#include "model/run_state.h"

namespace board {

// Drive 1: every listed area gets drive 1's letter, online for the found disk, else offline;
// the totals start afresh and count its areas and files. Drive 2: the found disk's areas get
// drive 2's letter and go online; the totals stay as they are.
void full_update(dos::Host&, model::Ui&, const model::Installation&, int drive, int found_disk, model::Totals&);

// The previous disk's areas offline, then the found disk's areas online, both with the
// drive's letter; each of the two passes sets the totals to 0 and counts nothing.
void change_only_update(dos::Host&, model::Ui&, const model::Installation&, int drive, int previous_disk,
                        int found_disk, model::Totals&);

}  // namespace board
