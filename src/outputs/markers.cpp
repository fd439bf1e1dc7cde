#include "outputs/markers.h"

#include <algorithm>
#include <vector>

#include "platform/dos/dos_files.h"
#include "platform/dos/file_replacement.h"
#include "rules/text_rules.h"

namespace outputs {

namespace {

constexpr std::size_t marker_description_length = 8;
constexpr std::string_view marker_extension = ".cd";

// Open for appending (which makes a missing marker an empty one) and delete: no marker is no error.
void remove_marker(dos::Host& host, const std::string& name) {
    dos::append_and_close(host, name);
    dos::delete_file(host, name);
}

}  // namespace

std::string marker_name(std::string_view system_directory, std::string_view description) {
    // Only the part taken from the description is made safe: it must not lead out of the
    // system directory, which stays as the board's configuration writes it.
    std::string from_description(description.substr(0, marker_description_length));
    for (char& c : from_description)
        if (c == '\\' || c == ':' || c == '/' || c == ' ') c = '_';
    return std::string(system_directory) + "\\" + from_description + std::string(marker_extension);
}

void marker_file_step(dos::Host& host, const model::Installation& installation,
                      const model::PerDrive<int>& recorded_disks, const model::PerDrive<int>& disks_now) {
    // When drives have exchanged their disks, a drive's old marker may be one an earlier
    // drive's step has just written: it stays.
    std::vector<std::string> written;
    for (int drive = 1; drive <= model::recorded_drives(installation.control); ++drive) {
        if (recorded_disks[drive] == 0) continue;
        const std::string old_name = marker_name(installation.system_directory,
                                                 model::description_of(installation.control, recorded_disks[drive]));
        if (std::ranges::find(written, rules::upper_case(old_name)) == written.end()) remove_marker(host, old_name);
        const std::string& description = model::description_of(installation.control, disks_now[drive]);
        const std::string name = marker_name(installation.system_directory, description);
        dos::replace_file(host, name, description + "\r\n");
        written.push_back(rules::upper_case(name));
    }
}

}  // namespace outputs
