/*
 * Splits DOS paths into a drive, a rooted flag and names, and builds full paths, DIR names and
 * wildcard matches from names, all as text without a look at a disk. Parsing keeps "." and "..",
 * so apply_dots has to run before full_dos_path, which would write the dots out as they stand.
 * Pattern matching and the 8.3 rules share one split at the last dot and so agree on where an
 * extension begins.
 */
#include "platform/dos/dos_path.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "platform/os/error_numbers.h"

namespace dos {

namespace {

// The drive's colon is cut off before names are checked, so a colon met here is misplaced, as in
// "C:A:B".
constexpr std::string_view forbidden_in_names = "\"<>|:";
constexpr std::string_view wildcard_characters = "*?";
constexpr std::string_view allowed_8_3_punctuation = "!#$%&'()-@^_`{}~";
constexpr std::size_t base_length_8_3 = 8;
constexpr std::size_t extension_length_8_3 = 3;
constexpr std::size_t short_form_kept = 6;

bool is_separator(char c) { return c == '\\' || c == '/'; }

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool is_good_name(std::string_view name, Wildcards wildcards) {
    for (char c : name) {
        // Where char is signed, a byte from 128 up would be negative and pass for a control
        // character.
        const auto b = static_cast<unsigned char>(c);
        if (b < 32 || forbidden_in_names.find(c) != std::string_view::npos) return false;
    }
    return wildcards == Wildcards::allowed || !has_wildcards(name);
}

bool usable_8_3(char c) {
    const auto b = static_cast<unsigned char>(c);
    return (c >= '0' && c <= '9') || is_letter(c) ||
           (b < 128 && allowed_8_3_punctuation.find(c) != std::string_view::npos);
}

// Glob of one part (name or extension): '*' any run, '?' one character or nothing at the end.
// Only the last '*' is a point to come back to: a pattern of many stars against a name it does
// not match takes time in proportion to the pattern times the name, not exponential time.
bool part_matches(std::string_view p, std::string_view s) {
    std::size_t pi = 0, si = 0;
    std::size_t star = std::string_view::npos;  // the pattern just behind the last '*'
    std::size_t star_s = 0;                     // where the name stood when that '*' was met
    // "a*bc" against "abbc": the '*' first takes nothing, "b" fits but "c" fails on the second
    // "b"; the '*' then takes the first "b", and "bc" fits the rest.
    while (si < s.size()) {
        if (pi < p.size() && p[pi] == '*') {
            star = ++pi;
            star_s = si;
        } else if (pi < p.size() && (p[pi] == '?' || rules::upper(p[pi]) == rules::upper(s[si]))) {
            ++pi;
            ++si;
        } else if (star != std::string_view::npos) {
            pi = star;  // the last '*' takes one more character
            si = ++star_s;
        } else {
            return false;
        }
    }
    // The name is used up: what is left of the pattern must match nothing.
    while (pi < p.size() && (p[pi] == '*' || p[pi] == '?')) ++pi;
    return pi == p.size();
}

// A name split at its last dot.
struct BaseAndExtension {
    std::string_view base;
    std::string_view extension;
    bool has_dot;
};

BaseAndExtension split_extension(std::string_view name) {
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos) return {name, {}, false};
    return {name.substr(0, dot), name.substr(dot + 1), true};
}

std::string padded(std::string text, std::size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

// The limit counts characters kept, so unusable ones are skipped without using up room.
std::string usable_upper(std::string_view text, std::size_t at_most) {
    std::string out;
    for (char c : text) {
        if (out.size() >= at_most) break;
        if (usable_8_3(c)) out += rules::upper(c);
    }
    return out;
}

}  // namespace

bool has_wildcards(std::string_view name) { return name.find_first_of(wildcard_characters) != std::string_view::npos; }

DosPath parse_dos_path(std::string_view text, Wildcards wildcards) {
    std::optional<DosPath> path = try_parse_dos_path(text, wildcards);
    if (!path) throw os::DosError{os::error::bad_file_name};
    return std::move(*path);
}

std::optional<DosPath> try_parse_dos_path(std::string_view text, Wildcards wildcards) {
    DosPath path;
    // "C:RA" gives drive C, not rooted, and the name RA; "C:\RA" differs only in being rooted.
    if (text.size() >= 2 && text[1] == ':') {
        if (!is_letter(text[0])) return std::nullopt;
        path.drive = rules::upper(text[0]);
        text.remove_prefix(2);
    }
    path.rooted = !text.empty() && is_separator(text.front());
    std::size_t start = 0;
    // Runs one step past the text, so that the end closes the last name as a separator would.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !is_separator(text[i])) continue;
        std::string_view name = text.substr(start, i - start);
        start = i + 1;
        if (name.empty()) continue;
        if (!is_good_name(name, wildcards)) return std::nullopt;
        path.names.emplace_back(name);
    }
    return path;
}

