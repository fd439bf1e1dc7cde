#include "run/run_sequence.h"

#include <algorithm>
#include <cerrno>
#include <new>
#include <optional>
#include <vector>

#include "board/update_passes.h"
#include "model/disk_state.h"
#include "model/recovery.h"
#include "model/version.h"
#include "outputs/closing_report.h"
#include "platform/dos/block_files.h"
#include "platform/dos/dos_files.h"
#include "platform/os/error_numbers.h"
#include "platform/os/host_errors.h"
#include "platform/os/mapped_stores.h"
#include "platform/os/standard_streams.h"
#include "probe/probe.h"
#include "rules/text_rules.h"
#include "run/run_lock.h"
#include "screen/boxes.h"
#include "setup/board_configuration.h"
#include "setup/environment.h"
#include "setup/previous_disks.h"
#include "setup/read_control_file.h"

namespace run {

namespace {

using model::RunState;

constexpr int version_row = 6;
constexpr int version_column = 28;
constexpr int version_end_row = 18;  // where the cursor is left after the version screen's key

void show_version_screen(model::Ui& ui) {
    screen::locate(ui.display, version_row, version_column);
    screen::print(ui.display, std::string("Version ") + model::version_text);
    if (screen::key_wait(ui.display)) screen::locate(ui.display, version_end_row, 1);
}

// Environment, control file, board configuration, disk state, each step a decision that the
// run draws its screens around (a plan takes the same ones). Set-up has no recovery point but
// the header directory's own: any other failure, a device error included, ends the run with
// the fatal-error message. Set-up writes nothing but its commands' scratch files, which it
// deletes again.
void set_up(RunState& rs, RunLocks& locks) {
    model::Installation& board = rs.installation;
    model::Ui& ui = rs.ui;
    const setup::CommandOutput commands = setup::CommandOutput::through_interpreter(rs.host);
    try {
        const setup::Directories directories = setup::capture_environment(commands);
        board.system_directory = directories.system;
        if (!board.system_directory.empty()) take_turn(rs.host, ui, locks, board.system_directory);
        board.home_directory = directories.home;
        const setup::FoundControlFile control_file =
            setup::value_or_draw_stop(ui, setup::find_control_file(commands, board.home_directory));
        if (control_file.by_search) board.control_file_by_search = control_file.path;
        board.control = setup::value_or_draw_stop(ui, setup::load_control_file(rs.host, control_file.path));
        setup::draw_any_stop(ui, setup::drive_line_stop(board.control));
        setup::draw_any_stop(ui, setup::unmapped_drive_stop(rs.host, board.control));
        const setup::BoardFields fields =
            setup::value_or_draw_stop(ui, setup::read_board_configuration(rs.host, board.system_directory));
        // From here on every title header shows the board's header line, the header directory's
        // own messages included.
        ui.header_line = {fields.header_left, fields.header_right};
        const setup::BoardSetUp found =
            setup::value_or_draw_stop(ui, setup::locate_header_files(commands, fields, board.system_directory,
                                                                     board.control.hdrpath));
        board.text_directory = found.text_directory;
        board.header_file_prefix = found.header_file_prefix;
        if (found.first_header_file_missing)
            board.header_file_to_make = setup::first_header_file(found.header_file_prefix);
        board.disk_state_path = model::disk_state_path(board.home_directory);
        const setup::PreviousDisks disks = setup::load_previous_disks(rs.host, board, rs.fast_mode);
        if (disks.untrusted) rs.host.message({"volswp: " + *disks.untrusted});
        rs.previous_disk = setup::known_disks(disks.previous, board.control);
        rs.recorded_disk = disks.recorded;
        setup::check_templates(rs.host, board.home_directory);
    } catch (const os::DosError& e) {
        fatal_error(ui, e);
    }
}

// What set-up left to be made once the run changes anything: FDB1.HDR, made empty where it was
// missing; a present one is opened for appending, so that a header directory the run cannot
// write stops it here, before the first change.
void make_first_header_file(RunState& rs) {
    dos::append_and_close(rs.host, setup::first_header_file(rs.installation.header_file_prefix));
    rs.installation.header_file_to_make.clear();
}

// Before the run's first change of the board the disk-state file says the run is unfinished, so
// that a run that stops between the drives' passes is repaired by the next one, /FAST or not.
board::PassContext pass_context(RunState& rs) {
    return {rs.host,
            rs.ui,
            rs.installation,
            rs.totals,
            [&rs] {
                if (rs.marked_unfinished) return;
                make_first_header_file(rs);
                model::write_unfinished_mark(rs.host, rs.installation.disk_state_path, rs.recorded_disk,
                                             model::recorded_drives(rs.installation.control));
                rs.marked_unfinished = true;
            },
            rs.changes};
}

// After the restart a drive whose pass was done, or cut short and done again, holds the disk
// it was given: the decision that counts is the one that changed it.
void note_decision(model::DriveDone& done, Update update, int previous, int found_disk) {
    if (update == Update::not_changed && done.served && done.disk == found_disk) return;
    done = {true, update != Update::not_changed, found_disk, update == Update::change_only ? previous : 0};
}

// The decision after a probe: full update, not-changed pause or change-only update. The drive's
// previous disk becomes the found one before a full update and after a change-only update, so
// that a pass cut short by an empty drive is, after the restart, passed over or done again.
Update update_drive(RunState& rs, const model::PerDrive<int>& found, int drive) {
    int& previous = rs.previous_disk[drive];
    const int found_disk = found[drive];
    note_decision(rs.done[drive], update_for(previous, found_disk), previous, found_disk);
    switch (update_for(previous, found_disk)) {
    case Update::full:
        previous = found_disk;
        board::full_update(pass_context(rs), drive, found_disk);
        return Update::full;
    case Update::not_changed: probe::not_changed_pause(rs.ui); return Update::not_changed;
    case Update::change_only: break;
    }
    board::change_only_update(pass_context(rs), drive, previous, found_disk,
                              keeps_offline_pass(rs.installation.control, found, drive, previous));
    previous = found_disk;
    return Update::change_only;
}

Update serve_drive(RunState& rs, model::PerDrive<int>& found, int drive) {
    probe::show_checking_disk(rs.ui);
    found[drive] = probe::probe_drive(rs.host, rs.ui, rs.installation.control, drive);
    return update_drive(rs, found, drive);
}

// A drive the run could not serve ends it before any pass, so that a run changes the board only
// when it can finish: every drive is looked at first, silently, and the first whose probe would
// end the run ends it with that drive's screens. An empty drive is not such a drive: its pass
// waits for the disk, and after the restart the drives are looked at afresh.
void stop_at_a_drive_it_cannot_serve(RunState& rs) {
    const model::ControlFile& control = rs.installation.control;
    const std::vector<probe::DriveLook> looks = probe::look_at_drives(rs.host, control);
    if (looks.empty() || !probe::ends_run(looks.back())) return;
    const probe::DriveLook& stop = looks.back();
    probe::show_checking_disk(rs.ui);
    // The restart point ends the run on a failure with the fatal-error message.
    if (stop.error) throw *stop.error;
    probe::volume_label_step(rs.host, rs.ui, control.drive_root(stop.drive), stop.found.not_recognised);
}

// From the restart point to the end of the run. The totals follow only a full update of the
// last drive served; after the last drive's not-changed pause the closing report draws over
// the screen as it stands.
void serve_drives(RunState& rs) {
    model::PerDrive<int> found;  // the disk each drive holds, as this pass over the drives finds it
    const int served = model::served_drives(rs.installation.control);
    Update last = Update::full;
    for (int drive = 1; drive <= served; ++drive) last = serve_drive(rs, found, drive);
    if (last == Update::change_only || (served == 1 && last != Update::full)) model::title_header(rs.ui);

    if (last == Update::full) outputs::totals_step(rs.ui, rs.fast_mode, rs.totals);
    // A run that changed nothing of the board makes the missing FDB1.HDR before its report.
    if (!rs.installation.header_file_to_make.empty()) make_first_header_file(rs);
    // The disk-state file that the report writes says the board is as the run left it: the
    // board's changes reach the disk first, so that a crash, a device error or a full disk
    // before then leaves the mark of an unfinished run, which the next run repairs.
    dos::flush_changed_files(rs.host);
    outputs::closing_report(rs.host, rs.ui, rs.installation, rs.previous_disk);
}

// The stop line of an empty drive at the end of input, when no key can end the wait.
std::string empty_drive_line(RunState& rs, const os::DosError& e) {
    return "no disk in " + probe::drive_named(rs.host, e.drive.value_or(0)) + ", or the drive is not ready (error " +
           std::to_string(os::to_int(e.number)) + "), and no key to wait for";
}

void run(RunState& rs, RunLocks& locks) {
    model::title_header(rs.ui);
    const std::string tail = command_line(rs.host.command_tail());
    if (tail == "/V") return show_version_screen(rs.ui);
    rs.fast_mode = tail == "/FAST";
    if (const auto word = unknown_word_line(rs.host.command_tail())) rs.host.message({*word});
    // A drive map the emulator's configuration does not give for sure is never used: the run
    // stops before its first command, with the file and line on the screen and standard error.
    setup::draw_any_stop(rs.ui, setup::drive_map_stop(rs.host));

    // The scratch files of the commands are made in the current directory.
    take_turn(rs.host, rs.ui, locks, ".");
    set_up(rs, locks);
    // The restart point: after an empty drive the run begins again with drive 1.
    for (;;) {
        try {
            stop_at_a_drive_it_cannot_serve(rs);
            return serve_drives(rs);
        } catch (const os::DosError& e) {
            // The fatal-error box and the wait for a disk hold no board file open.
            dos::finish_handed_over_files(rs.host);
            const bool on_cd_drive = model::on_cd_drive(rs.installation.control, e.drive);
            if (model::dispatch(e.number, model::ErrorState::none, on_cd_drive) != model::Recovery::empty_drive)
                fatal_error(rs.ui, e);
            probe::empty_drive_handling(rs.ui, empty_drive_line(rs, e));
        }
    }
}

// What no recovery point takes ends the run with the fatal-error message, memory running out
// anywhere included: the sysop gets a screen and a stop line, never an abort.
void run_or_stop(RunState& rs, RunLocks& locks) {
    try {
        run(rs, locks);
    } catch (const os::DosError& e) {
        dos::finish_handed_over_files(rs.host);
        fatal_error(rs.ui, e);
    } catch (const std::bad_alloc&) {
        dos::finish_handed_over_files(rs.host);
        fatal_error(rs.ui, os::DosError{os::error::internal_error, std::nullopt, ENOMEM});
    }
}

}  // namespace

Update update_for(int previous_disk, int found_disk) {
    if (previous_disk == 0) return Update::full;
    if (previous_disk == found_disk) return Update::not_changed;
    return Update::change_only;
}

bool keeps_offline_pass(const model::ControlFile& control, const model::PerDrive<int>& found, int drive,
                        int previous_disk) {
    const auto leaving = board::group_of_entry(control, previous_disk);
    for (int earlier = 1; earlier < drive; ++earlier) {
        if (found[earlier] != 0 && board::group_of_entry(control, found[earlier]) == leaving) return false;
    }
    return true;
}

std::optional<std::string> unknown_word_line(std::string_view tail) {
    const std::string word = command_line(tail);
    if (word.empty() || word == "/V" || word == "/FAST") return std::nullopt;
    return "volswp: " + std::string(rules::without_leading_spaces(tail)) +
           " is no switch of volswp (the switches: /FAST, /V, --plan, --drives, --help, --version); a full run "
           "follows\n";
}

std::string end_line(const os::LocalTime& t, const model::ControlFile& control,
                     const model::PerDrive<model::DriveDone>& done, const board::ChangedCounts& counts) {
    auto two = [](int n) { return std::string(n < 10 ? "0" : "") + std::to_string(n); };
    std::string line = "volswp: " + std::to_string(t.year) + "-" + two(t.month) + "-" + two(t.day) + " " + two(t.hour) +
                       ":" + two(t.minute) + ":" + two(t.second);
    auto disk = [&control](int entry) {
        const std::string& d = model::description_of(control, entry);
        return d.empty() ? "entry " + std::to_string(entry) : d;
    };
    for (int drive = 1; drive <= model::served_drives(control); ++drive) {
        const model::DriveDone& d = done[drive];
        if (!d.served) continue;
        line += " " + std::string(1, model::drive_letter(control, drive)) + ": " + disk(d.disk);
        if (!d.changed) line += " not changed;";
        else if (d.from == 0) line += " full update;";
        else line += " change-only update from " + disk(d.from) + ";";
    }
    return line + " " + std::to_string(counts.areas) + " areas and " + std::to_string(counts.records) +
           " file records changed; exit " + std::to_string(exit_completed) + "\n";
}

std::string command_line(std::string_view tail) { return rules::upper_case(rules::without_leading_spaces(tail)); }

void fatal_error(model::Ui& ui, const os::DosError& e) {
    model::message_box(ui, model::fatal_error_text(os::to_int(e.number)), os::describe_stop(e));
}

int run_volswp(RunState& rs) {
    // The directory locks the run takes are held until it has said its last line.
    RunLocks locks;
    // Every store into the board's files in this run is made under this one guard.
    const os::StoreGuard stores;
    // The live screen owns the terminal: the command interpreter's messages wait for its end.
    if (rs.ui.display.console && rs.ui.display.console->is_terminal()) rs.host.hold_messages();
    std::string stop_line;
    bool stopped = false;
    try {
        run_or_stop(rs, locks);
    } catch (model::EndOfProgram& end) {
        stop_line = std::move(end.stop_line);
        stopped = true;
    } catch (const std::bad_alloc&) {
        stop_line =
            os::describe_stop(os::DosError{os::error::internal_error, std::nullopt, ENOMEM});  // even for the message
        stopped = true;
    }
    screen::finish(rs.ui.display);
    // In a batch log the line follows the plain picture, after the interpreter's messages.
    std::vector<std::string> after = rs.host.release_messages();
    if (const std::string& found = rs.installation.control_file_by_search; !found.empty())
        after.push_back("volswp: " + setup::found_by_search_line(found));
    if (!stop_line.empty()) after.push_back("volswp: " + stop_line);
    // A run that served no drive (the version screen) did nothing to say.
    const bool served = std::ranges::any_of(rs.done.of_drive, [](const model::DriveDone& d) { return d.served; });
    if (!stopped && served)
        after.push_back(
            end_line(os::local_time_now(), rs.installation.control, rs.done, board::changed_counts(rs.changes)));
    os::write_standard_error(after);
    if (!stopped) return exit_completed;
    return rs.marked_unfinished ? exit_board_changed : exit_board_untouched;
}

}  // namespace run
