#pragma once
// The built-in command interpreter's six commands: set, cd, attrib, subst, DIR and vol, with
// the output DOS gives them.

#include <string>

#include "platform/command_text.h"
#include "platform/host.h"

namespace dos {

struct CommandOutput {
    std::string text;      // what goes to the output file: lines ending in CR LF
    std::string messages;  // for standard error ("File not found", "Bad command or file name")
};

CommandOutput run_builtin(const Host&, const CommandText&);

}  // namespace dos
