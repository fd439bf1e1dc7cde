#include "outputs/disk_state.h"

#include <utility>

#include "rules/number_form.h"
#include "platform/dos/dos_files.h"
#include "platform/shell/dos_idioms.h"
#include "model/control_file.h"
#include "rules/numbers.h"

namespace {

constexpr std::size_t print_zone = 14;

std::string disk_state_path(const std::string& home_directory) {
    if (home_directory.empty()) return "disks.vsw";
    return home_directory + "\\disks.vsw";
}

// The stored numbers index the disk table: anything that is not an entry number 1 to 40
// counts as no disk.
int disk_number(double stored) {
    const double rounded = rules::round_half_even(stored);
    if (!(rounded >= 0 && rounded <= model::max_disk_entries)) return 0;
    return static_cast<int>(rounded);
}

// Both numbers, 0 and 0 when the file is missing or empty (an empty one is deleted). A file
// that ends before the second number fails with input past the end.
std::pair<int, int> read_disk_state(RunState& rs) {
    if (!dos::file_exists(rs.host, rs.disk_state_path)) return {0, 0};
    dos::TextInput in = dos::TextInput::open(rs.host, rs.disk_state_path);
    const double first = rules::number_field_value(in.read_number_field());
    const double second = rules::number_field_value(in.read_number_field());
    return {disk_number(first), disk_number(second)};
}

}  // namespace

void load_previous_disks(RunState& rs) {
    rs.previous_disk[1] = rs.previous_disk[2] = 0;
    rs.disk_state_path = disk_state_path(rs.home_directory);
    const auto [drive_1, drive_2] = read_disk_state(rs);
    // Without /FAST every drive gets a full update, whatever the last run left.
    if (!rs.fast_mode) return;
    rs.previous_disk[1] = drive_1;
    rs.previous_disk[2] = drive_2;
}

void read_recorded_disks(RunState& rs) {
    const auto [drive_1, drive_2] = read_disk_state(rs);
    rs.recorded_disk[1] = drive_1;
    rs.recorded_disk[2] = drive_2;
}

void save_disk_state(RunState& rs) {
    dos::replace_file(rs.host, rs.disk_state_path, disk_state_text(rs.previous_disk[1], rs.previous_disk[2]));
}

std::string disk_state_text(int drive_1_disk, int drive_2_disk) {
    std::string text = number_form(drive_1_disk);
    text.resize((text.size() + print_zone - 1) / print_zone * print_zone, ' ');  // the next print zone
    text += number_form(drive_2_disk);
    text += "\r\n";
    return text;
}
