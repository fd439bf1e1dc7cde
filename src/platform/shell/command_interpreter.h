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
// or an interpreter that cannot be started. Returns the failure to make or write the output
// file of the built-in interpreter (61 for a full disk, 70, 75, 76, ...), which it also reports
// as "File creation error" on standard error as DOS does. A COMSPEC program's output file is
// that program's business, but a program that ends with a status other than 0, or is killed,
// returns 5: what its output file holds is not to be read. A built-in command that runs out of
// descriptors returns 67 the same way: its listing is not to be taken for what the drive holds.
[[nodiscard]] std::optional<os::DosError> run_command(dos::Host&, std::string_view text);

// Whether commands run in the program COMSPEC names rather than in the built-in interpreter.
[[nodiscard]] bool runs_a_program(const dos::Host&);

}  // namespace shell
