// PLACEHOLDER until set-up is built: lets the program link. Delete this file when the real
// set-up functions exist.
#include "setup/setup.h"
namespace setup {
void capture_environment(RunState&) {}
void find_control_file(RunState&) {}
void load_control_file(RunState&) {}
void read_board_configuration(RunState&) {}
}  // namespace setup
