/*
 * Keeps two small text files: one holds the disk entry number of each drive, the other the drive
 * letters and disk entries those numbers refer to. Both readers of the first file end in one
 * parser, which turns numbers out of range into 0. Both of its writers start from the same number
 * line. For the second file one function builds the wanted text, which is either written out or
 * compared with what is stored. Each write hands dos::replace_file the complete text.
 */
#include "model/disk_state.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "model/control_tables.h"
#include "platform/dos/block_files.h"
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

constexpr std::string_view id_file_name = "disks.id";
constexpr std::string_view id_version_line = "volswp disks.id 1";
constexpr std::string_view id_drives_word = "drives";
constexpr std::size_t id_header_lines = 2;  // the version line and the drives line
// A disks.id longer than the wanted text by more than this is read only so far: it differs.
constexpr std::size_t id_read_slack = 4096;
// How much of a line the note about a disks.id that differs shows.
constexpr std::size_t id_shown_length = 60;

// An empty home directory gets no separator: a leading backslash would name the drive's root
// instead of the current directory.
std::string path_in_home(std::string_view home_directory, std::string_view name) {
    if (home_directory.empty()) return std::string(name);
    return std::string(home_directory) + "\\" + std::string(name);
}

// The stored numbers index the disk table: anything that is not an entry number 1 to 40
// counts as no disk.
int disk_number(double stored) {
    const double rounded = rules::round_half_even(stored);
    // The negated test also sends a NaN to 0, since NaN fails both comparisons. The range check
    // has to precede the cast, because converting a double that int cannot hold is undefined.
    if (!(rounded >= 0 && rounded <= max_disk_entries)) return 0;
    return static_cast<int>(rounded);
}

DiskState disk_state_from(dos::TextInput&);

}  // namespace

std::string disk_state_path(std::string_view home_directory) { return path_in_home(home_directory, file_name); }

DiskState read_disk_state(dos::Host& host, const std::string& path) {
    if (!shell::file_exists(host, path)) return {};
    dos::TextInput in = dos::TextInput::open(host, path);
    return disk_state_from(in);
}

DiskState read_disk_state_without_changes(dos::Host& host, const std::string& path) {
    // Declared outside the try so that only a failure to open can count as a missing file; errors
    // while reading reach the caller.
    std::optional<dos::TextInput> in;
    try {
        in.emplace(dos::TextInput::open(host, path));
    } catch (const os::DosError& e) {
        if (e.number == os::error::file_not_found) return {};
        throw;
    }
    // Returns before the parser, which needs two numbers and would fail on an empty file.
    if (in->at_end()) return {};
    return disk_state_from(*in);
}

