#include "run/run_sequence.h"

#include "board/update_passes.h"
#include "platform/os/error_numbers.h"
#include "outputs/closing_report.h"
#include "outputs/disk_state.h"
#include "probe/probe.h"
#include "model/recovery.h"
#include "screen/boxes.h"
#include "model/control_file.h"
#include "setup/setup.h"
#include "rules/text_rules.h"

namespace {

constexpr int checking_box_top_row = 7;
constexpr int checking_box_width = 24;
constexpr int version_row = 6;
constexpr int version_column = 28;
constexpr int version_end_row = 18;  // where the cursor is left after the version screen's key

void show_version_screen(RunState& rs) {
    screen::locate(rs.display, version_row, version_column);
    screen::print(rs.display, std::string("Version ") + version_text);
    screen::key_wait(rs.display);
    screen::locate(rs.display, version_end_row, 1);
    throw screen::EndOfProgram{};
}

// Screen, command line, environment, control file, board configuration, disk state.
void set_up(RunState& rs) {
    screen::set_colours(rs.display, screen::black, screen::light_grey);
    screen::clear_screen(rs.display);
    screen::title_header(rs.display);

    const std::string tail = command_line(rs.host.command_tail());
    if (tail == "/V") show_version_screen(rs);
    if (tail == "/FAST") rs.fast_mode = true;

    // Set-up has no recovery point but the header directory's own: any other failure,
    // a device error included, ends the run with the fatal-error message.
    try {
        setup::capture_environment(rs);
        setup::find_control_file(rs);
        setup::load_control_file(rs);
        setup::read_board_configuration(rs);
        load_previous_disks(rs);
    } catch (const dos::DosError& e) {
        fatal_error(rs, e.number);
    }
}

void copy_drive_letters(RunState& rs) {
    for (int d = 1; d <= 2; ++d) {
        const std::string& root = rs.control.drives[d];
        rs.drive_letter[d] = root.empty() ? ' ' : root[0];
    }
}

void show_checking_disk(RunState& rs, ErrorState state) {
    screen::title_header(rs.display);
    const screen::BoxResult box = screen::draw_box(rs.display, {checking_box_top_row, checking_box_width});
    screen::locate(rs.display, checking_box_top_row + 1, box.text_column);
    screen::print(rs.display, "Checking Disk in drive");
    rs.error_state = state;
    rs.probe_index = 0;
}

enum class Update { full, not_changed, change_only };

// The decision after a probe: full update, not-changed pause or change-only update.
Update update_drive(RunState& rs, int drive) {
    const int previous = rs.previous_disk[drive];
    if (previous == 0) {
        full_update(rs, drive);
        return Update::full;
    }
    if (previous == rs.found_disk) {
        not_changed_pause(rs);
        return Update::not_changed;
    }
    change_only_update(rs, drive);
    return Update::change_only;
}

// From the restart point to the end of the run. The totals follow only a full update of the
// last drive served; after drive 2's not-changed pause the closing report draws over the
// screen as it stands.
[[noreturn]] void serve_drives(RunState& rs) {
    show_checking_disk(rs, ErrorState::probing_drive_1);
    probe_drive(rs, 1);
    Update last = update_drive(rs, 1);

    if (rs.control.drive_count > 1) {
        show_checking_disk(rs, ErrorState::probing_drive_2);
        probe_drive(rs, 2);
        last = update_drive(rs, 2);
        if (last == Update::change_only) screen::title_header(rs.display);
    } else if (last != Update::full) {
        screen::title_header(rs.display);
    }

    if (last == Update::full) totals_step(rs);
    closing_report(rs);
}

void run(RunState& rs) {
    set_up(rs);
    copy_drive_letters(rs);
    for (;;) {
        try {
            serve_drives(rs);
        } catch (const dos::DosError& e) {
            if (dispatch(e.number, rs.error_state) != Recovery::empty_drive) fatal_error(rs, e.number);
            empty_drive_handling(rs);
        }
    }
}

}  // namespace

std::string command_line(std::string_view tail) {
    return rules::upper_case(rules::without_leading_spaces(tail));
}

int run_volswp(RunState& rs) {
    try {
        run(rs);
    } catch (const screen::EndOfProgram&) {
    }
    screen::finish(rs.display);
    return 0;
}
