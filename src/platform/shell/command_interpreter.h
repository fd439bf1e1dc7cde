#pragma once
// The command interpreter: the program COMSPEC names (run with "/C" and the text), or, when
// COMSPEC is unset, the built-in interpreter that knows set, cd, attrib, subst, DIR and vol.
// The built-in interpreter takes the text after the last '>' as the output file; nothing in a
// command's arguments can redirect, pipe or chain.

#include <string_view>

#include "platform/dos/host.h"

namespace dos {

inline constexpr std::size_t max_command_length = 124;

// Runs the command text and waits for it. Throws DosError 5 for a text over 124 characters
// or an interpreter that cannot be started. The command's own exit status is not looked at.
void run_command(Host&, std::string_view text);

}  // namespace dos
