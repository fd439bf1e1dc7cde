#include "run/plan.h"

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "board/board_records.h"
#include "board/update_passes.h"
#include "model/disk_state.h"
#include "model/recovery.h"
#include "platform/dos/block_files.h"
#include "platform/dos/directory_lock.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/drive_map.h"
#include "platform/dos/text_input.h"
#include "platform/os/error_numbers.h"
#include "platform/os/host_errors.h"
#include "platform/os/mapped_stores.h"
#include "platform/os/standard_streams.h"
#include "platform/shell/dos_idioms.h"
#include "probe/probe.h"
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
    int exit_status = exit_board_untouched;  // the run's, when no key can end its wait
};

// Whether a file is there with at least one character of text, as the run's existence test
// finds it, without its append and its deletion of an empty file.
bool holds_text(dos::Host& host, const std::string& path) {
    try {
        return !dos::TextInput::open(host, path).at_end();
    } catch (const os::DosError& e) {
        if (e.number == os::error::file_not_found || e.number == os::error::path_not_found) return false;
        throw;
    }
}

std::string control_file_path(dos::Host& host, const std::string& home) {
    std::string first = home.empty() ? std::string("volswp.ctl") : home + "\\volswp.ctl";
    if (holds_text(host, first)) return first;
    const char current = dos::current_directory(host).front();
    if (dos::host_root_by_default(host, current))
        throw WouldStop{"no VOLSWP.CTL at " + dos::described_path(host, first) + "; drive " + std::string(1, current) +
                        ": is the host root only by default, so it is not searched: set VOLSWP to the control "
                        "file's directory"};
    const std::vector<std::string> listing =
        shell::built_in_output(host, "attrib " + std::string(1, current) + ":\\volswp.ctl/s");
    std::set<std::string> found_empty{first};
    while (const auto found = setup::control_file_from_listing(listing, found_empty)) {
        if (holds_text(host, *found)) return *found;
        found_empty.insert(*found);
    }
    throw WouldStop{"no VOLSWP.CTL at " + dos::described_path(host, first) + " nor anywhere on drive " +
                    std::string(1, current) + ":"};
}

model::ControlFile control_file(dos::Host& host, const std::string& path) {
    try {
        return setup::read_control_file(dos::read_text_lines(host, path));
    } catch (const setup::TooManyDiskEntries&) {
        throw WouldStop{dos::described_path(host, path) + " has more than 40 disk entries"};
    } catch (const setup::BadGroupNumber& bad) {
        throw WouldStop{setup::bad_group_number_line(bad)};
    }
}

// The header-file prefix the run would settle on; a missing FDB1.HDR, which the run makes
// empty, counts as one.
std::string header_file_prefix(dos::Host& host, const std::string& system, const std::string& hdrpath,
                               std::string& notes) {
    const std::string config_path = system + "\\CONFIG.RA";
    if (!holds_text(host, config_path))
        throw WouldStop{dos::described_path(host, config_path) + " is missing or empty"};
    std::array<std::uint8_t, setup::config_bytes_read> bytes{};
    const std::size_t read = dos::BlockFile::open(host, config_path, dos::BlockFile::Access::read_only).read(0, bytes);
    const setup::BoardFields fields = setup::board_fields(std::span<const std::uint8_t>(bytes.data(), read));
    const setup::HeaderDirectory derived = setup::header_directory_from_base(fields.header_base, system);
    std::string directory = derived.directory;
    for (const std::string& line : shell::built_in_output(host, "subst"))
        if (auto mapped = setup::substitute_header_directory(line, derived.subst_match_key)) {
            directory = *mapped;
            break;
        }
    for (bool retried = false;; retried = true) {
        std::string prefix = directory + "\\FDB";
        bool first_missing = false;
        try {
            dos::BlockFile::open(host, prefix + "1.HDR", dos::BlockFile::Access::read_only);
        } catch (const os::DosError& e) {
            if (e.number == os::error::file_not_found) {
                first_missing = true;
            } else {
                if (model::dispatch(e.number, model::ErrorState::header_probe) != model::Recovery::header_recovery)
                    throw;
                if (hdrpath.empty() || retried)
                    throw WouldStop{"no header directory: " + os::describe_stop(e) +
                                    (hdrpath.empty() ? "; VOLSWP.CTL has no HDRPATH line" : "")};
                directory = hdrpath;
                continue;
            }
        }
        int count = first_missing ? 1 : 0;
        for (const std::string& line : shell::built_in_output(host, "DIR " + prefix + "*.HDR"))
            count += setup::names_header_file(line) ? 1 : 0;
        if (count <= 2)
            throw WouldStop{dos::described_path(host, directory) + " holds " + std::to_string(count) +
                            " header files (FDB*.HDR), at least 3 are needed"};
        if (first_missing) notes += "a run makes an empty " + prefix + "1.HDR\n";
        return prefix;
    }
}

std::string entry_text(const model::ControlFile& control, int entry) {
    if (entry == 0) return "none";
    const model::DiskEntry& e = control.entry(entry);
    return "entry " + std::to_string(entry) + " (line " + std::to_string(e.line) + ") " + e.description;
}

