/*
 * Turns the disk-state file into one disk number per drive and back again. Both readers end in the
 * same parser and differ in how they meet a missing or empty file. Both writers build their text
 * with disk_state_text and hand it whole to replace_file. The unfinished mark is a line of its own
 * after the numbers, so an ordinary write leaves it out.
 */
#include "model/disk_state.h"

#include <optional>

#include "model/control_tables.h"
#include "platform/dos/file_replacement.h"
#include "platform/dos/text_input.h"
#include "platform/os/error_numbers.h"
#include "platform/shell/dos_idioms.h"
#include "rules/number_form.h"
#include "rules/numbers.h"

namespace model {

namespace {

constexpr std::size_t print_zone = 14;
constexpr std::string_view file_name = "disks.vsw";
constexpr std::string_view unfinished_line = "unfinished";

// The stored numbers index the disk table: anything that is not an entry number 1 to 40
// counts as no disk.
int disk_number(double stored) {
    const double rounded = rules::round_half_even(stored);
    // Rounding comes before the range test, so 40.4 counts as entry 40 while 40.6 becomes 41 and
    // gives 0. A NaN fails both comparisons and gives 0 too, before the cast.
    if (!(rounded >= 0 && rounded <= max_disk_entries)) return 0;
    return static_cast<int>(rounded);
}

DiskState disk_state_from(dos::TextInput&);

}  // namespace

std::string disk_state_path(std::string_view home_directory) {
    if (home_directory.empty()) return std::string(file_name);
    return std::string(home_directory) + "\\" + std::string(file_name);
}

DiskState read_disk_state(dos::Host& host, const std::string& path) {
    if (!shell::file_exists(host, path)) return {};
    dos::TextInput in = dos::TextInput::open(host, path);
    return disk_state_from(in);
}

DiskState read_disk_state_without_changes(dos::Host& host, const std::string& path) {
    std::optional<dos::TextInput> in;
    try {
        in.emplace(dos::TextInput::open(host, path));
    } catch (const os::DosError& e) {
        // Only file not found stands for no disks; other DOS errors, path not found among them, go
        // on to the caller.
        if (e.number == os::error::file_not_found) return {};
        throw;
    }
    // Tested before parsing, because the parser reads its first two fields without checking for
    // the end.
    if (in->at_end()) return {};
    return disk_state_from(*in);
}

namespace {

DiskState disk_state_from(dos::TextInput& in) {
    DiskState state;
    for (int drive = 1; drive <= 2; ++drive)
        state.recorded[drive] = disk_number(rules::number_field_value(in.read_number_field()));
    for (int drive = 3; drive <= max_drives; ++drive) {
        const std::optional<std::string> field = in.read_number_field_on_line();
        // The first drive without a number ends the loop; it and the drives after it keep their
        // initial 0.
        if (!field) break;
        state.recorded[drive] = disk_number(rules::number_field_value(*field));
    }
    while (!in.at_end() && !state.unfinished) state.unfinished = in.read_line() == unfinished_line;
    return state;
}

}  // namespace

void write_disk_state(dos::Host& host, const std::string& path, const PerDrive<int>& disks, int drives) {
    dos::replace_file(host, path, disk_state_text(disks, drives));
}

void write_unfinished_mark(dos::Host& host, const std::string& path, const PerDrive<int>& recorded, int drives) {
    dos::replace_file(host, path, disk_state_text(recorded, drives) + std::string(unfinished_line) + "\r\n");
}

std::string disk_state_text(const PerDrive<int>& disks, int drives) {
    std::string text;
    for (int drive = 1; drive <= drives; ++drive) {
        // Rounds the length up to a multiple of 14: the 3 characters of " 3 " grow to 14, and an
        // empty text stays empty.
        text.resize((text.size() + print_zone - 1) / print_zone * print_zone, ' ');  // the next print zone
        text += rules::number_form(disks[drive]);
    }
    text += "\r\n";
    return text;
}

std::string disk_state_text(int drive_1_disk, int drive_2_disk) {
    return disk_state_text(PerDrive<int>{{drive_1_disk, drive_2_disk}}, 2);
}

}  // namespace model
