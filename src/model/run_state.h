#pragma once
// The run state: what lives for the whole run. Everything else a step needs it is handed, and
// what it makes it returns.

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "model/control_tables.h"
#include "model/per_drive.h"
#include "model/ui.h"
#include "platform/dos/host.h"

namespace model {

// The board and the program's files as set-up finds them; fixed from then on.
struct Installation {
    std::string system_directory;        // RA=
    std::string home_directory;          // VOLSWP=, may be empty
    std::string control_file_by_search;  // the control file's path when the drive's search found it
    ControlFile control;
    std::string text_directory;      // from CONFIG.RA, on the system directory's drive
    std::string header_file_prefix;  // the header directory followed by "\FDB"
    std::string disk_state_path;     // disks.vsw in the home directory
    // FDB1.HDR, when set-up counted it among the header files but found none: the run makes it
    // empty before its first change of the board (or before its closing report), never when it
    // stops before that.
    std::string header_file_to_make;
};

// What the totals box shows. A pass counts as it goes, so a pass cut short by an error keeps
// what it counted for the run that goes on after the restart.
struct Totals {
    long long areas = 0;
    long long files = 0;
};

// What the passes stored into one area's record and header file, for the run's last line. Each
// pass leaves all of an area's file records in one state, so which records end up other than
// before the run follows from what its first pass stored and its first and last passes' states.
struct AreaStores {
    char letter_before = ' ';  // as the first pass read it
    char letter_after = ' ';
    bool first_online = false;
    bool last_online = false;
    std::uint64_t first_stored = 0;  // the file records the first pass changed
    std::uint64_t records = 0;       // the file records the last pass found
};

// Area by area (by its number), what the run's passes stored.
using RunChanges = std::map<std::uint64_t, AreaStores>;

// What the run did with a served drive, for its last line: the disk it found there and, for a
// change-only update, the previous disk (0 for a full update); `changed` false when it passed
// over the drive as holding its previous disk.
struct DriveDone {
    bool served = false;
    bool changed = false;
    int disk = 0;
    int from = 0;
};

struct RunState {
    explicit RunState(dos::Host h) : host(std::move(h)) {}

    dos::Host host;
    Ui ui;
    bool fast_mode = false;
    Installation installation;
    // The disk entry in each drive as the last run left it (0 without /FAST), then, drive by
    // drive, the one found there; 0 for none.
    PerDrive<int> previous_disk;
    // The disks the disk-state file recorded at set-up, and whether this run has marked the
    // file unfinished (it does so once, before its first change of the board).
    PerDrive<int> recorded_disk;
    bool marked_unfinished = false;
    Totals totals;
    RunChanges changes;
    PerDrive<DriveDone> done;
};

}  // namespace model