// One area of FILES.RA as it is and as the walks leave it.
struct PlannedArea {
    std::uint64_t number = 0;
    std::string name;
    std::int16_t group = 0;
    char letter_before = 0;
    char letter_after = 0;
    std::vector<std::uint8_t> before;  // the attribute byte of each file header record
    std::vector<std::uint8_t> after;
    bool walked = false;
    bool header_missing = false;
};

std::string state_of(const std::vector<std::uint8_t>& attributes) {
    if (attributes.empty()) return "no files";
    bool online = false;
    bool offline = false;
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
        if (e.number != os::error::file_not_found) throw;
    }
    std::vector<PlannedArea> areas;
    const board::Bytes all(bytes.data(), bytes.size());
    for (std::uint64_t i = 0; i < board::area_record_count(bytes.size()); ++i) {
        PlannedArea a;
        a.number = i + 1;
        a.name = board::area_name(all, i);
        a.group = board::group_number(all, i);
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
        constexpr std::uint64_t block_records = 1024;
        std::vector<std::uint8_t> block(block_records * board::header_record_length);
        for (std::uint64_t first = 0; first < records; first += block_records) {
            const std::size_t got = file.read(first * board::header_record_length, block);
            for (std::uint64_t k = first; k < records && k < first + block_records; ++k) {
                const std::size_t at = (k - first) * board::header_record_length + board::attribute_offset;
                if (at < got) area.before.push_back(block[at]);
            }
        }
    } catch (const os::DosError& e) {
        if (e.number != os::error::file_not_found) throw;
        area.header_missing = true;
    }
    area.after = area.before;
}

void apply(dos::Host& host, const std::string& prefix, const board::Walk& walk, std::vector<PlannedArea>& areas) {
    for (PlannedArea& area : areas) {
        const board::AreaChange change = walk.change(area.group);
        if (!change.walked) continue;
        if (!area.walked) read_attributes(host, prefix, area);
        area.walked = true;
        area.letter_after = walk.letter;
        const os::ByteSetting setting = board::attribute_setting(area.after.size(), change.online);
        for (std::uint8_t& a : area.after) a = os::with_setting(setting, a);
    }
}

struct Plan {
    std::string text;
    void line(const std::string& l) { text += l + "\n"; }
};

std::string decision_text(Update update, int previous, int found, bool offline_pass, int drive) {
    switch (update) {
    case Update::full: return "full update";
    case Update::not_changed: return "not changed (a 4-second pause)";
    case Update::change_only: break;
    }
    std::string text =
        "change-only update from entry " + std::to_string(previous) + " to entry " + std::to_string(found);
    if (!offline_pass)
        text += " (entry " + std::to_string(previous) + "'s group is in an earlier drive: drive " +
                std::to_string(drive) + " leaves out its offline pass)";
    return text;
}

void plan_drives(dos::Host&, const model::ControlFile&, const std::string& prefix, model::PerDrive<int> previous,
                 std::vector<PlannedArea>& areas, Plan&);
void report_areas(const std::vector<PlannedArea>& areas, Plan&);

void plan_run(dos::Host& host, bool fast_mode, Plan& plan) {
    if (const auto problem = dos::configuration_problem(host)) throw WouldStop{*problem};
    const setup::Directories directories = setup::directories_from_listing(shell::built_in_output(host, "set"));
    for (const std::string& directory : {std::string("."), directories.system}) {
        if (directory.empty()) continue;
        if (auto lock = dos::open_directory_lock(host, directory); lock && lock->lock.holder()) {
            plan.line("another run holds " + lock->name + " (process " + std::to_string(*lock->lock.holder()) +
                      "): this plan may be stale once it ends");
        }
    }
    const std::string path = control_file_path(host, directories.home);
    const model::ControlFile control = control_file(host, path);
    // The name as --drives and the run's messages spell it.
    const std::string shown = path.ends_with("volswp.ctl") ? path.substr(0, path.size() - 10) + "VOLSWP.CTL" : path;
    plan.line("control file " + shown + ": " + std::to_string(control.disk_count) + " disk entries");
    for (int drive = 1; drive <= model::served_drives(control); ++drive) {
        const char letter = model::drive_letter(control, drive);
        if (letter >= 'A' && letter <= 'Z' && !dos::has_drive(host, letter))
            throw WouldStop{setup::unmapped_drive_line(host, drive, letter)};
    }
    if (directories.system.empty()) throw WouldStop{"RA is not set in the environment (the board's system directory)"};
    std::string notes;
    const std::string prefix = header_file_prefix(host, directories.system, control.hdrpath, notes);
    plan.text += notes;
    const std::string disk_state_path = model::disk_state_path(directories.home);
    const model::DiskState state = model::read_disk_state_without_changes(host, disk_state_path);
    const setup::PreviousDisks disks =
        setup::previous_disks(host, state, model::disks_id_path(directories.home), control, fast_mode);
    model::PerDrive<int> previous = setup::known_disks(disks.previous, control);
    if (state.unfinished) plan.line(disk_state_path + " holds the mark of a run that stopped: every area is updated");
    if (disks.untrusted) plan.line(*disks.untrusted);

    std::vector<PlannedArea> areas = read_areas(host, directories.system);
    plan_drives(host, control, prefix, previous, areas, plan);
    for (const std::string& note : orphan_area_notes(host, directories.system, control)) plan.line("note: " + note);
    report_areas(areas, plan);
}

