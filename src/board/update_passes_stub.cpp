// PLACEHOLDER until the update passes are built: lets the program link. Delete this file when
// the real passes exist.
#include "board/update_passes.h"
void full_update(RunState&, int) {}
void change_only_update(RunState&, int) {}
