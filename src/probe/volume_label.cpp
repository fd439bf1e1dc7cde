#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/scratch_files.h"
#include "platform/os/error_numbers.h"
#include "platform/shell/dos_idioms.h"
#include "probe/probe.h"
#include "rules/text_rules.h"
#include "screen/boxes.h"

namespace probe {

namespace {

constexpr std::string_view label_prefix = " VOLUME IN DRIVE ";
// The prefix, the drive letter, " is ": what comes after is the label.
constexpr std::size_t label_start = 22;
// A line that leaves a single character after them carries no label.
constexpr std::size_t shortest_label = 2;
constexpr int label_box_top_row = 4;
constexpr int label_box_rows = 2;
constexpr int label_box_extra_width = 26;
constexpr int label_box_least_width = 31;

// The label from the lines of "vol", when a line carries one.
std::optional<std::string> volume_label(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        if (rules::upper_case(std::string_view(line).substr(0, label_prefix.size())) != label_prefix) continue;
        if (line.size() < label_start + shortest_label) return std::nullopt;
        return line.substr(label_start);
    }
    return std::nullopt;
}

std::optional<std::string> read_volume_label(dos::Host& host, const std::string& drive_root) {
    try {
        return volume_label(shell::capture_command(host, "vol " + rules::drive_part(drive_root), model::scratch_file));
    } catch (const os::DosError& e) {
        // Too many open files and a full disk say nothing of the disk in the drive: they end
        // the run as anywhere else.
        os::pass_on_process_trouble(e);
        if (e.number == os::error::disk_full) throw;
        return std::nullopt;  // a capture that cannot be read holds no label either
    }
}

[[noreturn]] void show_unrecognised_disk(model::Ui& ui, const std::string& label, std::string stop_line) {
    model::title_header(ui);
    const int width = std::max(static_cast<int>(label.size()) + label_box_extra_width, label_box_least_width);
    screen::text_box(ui.display, {label_box_top_row, width, label_box_rows},
                     {"Disk in CD-Rom Drive is " + label, "This is not a recognised disk"});
    screen::beep(ui.display);
    model::key_wait_or_end(ui, stop_line);
    screen::beep(ui.display);
    throw model::EndOfProgram{std::move(stop_line)};
}

}  // namespace

void volume_label_step(dos::Host& host, model::Ui& ui, const std::string& drive_root, std::string stop_line) {
    if (const std::optional<std::string> label = read_volume_label(host, drive_root))
        show_unrecognised_disk(ui, *label, std::move(stop_line));
    model::message_box(ui, "UNKNOWN DISK IN CD-ROM DRIVE", std::move(stop_line));
}

}  // namespace probe
