#pragma once
// The text rules the control file, the command listings, CONFIG.RA and the screens are read
// and built by.

#include <cstddef>
#include <string>
#include <string_view>

#include "rules/name_rules.h"

namespace rules {

// The last n characters, the whole text when it is shorter.
inline std::string_view last_characters(std::string_view text, std::size_t n) {
    return text.size() <= n ? text : text.substr(text.size() - n);
}

// The drive letter and colon a path begins with ("E:" of "E:\SHARE"), as far as the text goes.
inline std::string drive_part(std::string_view path) { return std::string(path.substr(0, 2)); }

// A decimal digit, '0' to '9', whatever the locale.
inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A blank between words: a space or a tab.
inline bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The text without the characters of `cut` at either end (blanks by default).
inline std::string_view trimmed(std::string_view text, std::string_view cut = " \t") {
    const std::size_t first = text.find_first_not_of(cut);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(cut) - first + 1);
}

// The text without the spaces at its front (tabs stay).
inline std::string_view without_leading_spaces(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    return text;
}

}  // namespace rules
