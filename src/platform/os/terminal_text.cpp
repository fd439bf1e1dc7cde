#include "platform/os/terminal_text.h"

#include <algorithm>

namespace os {

namespace {

constexpr char escape = 0x1b;

bool is_continuation_byte(unsigned char b) { return (b & 0xC0) == 0x80; }

// The bytes of the whole UTF-8 character that `bytes` begins with: 1 for ASCII, 2 to 4 for a
// well-formed sequence (no overlong form, no surrogate, nothing past U+10FFFF), 0 for a byte
// that begins none.
std::size_t utf8_character_length(std::string_view bytes) {
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = at(0);
    if (lead < 0x80) return 1;
    const std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                               : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                              : 0;
    if (length == 0 || bytes.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i)
        if (!is_continuation_byte(at(i))) return 0;
    // The second byte's range rules out the overlong forms, the surrogates and what lies
    // beyond U+10FFFF.
    const unsigned char second = at(1);
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) || (lead == 0xF0 && second < 0x90) ||
        (lead == 0xF4 && second > 0x8F))
        return 0;
    return length;
}

}  // namespace

std::size_t terminal_key_length(std::string_view bytes) {
    if (bytes.empty()) return 0;
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    if (bytes[0] == escape) {
        if (bytes.size() == 1) return 0;
        if (bytes[1] == '[') {
            // The Linux console's function keys: ESC [ [ letter.
            if (bytes.size() >= 3 && bytes[2] == '[') return bytes.size() >= 4 ? 4 : 0;
            for (std::size_t i = 2; i < bytes.size(); ++i)
                if (at(i) >= 0x40 && at(i) <= 0x7e) return i + 1;
            return 0;
        }
        if (bytes[1] == 'O') return bytes.size() >= 3 ? 3 : 0;
        return 2;  // Alt with a key
    }
    const unsigned char lead = at(0);
    if (lead < 0xC0 || lead >= 0xF8) return 1;
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    for (std::size_t i = 1; i < length; ++i) {
        if (i >= bytes.size()) return 0;
        if (!is_continuation_byte(at(i))) return 1;
    }
    return length;
}

std::string visible_text(std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = utf8_character_length(text.substr(i));
        const bool shown = n > 1 ? !(at(i) == 0xC2 && at(i + 1) < 0xA0)  // C1 controls as UTF-8
                                 : n == 1 && at(i) >= 0x20 && at(i) < 0x7F;
        if (shown) {
            out.append(text.substr(i, n));
            i += n;
            continue;
        }
        for (const std::size_t end = i + std::max<std::size_t>(n, 1); i < end; ++i)
            out.append({'\\', 'x', hex[at(i) >> 4], hex[at(i) & 0xF]});
    }
    return out;
}

}  // namespace os