rules::Names apply_dots(rules::Names base, const rules::Names& names) {
    for (const auto& name : names) {
        if (name == ".") continue;
        if (name == "..") {
            if (!base.empty()) base.pop_back();
            continue;
        }
        base.push_back(name);
    }
    return base;
}

bool matches_pattern(std::string_view pattern, std::string_view name) {
    const BaseAndExtension p = split_extension(pattern);
    const BaseAndExtension n = split_extension(name);
    // "README" therefore matches README.TXT, while "README." has an empty extension pattern and
    // matches only a name with no extension.
    const std::string_view extension_pattern = p.has_dot ? p.extension : std::string_view("*");
    return part_matches(p.base, n.base) && part_matches(extension_pattern, n.extension);
}

bool fits_8_3(std::string_view name) {
    const BaseAndExtension n = split_extension(name);
    // An empty base rules out ".profile"; "a.b.c" fails below, as its base "a.b" holds a dot.
    if (n.base.empty() || n.base.size() > base_length_8_3 || n.extension.size() > extension_length_8_3) return false;
    for (char c : n.base)
        if (!usable_8_3(c)) return false;
    for (char c : n.extension)
        if (!usable_8_3(c)) return false;
    return true;
}

std::string dir_listing_name(std::string_view name, int short_form_number) {
    const BaseAndExtension n = split_extension(name);
    if (fits_8_3(name)) {
        return padded(rules::upper_case(n.base), base_length_8_3) + " " +
               padded(rules::upper_case(n.extension), extension_length_8_3);
    }

    std::string number = "~";
    number += std::to_string(short_form_number);
    // "~1" leaves room for 6 characters and "~12" for 5. A number text of 8 or more leaves none;
    // without that test the unsigned subtraction could wrap around.
    const std::size_t kept =
        number.size() >= base_length_8_3 ? 0 : std::min(short_form_kept, base_length_8_3 - number.size());
    // A name such as ".profile" has no base, so its extension supplies the letters: "PROFIL~1"
    // with a blank extension. "long file.text" becomes "LONGFI~1 TEX".
    std::string base = usable_upper(n.base.empty() ? n.extension : n.base, kept);
    const std::string extension = n.base.empty() ? std::string() : usable_upper(n.extension, extension_length_8_3);
    return padded(base + number, base_length_8_3) + " " + padded(extension, extension_length_8_3);
}

bool fits_dos_path(const rules::Names& names) {
    std::size_t length = 3;  // "E:\"
    // E:\SHARE\INDEX.TXT counts 3 + 5 + 1 + 9 = 18. Counting stops once the limit is passed.
    for (std::size_t i = 0; i < names.size() && length <= longest_dos_path; ++i)
        length += names[i].size() + (i > 0 ? 1 : 0);
    return length <= longest_dos_path;
}

std::string full_dos_path(char drive, const rules::Names& names) {
    // The braces make a string of these two characters; parentheses would take the first as a
    // repeat count.
    std::string out{rules::upper(drive), ':'};
    if (names.empty()) return out + "\\";
    for (const auto& name : names) {
        out += '\\';
        out += rules::upper_case(name);
    }
    return out;
}

}  // namespace dos
