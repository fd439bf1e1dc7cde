#include "setup/environment.h"

#include <algorithm>

#include "platform/shell/dos_idioms.h"
#include "screen/boxes.h"
#include "setup/control_file.h"
#include "setup/setup.h"
#include "rules/text_rules.h"

namespace setup {

namespace {

constexpr std::string_view system_variable = "RA=";
constexpr std::string_view home_variable = "VOLSWP=";
constexpr std::string_view control_file_name = "VOLSWP.CTL";
constexpr std::size_t attribute_columns = 8;  // attrib prints the path after its attribute letters

// The current drive with its colon, from the first line of "cd".
std::string current_drive(RunState& rs) {
    return drive_part(dos::capture_first_line(rs.host, "cd", "drv"));
}

// Every volswp.ctl on the current drive, in listing order; the first one not yet found empty
// is taken.
std::optional<std::string> search_current_drive(RunState& rs, const std::set<std::string>& found_empty) {
    const std::string command = "attrib " + current_drive(rs) + "\\volswp.ctl/s";
    return control_file_from_listing(dos::capture_command(rs.host, command, "where.ctl"), found_empty);
}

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

void capture_environment(RunState& rs) {
    const Directories found = directories_from_listing(dos::capture_command(rs.host, "set", "x.lax"));
    rs.system_directory = found.system;
    rs.home_directory = found.home;
}

// The existence test deletes an empty control file, so every search that comes back finds one
// file fewer. A file that counts as missing but is kept (its text ends at a byte 26 at once), or
// a listing that keeps printing a path that is not there, would come back every time: each path
// found empty is passed over, and the search goes on to the next file of that name.
void find_control_file(RunState& rs) {
    if (!rs.home_directory.empty()) rs.control_file_path = rs.home_directory + "\\" + rs.control_file_path;

    std::set<std::string> found_empty;
    while (!dos::file_exists(rs.host, rs.control_file_path)) {
        found_empty.insert(rs.control_file_path);
        const std::optional<std::string> found = search_current_drive(rs, found_empty);
        if (!found) screen::message_box(rs.display, "VOLSWP.CTL FILE MISSING");
        rs.control_file_path = *found;
    }
}

}  // namespace setup