namespace {

DiskState disk_state_from(dos::TextInput& in) {
    DiskState state;
    for (int drive = 1; drive <= 2; ++drive)
        state.recorded[drive] = disk_number(rules::number_field_value(in.read_number_field()));
    // The first absent number ends the loop and leaves the remaining drives at 0: a line with 3,
    // 12 and 7 fills drives 1 to 3 and gives drives 4 to 9 no disk.
    for (int drive = 3; drive <= max_drives; ++drive) {
        const std::optional<std::string> field = in.read_number_field_on_line();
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
    // The number line already ends in CR LF, so the mark gets a line of its own, which the parser
    // compares whole.
    dos::replace_file(host, path, disk_state_text(recorded, drives) + std::string(unfinished_line) + "\r\n");
}

std::string disk_state_text(const PerDrive<int>& disks, int drives) {
    std::string text;
    for (int drive = 1; drive <= drives; ++drive) {
        // Rounds the length up to a multiple of 14: 0 stays 0, " 3 " with length 3 gives (3 + 13)
        // / 14 * 14 = 14, and after " 12 " the length 18 gives 28.
        text.resize((text.size() + print_zone - 1) / print_zone * print_zone, ' ');  // the next print zone
        text += rules::number_form(disks[drive]);
    }
    text += "\r\n";
    return text;
}

std::string disks_id_path(std::string_view home_directory) { return path_in_home(home_directory, id_file_name); }

std::string disks_id_text(const ControlFile& control) {
    std::string text = std::string(id_version_line) + "\r\n" + std::string(id_drives_word);
    for (int drive = 1; drive <= served_drives(control); ++drive)
        text += std::string(" ") + drive_letter(control, drive) + ":";
    text += "\r\n";
    for (int n = 1; n <= control.disk_count; ++n) {
        const DiskEntry& e = control.entry(n);
        text += "GROUP" + std::to_string(e.group) + " " + e.probe_path + "@" + e.description + "\r\n";
    }
    return text;
}

void write_disks_id(dos::Host& host, const std::string& path, const ControlFile& control) {
    dos::replace_file(host, path, disks_id_text(control));
}

DisksIdCheck check_disks_id(dos::Host& host, const std::string& path, const ControlFile& control) {
    const std::string wanted = disks_id_text(control);
    std::vector<std::uint8_t> bytes(wanted.size() + id_read_slack);
    try {
        dos::BlockFile file = dos::BlockFile::open(host, path, dos::BlockFile::Access::read_only);
        // Cuts the buffer to the bytes read; the zeros left behind them would make an equal file
        // differ.
        bytes.resize(file.read(0, bytes));
    } catch (const os::DosError& e) {
        if (e.number == os::error::file_not_found || e.number == os::error::path_not_found) return {};
        return {DisksIdCheck::Outcome::unreadable,
                "cannot be read (error " + std::to_string(os::to_int(e.number)) + ")"};
    }
    return compare_disks_id(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), wanted);
}

namespace {

// The text's lines without their line ends; a last line without one counts, an empty one after
// the last line end does not.
std::vector<std::string_view> lines_of(std::string_view text) {
    // The views point into the caller's text, which must outlive them.
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// A stored line as the note shows it: a long line is cut (standard error shows the bytes a
// terminal would obey as escapes of their own).
std::string shown(std::string_view line) {
    std::string text(line.substr(0, id_shown_length));
    if (line.size() > id_shown_length) text += "...";
    return text;
}

// Gives "E: F:" for the line "drives E: F:" and the word "drives". The result is empty when the
// word is missing or no blank follows it, which the caller takes as a foreign file.
std::string_view after_word(std::string_view line, std::string_view word) {
    if (!line.starts_with(word)) return {};
    line.remove_prefix(word.size());
    return line.starts_with(' ') ? line.substr(1) : std::string_view{};
}

}  // namespace

// Goes from the whole text to its parts: equal bytes, version line, drives, entries, number of
// entries; the first difference decides the answer. `wanted` must hold both header lines, as
// disks_id_text gives them, because its second line is used without a size check.
DisksIdCheck compare_disks_id(std::string_view stored, std::string_view wanted) {
    using Outcome = DisksIdCheck::Outcome;
    if (stored == wanted) return {Outcome::matches, {}};
    auto foreign = [] { return DisksIdCheck{Outcome::unreadable, "is no disks.id this program wrote"}; };
    const std::vector<std::string_view> old_lines = lines_of(stored);
    const std::vector<std::string_view> new_lines = lines_of(wanted);
    if (old_lines.size() < id_header_lines || old_lines[0] != id_version_line) return foreign();
    if (old_lines[1] != new_lines[1]) {
        const std::string_view old_drives = after_word(old_lines[1], id_drives_word);
        if (old_drives.empty()) return foreign();
        return {Outcome::differs, "it is for the drives " + shown(old_drives) + ", this run serves " +
                                      std::string(after_word(new_lines[1], id_drives_word))};
    }
    const std::size_t common = std::min(old_lines.size(), new_lines.size());
    for (std::size_t k = id_header_lines; k < common; ++k) {
        if (old_lines[k] == new_lines[k]) continue;
        // Line index 2 is entry 1, so k = 3 is reported as entry 2.
        return {Outcome::differs, "its entry " + std::to_string(k - id_header_lines + 1) + " is " +
                                      shown(old_lines[k]) + ", the control file's " + shown(new_lines[k])};
    }
    // The lines agree up to the shorter list here, so equal counts mean that only line ends
    // differ, for example LF alone where CR LF is wanted.
    if (old_lines.size() == new_lines.size()) return foreign();  // the same lines in another form
    return {Outcome::differs, "it lists " + std::to_string(old_lines.size() - id_header_lines) +
                                  " disk entries, the control file " +
                                  std::to_string(new_lines.size() - id_header_lines)};
}

}  // namespace model
