#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "board/update_passes.h"
#include "model/run_state.h"
#include "platform/os/error_numbers.h"
#include "platform/os/local_time.h"

namespace run {

// The exit status: the run reached its end (or a switch answered), it stopped before changing
// a byte of the board, it stopped after changing the board (disks.vsw holds the mark that makes
// the next run repair it).
inline constexpr int exit_completed = 0;
inline constexpr int exit_board_untouched = 1;
inline constexpr int exit_board_changed = 2;

// The whole run, from the first screen to the last; returns the exit status.
[[nodiscard]] int run_volswp(model::RunState&);

// What a drive's probe leads to: a full update when the drive has no previous disk, the
// not-changed pause when it holds that disk, else the change-only update.
enum class Update { full, not_changed, change_only };
Update update_for(int previous_disk, int found_disk);

// Whether drive d's change-only update takes its previous disk's areas offline: not when an
// earlier drive has found a disk of that group in this pass over the drives (the drives have
// exchanged their disks), since that would take a present disk offline.
bool keeps_offline_pass(const model::ControlFile&, const model::PerDrive<int>& found, int drive, int previous_disk);

// The line for standard error when the command tail is no switch: the run goes on (as a full
// run), and the sysop learns of the slip.
[[nodiscard]] std::optional<std::string> unknown_word_line(std::string_view tail);

// The command tail with leading blanks removed and a to z in capitals.
std::string command_line(std::string_view tail);

// The line a run that reaches its end writes last on standard error, for cron mail, logs and
// the journal: "volswp: 2027-01-04 05:31:07 E: SIMTEL full update; F: GAMES not changed;
// G: CICA change-only update from UTILS; 12 areas and 3400 file records changed; exit 0".
std::string end_line(const os::LocalTime&, const model::ControlFile&, const model::PerDrive<model::DriveDone>&,
                     const board::ChangedCounts&);

// The fatal-error message in the message box; ends the program, the stop naming the error's
// cause.
[[noreturn]] void fatal_error(model::Ui&, const os::DosError&);

}  // namespace run
