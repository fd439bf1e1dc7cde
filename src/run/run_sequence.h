#pragma once

#include "model/run_state.h"

// The whole run, from the first screen to the last; returns the exit code (always 0).
int run_volswp(RunState&);

// The command tail with leading blanks removed and a to z in capitals.
std::string command_line(std::string_view tail);
