#pragma once
// The two DOS idioms the phases learn about files and their surroundings with.

#include <string>
#include <string_view>
#include <vector>

#include "run/run_state.h"

enum class EmptyFile { delete_it, keep_it };

// Open for append and close (a missing file is created empty), then open for reading: a file
// at its end at once counts as missing and, unless kept, is deleted.
bool file_exists(RunState&, std::string_view path, EmptyFile = EmptyFile::delete_it);

// Runs command + ">" + scratch through the command interpreter, reads the scratch file's lines,
// closes and deletes it.
std::vector<std::string> capture_command(RunState&, std::string_view command, std::string_view scratch);
