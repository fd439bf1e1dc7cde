#pragma once
// The passes that rewrite FILES.RA and the FDB<area>.HDR header files.

#include <functional>

#include "model/run_state.h"

namespace board {

// Called before a pass changes a byte of FILES.RA or of a header file (at least once for each
// stretch of a file that it changes, never for a file it leaves as it is); the run marks the
// disk-state file unfinished at the first call.
using BeforeWriting = std::function<void()>;

// What the passes work on, and the totals they count into.
struct PassContext {
    dos::Host& host;
    model::Ui& ui;
    const model::Installation& installation;
    model::Totals& totals;
    BeforeWriting before_writing;
};

// Drive 1: every listed area gets drive 1's letter, online for the found disk, else offline;
// the totals start afresh and count its areas and files. Drive 2: the found disk's areas get
// drive 2's letter and go online; the totals stay as they are.
void full_update(const PassContext&, int drive, int found_disk);

// The previous disk's areas offline, then the found disk's areas online, both with the
// drive's letter; each of the two passes sets the totals to 0 and counts nothing.
void change_only_update(const PassContext&, int drive, int previous_disk, int found_disk);

}  // namespace board
