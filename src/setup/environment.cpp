#include "setup/environment.h"

#include <algorithm>

#include "model/scratch_files.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/drive_map.h"
#include "platform/shell/dos_idioms.h"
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
std::string current_drive(dos::Host& host) {
    return rules::drive_part(shell::capture_first_line(host, "cd", model::current_drive_file));
}

// Every volswp.ctl on the current drive, in listing order; the first one not yet found empty
// is taken.
// `drive` receives the drive searched.
std::optional<std::string> search_current_drive(dos::Host& host, const std::set<std::string>& found_empty,
                                                std::string& drive) {
    drive = current_drive(host);
    const std::string command = "attrib " + drive + "\\volswp.ctl/s";
    return control_file_from_listing(shell::capture_command(host, command, model::control_search_file), found_empty);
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

Directories capture_environment(dos::Host& host) {
    return directories_from_listing(shell::capture_command(host, "set", model::scratch_file));
}

// The existence test deletes an empty control file, so every search that comes back finds one
// file fewer. A file that counts as missing but is kept (its text ends at a byte 26 at once), or
// a listing that keeps printing a path that is not there, would come back every time: each path
// found empty is passed over, and the search goes on to the next file of that name.
FoundControlFile find_control_file(dos::Host& host, model::Ui& ui, const std::string& home_directory) {
    std::string path(control_file_name_written);
    if (!home_directory.empty()) path = home_directory + "\\" + path;

    const std::string first = path;
    std::set<std::string> found_empty;
    bool by_search = false;
    while (!shell::file_exists(host, path)) {
        // A drive that is the host root only because nothing names it is the whole machine:
        // its search would take any VOLSWP.CTL there (an example, another user's).
        if (const char current = dos::current_directory(host).front(); dos::host_root_by_default(host, current)) {
            model::message_box(ui, "VOLSWP.CTL FILE MISSING",
                               "no VOLSWP.CTL at " + dos::described_path(host, first) + "; drive " +
                                   std::string(1, current) +
                                   ": is the host root only by default, so it is not searched: set VOLSWP to the "
                                   "control file's directory (or map " +
                                   std::string(1, current) + ": with VOLSWP_DRIVE_" + std::string(1, current) + ")");
        }
        found_empty.insert(path);
        std::string drive;
        const std::optional<std::string> found = search_current_drive(host, found_empty, drive);
        if (!found) {
            model::message_box(ui, "VOLSWP.CTL FILE MISSING",
                               "no VOLSWP.CTL at " + dos::described_path(host, first) + " nor anywhere on drive " +
                                   drive + " (an empty one counts as none)");
        }
        path = *found;
        by_search = true;
    }
    return {path, by_search};
}

std::string found_by_search_line(const std::string& path) {
    return "control file found by search: " + path + "; set VOLSWP to its directory";
}

}  // namespace setup