// Whether a walk changes a byte of the board: the run marks the disk-state file unfinished at
// the first such byte, and a stop after it has exit status 2.
bool walk_changes_board(const std::vector<PlannedArea>& was, const std::vector<PlannedArea>& now) {
    for (std::size_t i = 0; i < now.size(); ++i) {
        if (!now[i].walked) continue;
        const char letter = was[i].walked ? was[i].letter_after : was[i].letter_before;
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
    const std::vector<probe::DriveLook> looks = probe::look_at_drives(host, control);
    auto head = [&](int drive) {
        return "drive " + std::to_string(drive) + " " + probe::drive_named(host, model::drive_letter(control, drive)) +
               ": ";
    };
    if (!looks.empty() && probe::ends_run(looks.back())) {
        const probe::DriveLook& stop = looks.back();
        plan.line(head(stop.drive) + (stop.error ? "its probe fails" : "no disk entry found") +
                  "; a run stops there, before any change");
        throw WouldStop{stop.error ? os::describe_stop(*stop.error) : stop.found.not_recognised};
    }
    model::PerDrive<int> found;
    bool board_changed = false;
    for (const probe::DriveLook& look : looks) {
        const int drive = look.drive;
        if (look.looked == probe::Looked::not_ready) {
            const os::DosError& e = *look.error;
            const int status = board_changed ? exit_board_changed : exit_board_untouched;
            plan.line(head(drive) + "no disk, or the drive is not ready: a run waits there for a key");
            if (board_changed) report_areas(areas, plan);
            throw WouldStop{"no disk in " + probe::drive_named(host, e.drive.value_or(0)) +
                                ", or the drive is not ready (error " + std::to_string(os::to_int(e.number)) +
                                "): a run waits for a key there, and without one stops with exit " +
                                std::to_string(status) +
                                (board_changed ? ", after the changes above" : ", before any change"),
                            status};
        }
        const int entry = look.found.entry;
        found[drive] = entry;
        const Update update = update_for(previous[drive], entry);
        const bool offline_pass =
            update == Update::change_only && keeps_offline_pass(control, found, drive, previous[drive]);
        plan.line(head(drive) + "disk " + entry_text(control, entry) + "; previous disk " +
                  entry_text(control, previous[drive]) + "; " +
                  decision_text(update, previous[drive], entry, offline_pass, drive));
        note_several_probe_paths(host, control, drive, head(drive), plan);
        std::vector<board::Walk> walks;
        if (update == Update::full) walks = board::full_update_walks(control, drive, entry);
        if (update == Update::change_only)
            walks = board::change_only_walks(control, drive, previous[drive], entry, offline_pass);
        for (const board::Walk& walk : walks) {
            const std::vector<PlannedArea> was = board_changed ? std::vector<PlannedArea>{} : areas;
            apply(host, prefix, walk, areas);
            board_changed = board_changed || walk_changes_board(was, areas);
        }
        if (update != Update::not_changed) previous[drive] = entry;
    }
}

void report_areas(const std::vector<PlannedArea>& areas, Plan& plan) {
    long long changed_areas = 0;
    long long changed_files = 0;
    for (const PlannedArea& a : areas) {
        if (!a.walked) continue;
        long long files = 0;
        for (std::size_t k = 0; k < a.before.size(); ++k) files += a.before[k] != a.after[k] ? 1 : 0;
        if (files == 0 && a.letter_before == a.letter_after && !a.header_missing) continue;
        ++changed_areas;
        changed_files += files;
        plan.line("area " + std::to_string(a.number) + " " + a.name + ", group " + std::to_string(a.group) +
                  ": drive " + std::string(1, a.letter_before) + ": -> " + std::string(1, a.letter_after) + ":, " +
                  state_of(a.before) + " -> " + state_of(a.after) + ", " + std::to_string(files) +
                  " file records change" + (a.header_missing ? " (its header file is missing: made empty)" : ""));
    }
    plan.line("total: " + std::to_string(changed_areas) + " areas and " + std::to_string(changed_files) +
              " file records would change; nothing was written");
}

}  // namespace

int report_plan(dos::Host& host, bool fast_mode) {
    Plan plan;
    plan.line(std::string("volswp --plan") + (fast_mode ? " /FAST" : "") + ": what a run would do");
    std::string stop;
    int stop_status = exit_board_untouched;
    try {
        plan_run(host, fast_mode, plan);
    } catch (const WouldStop& s) {
        stop = s.reason;
        stop_status = s.exit_status;
    } catch (const os::DosError& e) {
        stop = os::describe_stop(e);
    }
    if (!stop.empty()) plan.line("a run would stop: " + stop + "; nothing was written");
    os::write_standard_output(plan.text);
    if (stop.empty()) return exit_completed;
    os::write_standard_error("volswp: " + stop + "\n");
    return stop_status;
}

}  // namespace run
