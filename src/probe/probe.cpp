#include "probe/probe.h"

#include <string>

#include "platform/dos/dos_files.h"
#include "model/recovery.h"
#include "screen/boxes.h"
#include "rules/text_rules.h"

namespace {

constexpr int found_box_top_row = 7;
// "CD-Rom in drive E: is " and one blank column on each side.
constexpr int found_box_extra_width = 24;

// Opens the probe name for input and closes it at once: only whether it opens counts.
void open_probe_file(RunState& rs, const std::string& probe_name) { dos::TextInput::open(rs.host, probe_name); }

void show_found_disk(RunState& rs, int drive) {
    const std::string& description = model::description_of(rs.control, rs.found_disk);
    screen::title_header(rs.display);
    const int width = static_cast<int>(description.size()) + found_box_extra_width;
    const screen::BoxResult box = screen::draw_box(rs.display, {found_box_top_row, width});
    rs.error_state = ErrorState::none;
    const std::string text =
        "CD-Rom in drive " + rules::drive_part(rs.control.drives[static_cast<std::size_t>(drive)]) + " is " + description;
    screen::locate(rs.display, found_box_top_row + 1, box.text_column);
    // A box too wide for the screen is drawn from column 1; the text stays inside it.
    screen::print_line(rs.display, screen::fit_box_text(text));
}

}  // namespace

void probe_drive(RunState& rs, int drive) {
    const std::string& root = rs.control.drives[static_cast<std::size_t>(drive)];
    rs.probe_drive = drive;
    for (;;) {
        ++rs.probe_index;
        if (rs.probe_index > model::max_disk_entries) volume_label_step(rs);
        try {
            open_probe_file(rs, root + rs.control.disks[static_cast<std::size_t>(rs.probe_index)].probe_path);
            break;
        } catch (const dos::DosError& e) {
            switch (dispatch(e.number, rs.error_state)) {
            case Recovery::next_probe_entry:
                continue;
            case Recovery::volume_label:
                volume_label_step(rs);
            default:
                throw;  // the restart point takes a device error, the fatal message the rest
            }
        }
    }
    rs.found_disk = rs.probe_index;
    show_found_disk(rs, drive);
}
