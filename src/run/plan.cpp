/*
 * Works out what a run would do by applying its decisions to copies in memory. plan_run takes the
 * set-up steps in the run's order and reads the areas; plan_drives then lays each drive's walks
 * over them, report_areas lists the differences and write_stop looks for a write that would be
 * refused. A stop found on the way travels as an exception to report_plan, which still prints the
 * lines gathered before it and chooses the exit status. The steps depend on their order, since
 * each drive builds on what the drives before it left in the areas.
 */
#include "run/plan.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "board/board_records.h"
#include "board/update_passes.h"
#include "model/disk_state.h"
#include "model/recovery.h"
#include "model/scratch_files.h"
#include "platform/dos/block_files.h"
#include "platform/dos/directory_lock.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/drive_map.h"
#include "platform/dos/write_access.h"
#include "platform/os/error_numbers.h"
#include "platform/os/host_errors.h"
#include "platform/os/mapped_stores.h"
#include "platform/os/standard_streams.h"
#include "probe/probe.h"
#include "rules/text_rules.h"
#include "run/orphan_areas.h"
#include "run/run_sequence.h"
#include "setup/board_configuration.h"
#include "setup/environment.h"
#include "setup/previous_disks.h"
#include "setup/read_control_file.h"

namespace run {

namespace {

// Where the run would stop, with the stop line's text.
struct WouldStop {
    std::string reason;
    // Stays at "untouched" for the set-up stops; plan_drives gives another status when an earlier
    // drive has already changed an area.
    int exit_status = exit_board_untouched;  // the run's, when no key can end its wait
};

// The run's decision, or its stop as the plan's.
template <class T>
T value_or_stop(setup::Outcome<T> outcome) {
    // A stop leaves by exception, so the callers can use the value without a test of their own.
    if (const setup::Stop* stop = setup::stop_of(outcome)) throw WouldStop{stop->stop_line};
    return std::get<T>(std::move(outcome));
}
void stop_on(const std::optional<setup::Stop>& stop) {
    if (stop) throw WouldStop{stop->stop_line};
}

std::string entry_text(const model::ControlFile& control, int entry) {
    // Entry 0 means no disk, as for a drive without a known previous one, and must not be looked
    // up in the control file.
    if (entry == 0) return "none";
    const model::DiskEntry& e = control.entry(entry);
    return "entry " + std::to_string(entry) + " (line " + std::to_string(e.line) + ") " + e.description;
}

// One area of FILES.RA as it is and as the walks leave it.
struct PlannedArea {
    // Position in FILES.RA counted from 1; it is also the number in the name of the area's header
    // file.
    std::uint64_t number = 0;
    std::string name;
    std::int16_t group = 0;
    char letter_before = 0;
    char letter_after = 0;
    // Filled at the area's first walk and then left as read, while after takes the effect of each
    // walk. The two have the same length, which report_areas relies on.
    std::vector<std::uint8_t> before;  // the attribute byte of each file header record
    std::vector<std::uint8_t> after;
    // Until this is set both attribute lists are empty because nothing was read, not because the
    // area has no files.
    bool walked = false;
    bool header_missing = false;
};

std::string state_of(const std::vector<std::uint8_t>& attributes) {
    if (attributes.empty()) return "no files";
    bool online = false;
    bool offline = false;
    // Each byte sets one of the two flags, so a single pass tells online, offline and mixed apart.
    for (std::uint8_t a : attributes) (board::is_offline(a) ? offline : online) = true;
    if (online && offline) return "mixed";
    return online ? "online" : "offline";
}

std::vector<PlannedArea> read_areas(dos::Host& host, const std::string& system) {
    std::vector<std::uint8_t> bytes;
    try {
        auto file = dos::BlockFile::open(host, system + "\\files.ra", dos::BlockFile::Access::read_only);
        bytes.resize(file.size() + board::name_lookahead);
        bytes.resize(file.read(0, bytes));
    } catch (const os::DosError& e) {
        // A missing FILES.RA leaves the buffer empty, which gives a plan without areas; other
        // errors go up and become the plan's stop.
        if (e.number != os::error::file_not_found) throw;
    }
    std::vector<PlannedArea> areas;
    const board::Bytes all(bytes.data(), bytes.size());
    for (std::uint64_t i = 0; i < board::area_record_count(bytes.size()); ++i) {
        PlannedArea a;
        a.number = i + 1;
        a.name = board::area_name(all, i);
        a.group = board::group_number(all, i);
        // Both letters start out equal, so an area that no walk reaches shows no change.
        a.letter_before = a.letter_after = static_cast<char>(bytes[board::drive_letter_position(i)]);
        areas.push_back(std::move(a));
    }
    return areas;
}

void read_attributes(dos::Host& host, const std::string& prefix, PlannedArea& area) {
    try {
        auto file = dos::BlockFile::open(host, prefix + std::to_string(area.number) + ".HDR",
                                         dos::BlockFile::Access::read_only);
        const std::uint64_t records = board::header_record_count(file.size());
        // The file is read 1024 records at a time, so the buffer keeps one size however large the
        // header file is.
        constexpr std::uint64_t block_records = 1024;
        std::vector<std::uint8_t> block(block_records * board::header_record_length);
        for (std::uint64_t first = 0; first < records; first += block_records) {
            const std::size_t got = file.read(first * board::header_record_length, block);
            for (std::uint64_t k = first; k < records && k < first + block_records; ++k) {
                // The place within the current block: record 1024 is the first of the second
                // block, so k - first is 0 and only the attribute offset remains.
                const std::size_t at = (k - first) * board::header_record_length + board::attribute_offset;
                // If the read gave fewer bytes than the size promised, records beyond them are
                // left out instead of taking stale bytes from the previous block.
                if (at < got) area.before.push_back(block[at]);
            }
        }
    } catch (const os::DosError& e) {
        if (e.number != os::error::file_not_found) throw;
        // Not an error: both lists stay empty and the area counts as changed, because a run makes
        // the file.
        area.header_missing = true;
    }
    area.after = area.before;
}

// Lays one walk over the areas in memory. Later walks work on what earlier ones left in after, so
// the order of the calls must be the order of the run's walks.
void apply(dos::Host& host, const std::string& prefix, const board::Walk& walk, std::vector<PlannedArea>& areas) {
    for (PlannedArea& area : areas) {
        const board::AreaChange change = walk.change(area.group);
        if (!change.walked) continue;
        // Only the first walk reads the header file; reading again would lose the changes already
        // made to after.
        if (!area.walked) read_attributes(host, prefix, area);
        area.walked = true;
        area.letter_after = walk.letter;
        // The setting depends on the number of records and the wanted state, not on the single
        // byte, so one serves the whole area.
        const os::ByteSetting setting = board::attribute_setting(area.after.size(), change.online);
        for (std::uint8_t& a : area.after) a = os::with_setting(setting, a);
    }
}

// Lives in report_plan, outside its try block, so that lines written before a stop are not lost
// with the exception.
struct Plan {
    std::vector<std::string> lines;
    void line(std::string l) { lines.push_back(std::move(l)); }
};

std::string decision_text(Update update, int previous, int found, bool offline_pass, int drive) {
    switch (update) {
    case Update::full: return "full update";
    case Update::not_changed: return "not changed (a 4-second pause)";
    case Update::change_only: break;
    }
    std::string text =
        "change-only update from entry " + std::to_string(previous) + " to entry " + std::to_string(found);
    // Says why the offline pass is missing; plan_drives passes false for other kinds of update
    // too, but those have returned above.
    if (!offline_pass)
        text += " (entry " + std::to_string(previous) + "'s group is in an earlier drive: drive " +
                std::to_string(drive) + " leaves out its offline pass)";
    return text;
}

void plan_drives(dos::Host&, const model::ControlFile&, const std::string& prefix, model::PerDrive<int> previous,
                 std::vector<PlannedArea>& areas, Plan&);
bool changes(const PlannedArea&);
void report_areas(const std::vector<PlannedArea>& areas, Plan&);

// Where a run would fail to write, looked at without writing: the stop a run would meet and
// the exit status it would end with.
struct WriteStop {
    os::DosError error;
    // Tells a refusal met before the first change from one met after it.
    int exit_status = exit_board_untouched;
};

[[nodiscard]] std::optional<WriteStop> write_stop(dos::Host& host, const model::Installation& board,
                                                  const std::vector<PlannedArea>& areas);

// The run's set-up, step by step through the run's own decisions, then its drives.
int plan_run(dos::Host& host, bool fast_mode, Plan& plan) {
    const setup::CommandOutput commands = setup::CommandOutput::in_memory(host);
    // This and the stops below leave plan_run by exception, so each step can count on the ones
    // before it having passed.
    stop_on(setup::drive_map_stop(host));
    // The run's first command writes its scratch file in the current directory.
    if (auto refused =
            dos::write_refusal(host, rules::upper_case(model::scratch_file), dos::WriteBy::replacement, "replacing"))
        throw *refused;
    const setup::Directories directories = setup::capture_environment(commands);
    // A lock held by another run in the current or the system directory adds a line but does not
    // stop the plan. An empty system directory is passed over here.
    for (const std::string& directory : {std::string("."), directories.system}) {
        if (directory.empty()) continue;
        if (auto lock = dos::open_directory_lock(host, directory); lock && lock->lock.holder()) {
            plan.line("another run holds " + lock->name + " (process " + std::to_string(*lock->lock.holder()) +
                      "): this plan may be stale once it ends");
        }
    }
    model::Installation board;
    board.system_directory = directories.system;
    board.home_directory = directories.home;
    const setup::FoundControlFile found = value_or_stop(setup::find_control_file(commands, board.home_directory));
    board.control = value_or_stop(setup::load_control_file(host, found.path));
    const model::ControlFile& control = board.control;
    // The name as --drives and the run's messages spell it.
    const std::string& path = found.path;
    // Changes only what is shown, and only for a name ending in lower case: the last 10 characters
    // are cut and put back in capitals, so C:\BBS\volswp.ctl is shown as C:\BBS\VOLSWP.CTL.
    const std::string shown = path.ends_with("volswp.ctl") ? path.substr(0, path.size() - 10) + "VOLSWP.CTL" : path;
    plan.line("control file " + shown + ": " + std::to_string(control.disk_count) + " disk entries");
    stop_on(setup::drive_line_stop(control));
    stop_on(setup::unmapped_drive_stop(host, control));
    const setup::BoardFields fields = value_or_stop(setup::read_board_configuration(host, board.system_directory));
    const setup::BoardSetUp located =
        value_or_stop(setup::locate_header_files(commands, fields, board.system_directory, control.hdrpath));
    board.text_directory = located.text_directory;
    board.header_file_prefix = located.header_file_prefix;
    if (located.first_header_file_missing) {
        // The name is kept because write_stop takes a non-empty one as the sign that a run would
        // create this file even when no area changes.
        board.header_file_to_make = setup::first_header_file(located.header_file_prefix);
        plan.line("a run makes an empty " + board.header_file_to_make);
    }
    board.disk_state_path = model::disk_state_path(board.home_directory);
    const setup::PreviousDisks disks = setup::load_previous_disks(host, board, fast_mode);
    const model::PerDrive<int> previous = setup::known_disks(disks.previous, control);
    if (disks.unfinished)
        plan.line(board.disk_state_path + " holds the mark of a run that stopped: every area is updated");
    if (disks.untrusted) plan.line(*disks.untrusted);
    setup::check_templates(host, board.home_directory);

    // FILES.RA is read once, before the first walk; the drives' walks then share this copy.
    std::vector<PlannedArea> areas = read_areas(host, board.system_directory);
    plan_drives(host, control, board.header_file_prefix, previous, areas, plan);
    for (const std::string& note : orphan_area_notes(host, board.system_directory, control)) plan.line("note: " + note);
    // Listed before the look at the writes, so the changes can be seen even when one of them would
    // be refused.
    report_areas(areas, plan);
    if (const auto refused = write_stop(host, board, areas)) {
        plan.line("a run would stop: " + os::describe_stop(refused->error) +
                  (refused->exit_status == exit_board_changed ? " (after changing the board)" : ""));
        // A refused write returns its status instead of throwing. The lines and the message are
        // therefore made here, and report_plan adds no stop line of its own.
        os::write_standard_error({"volswp: " + os::describe_stop(refused->error)});
        return refused->exit_status;
    }
    return exit_completed;
}

// Whether a walk changes a byte of the board: the run marks the disk-state file unfinished at
// the first such byte, and a stop after it has exit status 2.
bool walk_changes_board(const std::vector<PlannedArea>& was, const std::vector<PlannedArea>& now) {
    // Both lists hold the same areas in the same order, was from just before the walk and now from
    // just after it.
    for (std::size_t i = 0; i < now.size(); ++i) {
        if (!now[i].walked) continue;
        // An area walked before is compared with what that walk left, not with the disk, so that
        // only this walk's effect counts.
        const char letter = was[i].walked ? was[i].letter_after : was[i].letter_before;
        // An area walked for the first time has no attributes in was yet; they were read during
        // the walk and stand in now's before.
        const std::vector<std::uint8_t>& attributes = was[i].walked ? was[i].after : now[i].before;
        if (letter != now[i].letter_after || attributes != now[i].after) return true;
    }
    return false;
}

std::string entry_and_line(const model::ControlFile& control, int entry) {
    return std::to_string(entry) + " (line " + std::to_string(control.entry(entry).line) + ")";
}

// A drive on which the probe paths of several entries open: the first wins, but the slip puts
// the wrong disk's areas online whenever another of those disks is in the drive.
void note_several_probe_paths(dos::Host& host, const model::ControlFile& control, int drive, const std::string& head,
                              Plan& plan) {
    const std::vector<int> open = probe::entries_that_open(host, control, drive);
    // With one open path or none there is no choice to report.
    if (open.size() < 2) return;
    std::string entries;
    for (std::size_t i = 0; i < open.size(); ++i) {
        if (i > 0) entries += i + 1 == open.size() ? " and " : ", ";
        entries += entry_and_line(control, open[i]);
    }
    plan.line(head + "the probe paths of entries " + entries + (open.size() == 2 ? " both" : " all") + " open; entry " +
              std::to_string(open.front()) + " wins");
}

// Each served drive as the run takes it: the look at every drive before any change, then each
// drive's decision and the walks over the areas, up to the end or to an empty drive's wait.
void plan_drives(dos::Host& host, const model::ControlFile& control, const std::string& prefix,
                 model::PerDrive<int> previous, std::vector<PlannedArea>& areas, Plan& plan) {
    // All the looks come before the first walk, so a drive that ends the run is known while the
    // areas are still as read.
    const std::vector<probe::DriveLook> looks = probe::look_at_drives(host, control);
    auto head = [&](int drive) {
        return "drive " + std::to_string(drive) + " " + probe::drive_named(host, model::drive_letter(control, drive)) +
               ": ";
    };
    if (!looks.empty() && probe::ends_run(looks.back())) {
        const probe::DriveLook& stop = looks.back();
        plan.line(head(stop.drive) + (stop.error ? "its probe fails" : "no disk entry found") +
                  "; a run stops there, before any change");
        // The reason is the probe's error when there is one, else the text for a disk that was not
        // recognised. The exit status stays at "untouched".
        throw WouldStop{stop.error ? os::describe_stop(*stop.error) : stop.found.not_recognised};
    }
    // Filled drive by drive: when the offline pass of a drive is decided, this holds the entries
    // of the drives handled so far and its own.
    model::PerDrive<int> found;
    bool board_changed = false;
    for (const probe::DriveLook& look : looks) {
        const int drive = look.drive;
        if (look.looked == probe::Looked::not_ready) {
            const os::DosError& e = *look.error;
            // An empty drive is met in its turn, after the walks of the drives before it, so the
            // status depends on whether those changed anything.
            const int status = board_changed ? exit_board_changed : exit_board_untouched;
            plan.line(head(drive) + "no disk, or the drive is not ready: a run waits there for a key");
            // The throw below skips the report in plan_run, so changes made for earlier drives
            // have to be listed here.
            if (board_changed) report_areas(areas, plan);
            throw WouldStop{"no disk in " + probe::drive_named(host, e.drive.value_or(0)) +
                                ", or the drive is not ready (error " + std::to_string(os::to_int(e.number)) +
                                "): a run waits for a key there, and without one stops with exit " +
                                std::to_string(status) +
                                (board_changed ? ", after the changes above" : ", before any change"),
                            status};
        }
        const int entry = look.found.entry;
        // Must come before keeps_offline_pass is asked, which is given found along with this
        // drive's number.
        found[drive] = entry;
        const Update update = update_for(previous[drive], entry);
        const bool offline_pass =
            update == Update::change_only && keeps_offline_pass(control, found, drive, previous[drive]);
        plan.line(head(drive) + "disk " + entry_text(control, entry) + "; previous disk " +
                  entry_text(control, previous[drive]) + "; " +
                  decision_text(update, previous[drive], entry, offline_pass, drive));
        note_several_probe_paths(host, control, drive, head(drive), plan);
        // Stays empty when the disk has not changed, and the loop below then does nothing.
        std::vector<board::Walk> walks;
        if (update == Update::full) walks = board::full_update_walks(control, drive, entry);
        if (update == Update::change_only)
            walks = board::change_only_walks(control, drive, previous[drive], entry, offline_pass);
        for (const board::Walk& walk : walks) {
            // A copy of the areas is needed only until the first change is found; after that an
            // empty list saves copying them for each walk.
            const std::vector<PlannedArea> was = board_changed ? std::vector<PlannedArea>{} : areas;
            apply(host, prefix, walk, areas);
            // The order of the two operands matters: once board_changed is true, was is empty and
            // walk_changes_board would index past its end.
            board_changed = board_changed || walk_changes_board(was, areas);
        }
        if (update != Update::not_changed) previous[drive] = entry;
    }
}

bool changes(const PlannedArea& a) {
    // The missing header needs its own test, because both attribute lists are then empty and
    // compare equal.
    return a.letter_before != a.letter_after || a.before != a.after || a.header_missing;
}

// The run's writes in their order: FILES.RA opened for update by the first pass, the header files
// of the walked areas (a missing one made), and before the first change FDB1.HDR and the mark in
// disks.vsw; a run that changes nothing of the board makes a missing FDB1.HDR and replaces
// disks.vsw at its end. A refusal after the first change is a stop that has changed the board.
[[nodiscard]] std::optional<WriteStop> write_stop(dos::Host& host, const model::Installation& board,
                                                  const std::vector<PlannedArea>& areas) {
    using dos::WriteBy;
    const std::string first_header = setup::first_header_file(board.header_file_prefix);
    // Asked at the point of the first change. The first header file is tried before the disk-state
    // file, and the first refusal is the one reported.
    auto before_first_change = [&]() -> std::optional<os::DosError> {
        if (auto refused = dos::write_refusal(host, first_header, WriteBy::in_place, "creating")) return refused;
        return dos::write_refusal(host, board.disk_state_path, WriteBy::replacement, "replacing");
    };
    auto as_stop = [](const os::DosError& e, int status) { return std::optional<WriteStop>(WriteStop{e, status}); };
    // Two marks, because an area can be walked without a change: walked means FILES.RA has been
    // tried, changed means the first header and the disk-state file have been tried too.
    bool changed = false;
    bool walked = false;
    for (const PlannedArea& a : areas) {
        if (!a.walked) continue;
        // FILES.RA is tried once, at the first walked area, and not at all when no area is walked.
        if (!walked) {
            walked = true;
            if (auto refused = dos::write_refusal(host, board.system_directory + "\\files.ra", WriteBy::in_place,
                                                  "opening", " for update"))
                return as_stop(*refused, exit_board_untouched);
        }
        const std::string header = board.header_file_prefix + std::to_string(a.number) + ".HDR";
        // Tried before this area's own change is counted, so a refusal at the first area that
        // would change can still leave the board untouched.
        if (auto refused = dos::write_refusal(host, header, WriteBy::in_place, "opening", " for update")) {
            // The drive letters taken so far are written back on the way out.
            if (!changed && a.letter_before != a.letter_after && !before_first_change())
                return as_stop(*refused, exit_board_changed);
            // Earlier areas decide the status: with area 3 changed and the header of area 5
            // refused, the run ends as "changed".
            return as_stop(*refused, changed ? exit_board_changed : exit_board_untouched);
        }
        // Runs once, at the first area that differs. A refusal here comes before that change is
        // made, hence the "untouched" status.
        if (!changed && changes(a)) {
            changed = true;
            if (auto refused = before_first_change()) return as_stop(*refused, exit_board_untouched);
        }
    }
    // With a change, both files tried below have already passed in before_first_change.
    if (changed) return std::nullopt;
    if (!board.header_file_to_make.empty())
        if (auto refused = dos::write_refusal(host, first_header, WriteBy::in_place, "creating"))
            return as_stop(*refused, exit_board_untouched);
    if (auto refused = dos::write_refusal(host, board.disk_state_path, WriteBy::replacement, "replacing"))
        return as_stop(*refused, exit_board_untouched);
    return std::nullopt;
}

void report_areas(const std::vector<PlannedArea>& areas, Plan& plan) {
    long long changed_areas = 0;
    long long changed_files = 0;
    for (const PlannedArea& a : areas) {
        if (!a.walked) continue;
        long long files = 0;
        // Compares what was read with the final state, so a file set offline by one walk and back
        // online by a later one is not counted.
        for (std::size_t k = 0; k < a.before.size(); ++k) files += a.before[k] != a.after[k] ? 1 : 0;
        // A walked area that ends as it began gets no line and is left out of the totals, but a
        // missing header file is enough to list it.
        if (files == 0 && a.letter_before == a.letter_after && !a.header_missing) continue;
        ++changed_areas;
        changed_files += files;
        plan.line("area " + std::to_string(a.number) + " " + a.name + ", group " + std::to_string(a.group) +
                  ": drive " + std::string(1, a.letter_before) + ": -> " + std::string(1, a.letter_after) + ":, " +
                  state_of(a.before) + " -> " + state_of(a.after) + ", " + std::to_string(files) +
                  " file records change" + (a.header_missing ? " (its header file is missing: made empty)" : ""));
    }
    // Printed even when both counts are 0, so a plan without changes says so.
    plan.line("total: " + std::to_string(changed_areas) + " areas and " + std::to_string(changed_files) +
              " file records would change; nothing was written");
}

}  // namespace

int report_plan(dos::Host& host, bool fast_mode) {
    Plan plan;
    plan.line(std::string("volswp --plan") + (fast_mode ? " /FAST" : "") + ": what a run would do");
    std::string stop;
    int status = exit_completed;
    // Holds for a DosError, which brings no status of its own; a WouldStop replaces it.
    int stop_status = exit_board_untouched;
    try {
        // Either this returns a status or one of the handlers fills stop, and the text of stop
        // alone decides below which status is used.
        status = plan_run(host, fast_mode, plan);
    } catch (const WouldStop& s) {
        stop = s.reason;
        stop_status = s.exit_status;
    } catch (const os::DosError& e) {
        stop = os::describe_stop(e);
    }
    if (!stop.empty()) plan.line("a run would stop: " + stop + "; nothing was written");
    // The lines go out on both paths, so a plan that stops still shows the decisions reached
    // before the stop.
    os::write_standard_output(plan.lines);
    if (stop.empty()) return status;
    os::write_standard_error({"volswp: " + stop});
    // For a stop the status is the one the run would have ended with, so a caller can test it
    // without reading the text.
    return stop_status;
}

}  // namespace run
