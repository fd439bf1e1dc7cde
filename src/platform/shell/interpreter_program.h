#pragma once
// The program COMSPEC names, run as the command interpreter.

#include <string>
#include <string_view>

#include "platform/dos/host.h"

namespace shell {

// Runs `program` with "/C" and the text, the environment and the working directory, and waits
// for it. False when this system runs no such program, so that the built-in interpreter runs
// the text: on Windows, COMSPEC names Windows' own cmd.exe, never a DOS interpreter. Throws
// DosError 5 when the program cannot be started.
bool run_interpreter_program(const dos::Host&, const std::string& program, std::string_view text);

}  // namespace shell
