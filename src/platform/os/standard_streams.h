#pragma once
// The program's standard error and standard output, written as visible_text.

#include <string_view>

namespace os {

// Text for standard error, the program's word to whoever started it beside the screen; a
// failure to write it has nowhere to be shown and is passed over. Written as visible_text.
void write_standard_error(std::string_view text);
// Text for standard output outside a run (the answers to --help and the like), also as
// visible_text.
void write_standard_output(std::string_view text);

}  // namespace os
