#pragma once
// DOS paths as text: "E:\SHARE\INDEX.TXT", "x.lax", "\RA\FILES", "C:RA/FILES". The rules here
// are pure (no file system); host.cpp walks the parsed names on a drive.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/name_rules.h"

namespace dos {

struct DosPath {
    std::optional<char> drive;  // the letter, upper case, when the path names one
    bool rooted = false;        // a leading separator: starts at the drive's root
    rules::Names names;         // as written; "." and ".." kept, empty names dropped
};

enum class Wildcards { refused, allowed };

// Splits a DOS path. Throws DosError 64 (bad file name) for a drive part that is no letter,
// a colon inside a name, control characters, a NUL or one of " < > | in a name, and * or ?
// unless wildcards are allowed (the patterns of DIR and attrib).
DosPath parse_dos_path(std::string_view text, Wildcards = Wildcards::refused);
// The same, giving nothing for a text that is no path, for callers to whom such a text is no
// failure (a name in a message, a path that may not be there).
[[nodiscard]] std::optional<DosPath> try_parse_dos_path(std::string_view text, Wildcards = Wildcards::refused);
bool has_wildcards(std::string_view name);

// The names from the root that `names` leads to from directory `base`: "." stays, ".." goes
// up one level and never above the root.
rules::Names apply_dots(rules::Names base, const rules::Names& names);

// DOS wildcard match, case ignored: name and extension (split at the last dot) are matched
// separately; '*' stands for any run of characters, '?' for one character or, at the end of
// the name or extension, for nothing. A pattern without a dot has the extension "*".
bool matches_pattern(std::string_view pattern, std::string_view name);

// The 8.3 name DIR shows: name and extension upper case, name padded to 8, a blank, extension
// padded to 3. A name that does not fit 8.3 gets a short form: the first six usable characters,
// "~", a number, and the first three characters of its extension.
std::string dir_listing_name(std::string_view name, int short_form_number = 1);
bool fits_8_3(std::string_view name);

// "C:\" for the root, "C:\SRV\RA" below it: the letter and the names upper case.
std::string full_dos_path(char drive, const rules::Names& names);

// The longest full path DOS opens, its drive and its last name included: a longer one is not
// there for DOS (path not found, 76). The probe passes over such a path without a lookup; the
// other operations take the host's longer paths as they come.
inline constexpr std::size_t longest_dos_path = 80;
// Whether the names from a drive's root make a full path DOS opens ("E:\" and the names with a
// backslash between each two).
bool fits_dos_path(const rules::Names& names);

}  // namespace dos
