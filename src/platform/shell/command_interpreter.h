#pragma once
// The command interpreter: the program COMSPEC names (run with "/C" and the text), or, when
// COMSPEC is unset, the built-in interpreter that knows set, cd, attrib, subst, DIR and vol.
// The built-in interpreter takes the text after the last '>' as the output file; nothing in a
// command's arguments can redirect, pipe or chain.

#include <optional>
#include <string_view>

#include "platform/dos/host.h"
#include "platform/os/error_numbers.h"

namespace shell {

inline constexpr std::size_t max_command_length = 124;

// Runs the command text and waits for it. Throws DosError 5 for a text over 124 characters
// or an interpreter that cannot be started. The command's own exit status is not looked at.
// Returns the failure to make or write the output file of the built-in interpreter (61 for a
// full disk, 70, 75, 76, ...), which it also reports as "File creation error" on standard
// error as DOS does; a COMSPEC program's output file is that program's business, so nothing
// is known of it here. A built-in command that runs out of descriptors returns 67 the same way:
// its listing is not to be taken for what the drive holds.
std::optional<os::DosError> run_command(dos::Host&, std::string_view text);

}  // namespace shell
