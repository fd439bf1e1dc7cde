#include "outputs/markers.h"

#include <algorithm>

#include "platform/dos/dos_files.h"

namespace outputs {

namespace {

constexpr std::size_t marker_description_length = 8;
constexpr std::string_view marker_extension = ".cd";

// Open for appending (which makes a missing marker an empty one) and delete: no marker is no error.
void remove_marker(dos::Host& host, const model::Installation& installation, int disk) {
    const std::string name =
        marker_name(installation.system_directory, model::description_of(installation.control, disk));
    dos::append_and_close(host, name);
    dos::delete_file(host, name);
}

void write_marker(dos::Host& host, const model::Installation& installation, int disk) {
    const std::string& description = model::description_of(installation.control, disk);
    dos::replace_file(host, marker_name(installation.system_directory, description), description + "\r\n");
}

}  // namespace

std::string marker_name(std::string_view system_directory, std::string_view description) {
    std::string from_description(description.substr(0, marker_description_length));
    std::replace(from_description.begin(), from_description.end(), '\\', '_');
    std::replace(from_description.begin(), from_description.end(), ':', '_');

    std::string name = std::string(system_directory) + "\\" + from_description + std::string(marker_extension);
    std::replace(name.begin(), name.end(), '/', '_');
    std::replace(name.begin(), name.end(), ' ', '_');
    return name;
}

void marker_file_step(dos::Host& host, const model::Installation& installation,
                      const model::PerDrive<int>& recorded_disks, const model::PerDrive<int>& disks_now) {
    for (int drive = 1; drive <= 2; ++drive) {
        if (recorded_disks[drive] == 0) continue;
        remove_marker(host, installation, recorded_disks[drive]);
        write_marker(host, installation, disks_now[drive]);
    }
}

}  // namespace outputs
