#pragma once
// The bytes of a terminal: where a key ends in its input, and its output shown as text.

#include <cstddef>
#include <string>
#include <string_view>

namespace os {

// How many leading bytes of terminal input make up the first key: a whole escape sequence
// (ESC [ ... final, ESC O x, ESC x), a whole UTF-8 character, else one byte. 0 when the bytes
// end inside a key that may still be arriving; an empty text gives 0 as well.
std::size_t terminal_key_length(std::string_view bytes);

// A line as a terminal shows it and obeys nothing in it: printable ASCII and whole UTF-8
// characters stay; every other byte (the C0 controls, line feeds among them, the C1 controls
// and DEL, also as UTF-8, and bytes that are no UTF-8) is shown as \xHH. Whatever a label, a
// path or a command's message holds from outside, the line stays one line and what it looks
// like.
std::string visible_text(std::string_view text);

}  // namespace os
