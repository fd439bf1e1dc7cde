#include "setup/environment.h"

#include <algorithm>

#include "model/scratch_files.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/drive_letters.h"
#include "platform/dos/drive_map.h"
#include "rules/text_rules.h"

namespace setup {

using rules::last_characters;
using rules::upper_case;
using rules::without_leading_spaces;

namespace {

constexpr std::string_view system_variable = "RA=";
constexpr std::string_view home_variable = "VOLSWP=";
constexpr std::string_view control_file_name = "VOLSWP.CTL";
// The name the control file is first looked for by: it matches any case on the drive.
constexpr std::string_view control_file_name_written = "volswp.ctl";
constexpr std::size_t attribute_columns = 8;  // attrib prints the path after its attribute letters

// The current drive with its colon, from the first line of "cd".
std::string current_drive(const CommandOutput& commands) {
    return rules::drive_part(commands.first_line("cd", model::current_drive_file));
}

Stop control_file_missing(std::string stop_line) { return {"VOLSWP.CTL FILE MISSING", std::move(stop_line)}; }

}  // namespace

Directories directories_from_listing(const std::vector<std::string>& set_lines) {
    Directories found;
    for (const std::string& written : set_lines) {
        const std::string line = upper_case(written);
        if (line.starts_with(system_variable)) found.system = line.substr(system_variable.size());
        if (line.starts_with(home_variable)) found.home = line.substr(home_variable.size());
    }
    return found;
}

std::optional<std::string> control_file_from_listing(const std::vector<std::string>& attrib_lines,
                                                     const std::set<std::string>& found_empty) {
    for (const std::string& line : attrib_lines) {
        if (upper_case(last_characters(line, control_file_name.size())) != control_file_name) continue;
        const std::string_view path =
            without_leading_spaces(std::string_view(line).substr(std::min(attribute_columns, line.size())));
        if (found_empty.count(std::string(path))) continue;
        return std::string(path);
    }
    return std::nullopt;
}

std::optional<Stop> drive_map_stop(const dos::Host& host) {
    std::optional<std::string> problem = dos::configuration_problem(host);
    if (!problem) problem = dos::mount_conflict(host);
    if (!problem) return std::nullopt;
    return Stop{*problem, *problem};
}

Directories capture_environment(const CommandOutput& commands) {
    return directories_from_listing(commands.lines("set", model::scratch_file));
}

// The paths of the search's listing are tried in its order; one that holds no text counts as
// none, and the next file of that name is taken.
Outcome<FoundControlFile> find_control_file(const CommandOutput& commands, const std::string& home_directory) {
    dos::Host& host = commands.host();
    std::string first(control_file_name_written);
    if (!home_directory.empty()) first = home_directory + "\\" + first;
    if (holds_text(host, first)) return FoundControlFile{first, false};

    // A drive that is the host root only because nothing names it is the whole machine: its
    // search would take any VOLSWP.CTL there (an example, another user's).
    if (const char current = dos::current_directory(host).front(); dos::host_root_by_default(host, current)) {
        const std::string l(1, current);
        return control_file_missing("no VOLSWP.CTL at " + dos::described_path(host, first) + "; drive " + l +
                                    ": is the host root only by default, so it is not searched: set VOLSWP to the "
                                    "control file's directory (or map " +
                                    l + ": with " + dos::drive_variable(current) + ")");
    }
    const std::string drive = current_drive(commands);
    const std::vector<std::string> listing =
        commands.lines("attrib " + drive + "\\volswp.ctl/s", model::control_search_file);
    std::set<std::string> found_empty{first};
    while (const std::optional<std::string> found = control_file_from_listing(listing, found_empty)) {
        if (holds_text(host, *found)) return FoundControlFile{*found, true};
        found_empty.insert(*found);
    }
    return control_file_missing("no VOLSWP.CTL at " + dos::described_path(host, first) + " nor anywhere on drive " +
                                drive + " (an empty one counts as none)");
}

std::string found_by_search_line(const std::string& path) {
    return "control file found by search: " + path + "; set VOLSWP to its directory";
}

}  // namespace setup
