// PLACEHOLDER until the probe is built: lets the program link. Delete this file when the real
// probe functions exist.
#include "probe/probe.h"
#include "screen/display.h"
void probe_drive(RunState&, int) { throw screen::EndOfProgram{}; }
void volume_label_step(RunState&) { throw screen::EndOfProgram{}; }
void empty_drive_handling(RunState&) {}
void not_changed_pause(RunState&) {}
