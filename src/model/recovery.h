#pragma once
// The error dispatcher: where the run goes on after a failed file or command operation,
// by the error number and the error state.

#include <string>

#include "model/run_state.h"

enum class Recovery { next_probe_entry, empty_drive, volume_label, header_recovery, fatal };

Recovery dispatch(int error_number, ErrorState);

// "Fatal error no. 71 has occured": the number with a blank in place of its sign, or '-'.
std::string fatal_error_text(int error_number);

// The title header, then the fatal-error text in the message box; ends the program.
[[noreturn]] void fatal_error(RunState&, int error_number);
