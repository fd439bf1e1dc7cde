// PLACEHOLDER until the outputs are built: lets the program link. Delete this file when the
// real disk-state and closing-report functions exist.
#include "outputs/closing_report.h"
#include "outputs/disk_state.h"
#include "screen/display.h"
void load_previous_disks(RunState&) {}
void read_recorded_disks(RunState&) {}
void save_disk_state(RunState&) {}
std::string disk_state_text(int, int) { return {}; }
void totals_step(RunState&) {}
void closing_report(RunState&) { throw screen::EndOfProgram{}; }
