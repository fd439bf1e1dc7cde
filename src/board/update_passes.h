#pragma once
// The passes that rewrite FILES.RA and the FDB<area>.HDR header files.

#include <cstdint>
#include <functional>
#include <optional>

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
// the totals start afresh and count its areas and files. Any later drive: the found disk's
// areas get the drive's letter and go online; the totals stay as they are.
void full_update(const PassContext&, int drive, int found_disk);

// Whether the change-only update takes the previous disk's areas offline first.
enum class OfflinePass { run, left_out };

// The previous disk's areas offline (unless left out), then the found disk's areas online, both
// with the drive's letter; each pass run sets the totals to 0 and counts nothing.
void change_only_update(const PassContext&, int drive, int previous_disk, int found_disk,
                        OfflinePass = OfflinePass::run);

// The group number of disk entry n; an entry number outside the table names no group.
std::optional<std::int16_t> group_of_entry(const model::ControlFile&, int n);

}  // namespace board
