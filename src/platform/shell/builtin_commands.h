#pragma once
// The built-in command interpreter's six commands: set, cd (or chdir), attrib, subst, DIR and
// vol, with the output DOS gives them.

#include <functional>
#include <string>
#include <string_view>

#include "platform/dos/host.h"
#include "platform/shell/command_text.h"

namespace shell {

struct CommandOutput {
    // Takes the text for the output file as the command makes it: lines ending in CR LF.
    std::function<void(std::string_view)> text;
    std::string messages;  // for standard error ("File not found", "Bad command or file name")
};

// Runs the command its word names; an unknown word gives "Bad command or file name".
void dispatch_built_in_command(const dos::Host&, const CommandText&, CommandOutput&);

}  // namespace shell
