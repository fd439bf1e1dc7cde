#pragma once
// The passes that rewrite FILES.RA and the FDB<area>.HDR header files.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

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
    model::RunChanges& changes;
};

// The areas and file records whose bytes differ after the passes from before the run, from
// what the passes stored: an area counts when its drive letter or a file record changed.
struct ChangedCounts {
    long long areas = 0;
    long long records = 0;
};
ChangedCounts changed_counts(const model::RunChanges&);

// How one walk over FILES.RA treats the areas of one group number: whether it gives them
// the walk's drive letter and sets their header files, and to online or offline.
struct AreaChange {
    bool walked = false;
    bool online = false;
};

struct Walk {
    std::function<AreaChange(std::int16_t group)> change;
    char letter = ' ';
};

// The group number of disk entry n; an entry number outside the table names no group.
std::optional<std::int16_t> group_of_entry(const model::ControlFile&, int n);
bool group_is_listed(const model::ControlFile&, std::int16_t group);

// The walks the two updates make, in order: what a run does and a plan predicts.
std::vector<Walk> full_update_walks(const model::ControlFile&, int drive, int found_disk);
std::vector<Walk> change_only_walks(const model::ControlFile&, int drive, int previous_disk, int found_disk,
                                    bool offline_pass);

// Drive 1: every listed area gets drive 1's letter, online for the found disk, else offline;
// the totals start afresh and count its areas and files. Any later drive: the found disk's
// areas get the drive's letter and go online; the totals stay as they are.
void full_update(const PassContext&, int drive, int found_disk);

// The previous disk's areas offline, then the found disk's areas online, both with the
// drive's letter; each of the two passes sets the totals to 0 and counts nothing. Without
// `offline_pass` the first pass is left out, box and all: the previous disk's areas belong to
// a disk that an earlier drive has just found, and taking them offline would undo its pass.
void change_only_update(const PassContext&, int drive, int previous_disk, int found_disk, bool offline_pass = true);

}  // namespace board
