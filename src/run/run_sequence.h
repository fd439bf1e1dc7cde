#pragma once

#include <string>
#include <string_view>

#include "model/run_state.h"
#include "platform/os/error_numbers.h"

namespace run {

// The whole run, from the first screen to the last; returns the exit code (always 0).
int run_volswp(model::RunState&);

// The command tail with leading blanks removed and a to z in capitals.
std::string command_line(std::string_view tail);

// The fatal-error message in the message box; ends the program, the stop naming the error's
// cause.
[[noreturn]] void fatal_error(model::Ui&, const dos::DosError&);

}  // namespace run
