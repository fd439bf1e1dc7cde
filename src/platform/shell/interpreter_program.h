#pragma once
// The program COMSPEC names, run as the command interpreter.

#include <optional>
#include <string>
#include <string_view>

#include "platform/dos/host.h"
#include "platform/os/error_numbers.h"

namespace shell {

// Whether this system runs the program COMSPEC names at all: on Windows COMSPEC names Windows'
// own cmd.exe, never a DOS interpreter, and the built-in interpreter runs every command.
[[nodiscard]] bool interpreter_programs_run_here();

// Runs `program` with "/C" and the text, the environment and the working directory, and waits
// for it. A program that ends with a status other than 0, or is killed, did not finish its
// output file: that failure (5) is returned, so that nothing reads the file. Throws DosError 5
// when the program cannot be started.
[[nodiscard]] std::optional<os::DosError> run_interpreter_program(const dos::Host&, const std::string& program,
                                                                  std::string_view text);

}  // namespace shell
