// On Windows COMSPEC names Windows' own command interpreter (cmd.exe), which knows none of the
// board's DOS drives: the built-in interpreter runs every command.

#include "platform/shell/interpreter_program.h"

namespace shell {

bool run_interpreter_program(const dos::Host&, const std::string&, std::string_view) { return false; }

}  // namespace shell
