#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/error_numbers.h"
#include "probe/probe.h"
#include "platform/shell/dos_idioms.h"
#include "screen/boxes.h"
#include "rules/text_rules.h"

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

std::optional<std::string> read_volume_label(RunState& rs) {
    const std::string& root = rs.control.drives[static_cast<std::size_t>(rs.probe_drive)];
    try {
        return volume_label(dos::capture_command(rs.host, "vol " + rules::drive_part(root), "x.lax"));
    } catch (const dos::DosError&) {
        return std::nullopt;  // a capture that cannot be read holds no label either
    }
}

[[noreturn]] void show_unrecognised_disk(RunState& rs, const std::string& label) {
    screen::title_header(rs.display);
    const int width = std::max(static_cast<int>(label.size()) + label_box_extra_width, label_box_least_width);
    const screen::BoxResult box = screen::draw_box(rs.display, {label_box_top_row, width, label_box_rows});
    screen::locate(rs.display, label_box_top_row + 1, box.text_column);
    screen::print_line(rs.display, screen::fit_box_text("Disk in CD-Rom Drive is " + label));
    screen::locate(rs.display, label_box_top_row + 2, box.text_column);
    screen::print_line(rs.display, "This is not a recognised disk");
    screen::beep(rs.display);
    screen::key_wait(rs.display);
    screen::beep(rs.display);
    throw screen::EndOfProgram{};
}

}  // namespace

void volume_label_step(RunState& rs) {
    if (const std::optional<std::string> label = read_volume_label(rs)) show_unrecognised_disk(rs, *label);
    screen::message_box(rs.display, "UNKNOWN DISK IN CD-ROM DRIVE");
}
