#pragma once
// The program's standard error and standard output, written line by line as visible_text.

#include <string>
#include <string_view>
#include <vector>

namespace os {

// Lines for standard error, the program's word to whoever started it beside the screen; a
// failure to write them has nowhere to be shown and is passed over. Each line is written as
// visible_text, a line feed in it too, and ended by a line feed (a line feed that ends it is
// that end): only the program's own line ends are raw, so a name or a path from outside never
// makes a line of its own.
void write_standard_error(const std::vector<std::string>& lines);
// Lines for standard output outside a run (the answers to --help, --plan and the like), the same
// way.
void write_standard_output(const std::vector<std::string>& lines);

// The bytes the two write for the lines.
std::string visible_lines(const std::vector<std::string>& lines);

// The lines of a text whose line feeds are all its own (the program's help, a command's
// output): split at each; a last line without its end is a line as well.
std::vector<std::string> lines_of(std::string_view text);

}  // namespace os
