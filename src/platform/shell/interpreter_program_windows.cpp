// On Windows COMSPEC names Windows' own command interpreter (cmd.exe), which knows none of the
// board's DOS drives: the built-in interpreter runs every command.

#include "platform/os/error_numbers.h"
#include "platform/shell/interpreter_program.h"

namespace shell {

bool interpreter_programs_run_here() { return false; }

std::optional<os::DosError> run_interpreter_program(const dos::Host&, const std::string&, std::string_view) {
    return os::DosError{os::error::illegal_function_call};
}

}  // namespace shell
