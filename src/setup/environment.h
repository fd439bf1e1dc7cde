#pragma once
// The system and home directories from the environment, and the search for the control file.
// The rules that read the listings are kept apart from the commands that produce them, so that
// they can be checked case by case.

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/host.h"
#include "setup/set_up_outcome.h"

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

// The drive map must be the board's for sure: a fault in the emulator's configuration, or a
// drive variable that names another path than the configuration's mount of its letter, is a
// stop before the run's first command (its box shows the stop line).
[[nodiscard]] std::optional<Stop> drive_map_stop(const dos::Host&);

// System and home directory from what "set" prints.
Directories capture_environment(const CommandOutput&);

struct FoundControlFile {
    std::string path;
    bool by_search = false;  // the search of the drive found it, not the home or current directory
};

// The control file in the home or current directory, else the first one "attrib
// ...\volswp.ctl/s" finds on the current drive that holds text; none at all is a stop. Only
// read: an empty control file counts as none and is left as it is.
Outcome<FoundControlFile> find_control_file(const CommandOutput&, const std::string& home_directory);

// The line, for standard error at the end of the run, that tells the sysop which control file
// the search found and that VOLSWP saves the search.
std::string found_by_search_line(const std::string& path);

}  // namespace setup
