// PLACEHOLDER until the outputs are built: lets the program link. Delete this file when the
// real closing-report functions exist.
#include "outputs/closing_report.h"
#include "screen/display.h"
void totals_step(RunState&) {}
void closing_report(RunState&) { throw screen::EndOfProgram{}; }
