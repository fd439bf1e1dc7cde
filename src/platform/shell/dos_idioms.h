#pragma once
// The two DOS idioms the phases learn about files and their surroundings with.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/host.h"

namespace shell {

enum class EmptyFile { delete_it, keep_it };

// Open for append and close (a missing file is created empty), then open for reading: a file
// at its end at once counts as missing and, unless kept, is deleted. A file whose text ends
// at once because its first byte is 26 counts as missing too, but is never deleted: it holds
// bytes that are not this test's to throw away.
bool file_exists(dos::Host&, std::string_view path, EmptyFile = EmptyFile::delete_it);

// For a file that is only read: whether it is there with at least one character of text. It is
// opened for reading only, so a missing file is not made and an empty one is not deleted (it
// counts as missing and stays as it is). Failures other than a missing file throw.
bool holds_text(dos::Host&, std::string_view path);

// Runs command + ">" + scratch through the command interpreter, hands the scratch file's lines
// to `line` one at a time as they are read, then closes and deletes it: a long output is never
// held whole. When the interpreter cannot write the scratch file, the scratch file is removed
// and the capture throws that DosError (61 for a full disk, ...).
void for_each_captured_line(dos::Host&, std::string_view command, std::string_view scratch,
                            const std::function<void(const std::string&)>& line);

// The same, with the lines kept, for outputs of a few lines.
std::vector<std::string> capture_command(dos::Host&, std::string_view command, std::string_view scratch);

// The same, for a command whose first line is read without an end test ("cd>drv"): an empty
// output throws input_past_end (62), leaving the scratch file in place; a scratch file that
// cannot be written throws as above.
std::string capture_first_line(dos::Host&, std::string_view command, std::string_view scratch);

// The lines a built-in command prints, caught in memory: no scratch file is made and no
// program is run, for a look at the board that writes nothing. Its failures throw.
std::vector<std::string> built_in_output(dos::Host&, std::string_view command);

}  // namespace shell
