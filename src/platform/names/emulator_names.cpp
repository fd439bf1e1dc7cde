#include "platform/names/emulator_names.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "rules/name_rules.h"

namespace names {

namespace {

constexpr std::size_t base_length = 8;
constexpr std::size_t extension_with_dot = 4;
constexpr std::size_t dos_name_length = 12;

// strncmp's answer for the two names as C strings.
int compare_prefix(std::string_view a, std::string_view b, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
        const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
        if (x != y) return x < y ? -1 : 1;
        if (x == 0) return 0;
    }
    return 0;
}

// Whether `name` is alike to the earlier short name: the emulator compares as many characters
// as come before the short name's "~", or as many as the name's part before its dot (at most
// 8) leaves beside the short name's number, whichever is more.
int compare_with_short(std::string_view name, std::string_view short_name) {
    const std::size_t tilde = short_name.find('~');
    if (tilde == std::string_view::npos)
        return compare_prefix(name, short_name, std::max(name.size(), short_name.size()) + 1);
    const std::size_t number_end = short_name.find('.', tilde);
    const auto number_size =
        static_cast<long>((number_end == std::string_view::npos ? short_name.size() : number_end) - tilde);
    const auto base = static_cast<long>(
        std::min(name.find('.') == std::string_view::npos ? name.size() : name.find('.'), base_length));
    const long count = std::max(static_cast<long>(tilde), base - number_size);
    return compare_prefix(name, short_name, static_cast<std::size_t>(count));
}

void drop_trailing_dot(std::string& name) {
    if (!name.empty() && name.back() == '.') name.pop_back();
}

// Code page 437's upper half, by the character each byte stands for.
constexpr std::array<char32_t, 128> code_page_437_upper = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// The next character of UTF-8 text at `at`, moving past it; none for bytes that are no UTF-8
// (a stray continuation, a sequence cut short, an overlong or surrogate form).
std::optional<char32_t> next_character(std::string_view text, std::size_t& at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char first = byte(at);
    std::size_t length = 0;
    char32_t c = 0;
    if (first < 0x80) length = 1, c = first;
    else if ((first & 0xE0) == 0xC0) length = 2, c = first & 0x1Fu;
    else if ((first & 0xF0) == 0xE0) length = 3, c = first & 0x0Fu;
    else if ((first & 0xF8) == 0xF0) length = 4, c = first & 0x07u;
    else return std::nullopt;
    if (at + length > text.size()) return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return std::nullopt;
        c = (c << 6) | (byte(at + i) & 0x3Fu);
    }
    constexpr std::array<char32_t, 5> least = {0, 0, 0x80, 0x800, 0x10000};
    if (c < least[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
    at += length;
    return c;
}

// DOSBox-X shows these as "_" in a short name, and a name with one is long.
constexpr std::string_view unshown_on_host = "\"+=,;:<>[]|\\?*";

// Whether the name (upper-cased, without blanks) is no plain 8.3 name by DOSBox-X's rules: a
// second dot, a character it does not show, or a part over 8 or 3.
bool not_plain_8_3(std::string_view name) {
    if (name.find_first_of(unshown_on_host) != std::string_view::npos) return true;
    const std::size_t dot = name.find('.');
    if (dot == std::string_view::npos) return name.size() > base_length;
    return name.find('.', dot + 1) != std::string_view::npos || dot > base_length ||
           name.size() - dot > extension_with_dot;
}

void drop_leading_dots(std::string& name) {
    name.erase(0, name.find_first_not_of('.') == std::string::npos ? name.size() : name.find_first_not_of('.'));
}

template <class Packed>
Packed packed(std::string_view name) {
    Packed p{};
    name.copy(p.data(), std::min(name.size(), p.size()));
    return p;
}

}  // namespace

HostNameRules host_name_rules(Emulator emulator) {
    switch (emulator) {
    case Emulator::dosbox_074: return {};
    case Emulator::dosbox_staging_082: return {.dot_names_hidden = true};
    case Emulator::dosbox_staging: return {.code_page_437 = true, .dot_names_hidden = true};
    case Emulator::dosbox_x: return {.code_page_437 = true, .more_long_names = true, .dot_entries_counted = true};
    }
    return {};
}

std::optional<std::string> code_page_437_name(std::string_view utf8_name) {
    std::string out;
    out.reserve(utf8_name.size());
    for (std::size_t at = 0; at < utf8_name.size();) {
        const std::optional<char32_t> c = next_character(utf8_name, at);
        if (!c) return std::nullopt;
        if (*c < 0x80) {
            out += static_cast<char>(*c);
            continue;
        }
        const auto* place = std::find(code_page_437_upper.begin(), code_page_437_upper.end(), *c);
        if (place == code_page_437_upper.end()) return std::nullopt;
        out += static_cast<char>(0x80 + (place - code_page_437_upper.begin()));
    }
    return out;
}

bool listed_by_dir(std::string_view host_name, Emulator emulator) {
    return !(host_name_rules(emulator).dot_names_hidden && host_name.starts_with('.'));
}

// The emulator's binary search among the long names so far, sorted by their short forms, and
// from the alike one it lands on forward while they stay alike: one more than the last one's.
int EmulatorShortNames::number_for(const std::string& name) const {
    long low = 0;
    long high = static_cast<long>(long_names_.size()) - 1;
    int found = 0;
    while (low <= high) {
        long mid = (low + high) / 2;
        const int order = compare_with_short(name, long_names_[static_cast<std::size_t>(mid)].short_name);
        if (order > 0) {
            low = mid + 1;
        } else if (order < 0) {
            high = mid - 1;
        } else {
            do {
                found = long_names_[static_cast<std::size_t>(mid)].number;
                ++mid;
            } while (static_cast<std::size_t>(mid) < long_names_.size() &&
                     compare_with_short(name, long_names_[static_cast<std::size_t>(mid)].short_name) == 0);
            break;
        }
    }
    return found + 1;
}

// The emulator looks for the name among the entries so far by a binary search of them in the
// directory's order, which is not sorted: it finds what that search finds.
bool EmulatorShortNames::shown_before(const std::string& name) const {
    long low = 0;
    long high = static_cast<long>(shown_.size()) - 1;
    const ShownName wanted = packed<ShownName>(name);
    while (low <= high) {
        const long mid = (low + high) / 2;
        const int order = std::memcmp(wanted.data(), shown_[static_cast<std::size_t>(mid)].data(), wanted.size());
        if (order > 0) low = mid + 1;
        else if (order < 0) high = mid - 1;
        else return true;
    }
    return false;
}

// DOSBox-X's further long names lose their leading dots and show "_" for what it cannot show.
bool EmulatorShortNames::long_by_more_rules(std::string& name) const {
    if (!rules_.more_long_names || !not_plain_8_3(name)) return false;
    drop_leading_dots(name);
    for (char& c : name)
        if (unshown_on_host.find(c) != std::string_view::npos) c = '_';
    return true;
}

std::optional<std::string> EmulatorShortNames::next(std::string_view host_name) {
    if (host_name == "." || host_name == "..") {
        if (rules_.dot_entries_counted && shown_.size() < most_long_names * 10)
            shown_.push_back(packed<ShownName>(host_name));
        return std::nullopt;
    }
    std::optional<std::string> converted;
    if (rules_.code_page_437 && !(converted = code_page_437_name(host_name))) return std::nullopt;
    std::string name = rules::upper_case(converted ? *converted : host_name);
    const std::size_t before = name.size();
    std::erase(name, ' ');
    bool long_name = name.size() != before;
    long_name = long_by_more_rules(name) || long_name;
    std::size_t dot = name.find('.');
    if (dot != std::string::npos && name.size() - dot > extension_with_dot) {
        drop_leading_dots(name);
        long_name = true;
        dot = name.find('.');
    }
    const std::size_t base = dot == std::string::npos ? name.size() : dot;
    long_name = long_name || base > base_length;
    if (!long_name) {
        std::string plain = name;
        drop_trailing_dot(plain);
        long_name = shown_before(plain);
    }
    std::string shown = name;
    if (long_name) {
        const int number = number_for(name);
        const std::string digits = std::to_string(number);
        const std::size_t kept = base + digits.size() + 1 > base_length ? base_length - digits.size() - 1 : base;
        shown = name.substr(0, kept) + "~" + digits;
        if (dot != std::string::npos) {
            shown += name.substr(name.rfind('.'), extension_with_dot);
            if (shown.size() > dos_name_length) shown.resize(dos_name_length);
        }
        if (long_names_.size() < most_long_names) {
            const auto at = std::upper_bound(long_names_.begin(), long_names_.end(), shown,
                                             [](const std::string& s, const Numbered& n) { return s < n.short_name; });
            long_names_.insert(at, Numbered{shown, number});
        }
    }
    drop_trailing_dot(shown);
    if (shown_.size() < most_long_names * 10) shown_.push_back(packed<ShownName>(shown));
    return shown;
}

std::string emulator_iso_name(std::string_view plain_name, Emulator emulator) {
    std::string name(plain_name);
    const std::size_t dot = name.find('.');
    if (emulator != Emulator::dosbox_074) {
        if (dot == std::string::npos && name.size() > base_length) name.resize(base_length);
        if (dot != std::string::npos && name.size() - dot > extension_with_dot) name.resize(dot + extension_with_dot);
    }
    if (dot != std::string::npos && dot > base_length) name.erase(base_length, dot - base_length);
    if (name.size() > dos_name_length) name.resize(dos_name_length);
    return name;
}

std::optional<std::string> indexed_iso_short_name(std::string_view plain_name, std::size_t index) {
    constexpr std::string_view unshown = "\"+=,;:<>[]|\\?* ";
    const std::size_t dot = plain_name.find('.');
    const std::size_t base = dot == std::string_view::npos ? plain_name.size() : dot;
    const bool long_name =
        base > base_length ||
        (dot != std::string_view::npos &&
         (plain_name.size() - dot > extension_with_dot || plain_name.find('.', dot + 1) != std::string_view::npos)) ||
        plain_name.find_first_of(unshown) != std::string_view::npos;
    if (!long_name) return std::nullopt;
    // The part before the last dot, without its dots, before the number: A.B.C is AB~3.C.
    const std::string digits = "~" + std::to_string(index);
    std::string shown = rules::upper_case(plain_name.substr(0, plain_name.rfind('.')));
    std::erase(shown, '.');
    shown.resize(std::min(shown.size(), base_length - std::min(digits.size(), base_length)));
    for (char& c : shown)
        if (unshown.find(c) != std::string_view::npos) c = '_';
    shown += digits;
    if (dot != std::string_view::npos) {
        std::string extension = rules::upper_case(plain_name.substr(plain_name.rfind('.') + 1, 3));
        for (char& c : extension)
            if (unshown.find(c) != std::string_view::npos) c = '_';
        if (!extension.empty()) shown += "." + extension;
    }
    return shown;
}

}  // namespace names
