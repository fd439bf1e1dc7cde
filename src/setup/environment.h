#pragma once
// The rules by which set-up reads the environment listing and the attribute listing of a
// search for the control file, kept apart from the commands that produce them.

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace setup {

struct Directories {
    std::string system;  // RA=
    std::string home;    // VOLSWP=
};

// Each "set" line upper-cased; "RA=" and "VOLSWP=" at its start give the directories, a later
// line replacing an earlier one. Nothing is trimmed.
Directories directories_from_listing(const std::vector<std::string>& set_lines);

// The first "attrib" line ending in VOLSWP.CTL (any case) gives the file's full path: the line
// without its first 8 columns and the blanks after them. Paths already found empty are passed
// over, so that the next file of that name is taken.
std::optional<std::string> control_file_from_listing(const std::vector<std::string>& attrib_lines,
                                                     const std::set<std::string>& found_empty = {});

}  // namespace setup
