#include "probe/probe.h"

#include <string>
#include <utility>

#include "model/recovery.h"
#include "platform/dos/drive_map.h"
#include "platform/dos/host.h"
#include "platform/dos/text_input.h"
#include "platform/os/error_numbers.h"
#include "rules/text_rules.h"
#include "screen/boxes.h"

namespace probe {

namespace {

constexpr int checking_box_top_row = 7;
constexpr int checking_box_width = 24;
constexpr int found_box_top_row = 7;
// "CD-Rom in drive E: is " and one blank column on each side.
constexpr int found_box_extra_width = 24;

model::ErrorState probing(int drive) {
    return drive == 1 ? model::ErrorState::probing_drive_1 : model::ErrorState::probing_drive_2;
}

// Opens the probe name for input and closes it at once: only whether it opens counts. A path
// longer than DOS opens is not there for DOS, and is passed over as a missing file is, without
// a look at the drive.
void open_probe_file(dos::Host& host, const std::string& probe_name) {
    if (!dos::within_dos_path_length(host, probe_name)) throw os::DosError{os::error::path_not_found};
    dos::TextInput::open(host, probe_name);
}

void show_found_disk(model::Ui& ui, const model::ControlFile& control, int drive, int found_disk) {
    const std::string& description = model::description_of(control, found_disk);
    model::title_header(ui);
    const int width = static_cast<int>(description.size()) + found_box_extra_width;
    const std::string text = "CD-Rom in drive " + rules::drive_part(control.drive_root(drive)) + " is " + description;
    // A box too wide for the screen is drawn from column 1; the text stays inside it.
    screen::text_box(ui.display, {found_box_top_row, width}, {text});
}

// What the probe looked for, for the stop line of a disk no entry knows.
std::string no_entry_found(const dos::Host& host, const model::ControlFile& control, int drive) {
    const int entries = control.disk_count;
    return "no disk entry's probe path found on " + drive_named(host, model::drive_letter(control, drive)) + ": " +
           std::to_string(entries) + (entries == 1 ? " entry" : " entries") + " tried";
}

// Drive 2's probe ends at the first probe path that is there but cannot be opened.
std::string entry_refused(const dos::Host& host, const model::ControlFile& control, int drive, int entry,
                          const os::DosError& e) {
    return "probe path of disk entry " + std::to_string(entry) + " found on " +
           drive_named(host, model::drive_letter(control, drive)) + " but not opened (error " +
           std::to_string(os::to_int(e.number)) + "): the probe of drive " + std::to_string(drive) + " ends there";
}

}  // namespace

std::string drive_named(const dos::Host& host, char letter) {
    std::string named = std::string(1, letter) + ":";
    if (const auto origin = dos::drive_origin(host, letter)) named += " (" + *origin + ")";
    return named;
}

void show_checking_disk(model::Ui& ui) {
    model::title_header(ui);
    screen::text_box(ui.display, {checking_box_top_row, checking_box_width}, {"Checking Disk in drive"},
                     screen::After::text);
}

ProbeOutcome find_disk(dos::Host& host, const model::ControlFile& control, int drive) {
    const std::string& root = control.drive_root(drive);
    for (int entry = 1; entry <= model::max_disk_entries; ++entry) {
        try {
            open_probe_file(host, root + control.entry(entry).probe_path);
        } catch (const os::DosError& e) {
            switch (model::dispatch(e.number, probing(drive))) {
            case model::Recovery::next_probe_entry: continue;
            case model::Recovery::volume_label:
                // The empty slots after the last entry name the drive's root, a directory.
                if (entry > control.disk_count) return {0, no_entry_found(host, control, drive)};
                return {0, entry_refused(host, control, drive, entry, e)};
            default: throw;  // the restart point takes a device error, the fatal message the rest
            }
        }
        return {entry, {}};
    }
    return {0, no_entry_found(host, control, drive)};
}

std::vector<int> entries_that_open(dos::Host& host, const model::ControlFile& control, int drive) {
    const int first = find_disk(host, control, drive).entry;
    if (first == 0) return {};
    std::vector<int> open{first};
    for (int entry = first + 1; entry <= control.disk_count; ++entry) {
        try {
            open_probe_file(host, control.drive_root(drive) + control.entry(entry).probe_path);
            open.push_back(entry);
        } catch (const os::DosError& e) {
            // What would stop the probe there only means the path does not open; the rest is
            // the drive's or the process's trouble, as in the probe.
            const model::Recovery recovery = model::dispatch(e.number, probing(drive));
            if (recovery != model::Recovery::next_probe_entry && recovery != model::Recovery::volume_label) throw;
        }
    }
    return open;
}

DriveLook look_at_drive(dos::Host& host, const model::ControlFile& control, int drive) {
    DriveLook look;
    look.drive = drive;
    try {
        look.found = find_disk(host, control, drive);
        look.looked = look.found.entry != 0 ? Looked::known_disk : Looked::unknown_disk;
    } catch (const os::DosError& e) {
        // As the run's restart point takes the probe's failure.
        const bool empty = model::dispatch(e.number, model::ErrorState::none, model::on_cd_drive(control, e.drive)) ==
                           model::Recovery::empty_drive;
        look.looked = empty ? Looked::not_ready : Looked::failure;
        look.error = e;
    }
    return look;
}

bool ends_run(const DriveLook& look) { return look.looked == Looked::unknown_disk || look.looked == Looked::failure; }

std::vector<DriveLook> look_at_drives(dos::Host& host, const model::ControlFile& control) {
    std::vector<DriveLook> looks;
    for (int drive = 1; drive <= model::served_drives(control); ++drive) {
        looks.push_back(look_at_drive(host, control, drive));
        if (ends_run(looks.back())) break;
    }
    return looks;
}

int probe_drive(dos::Host& host, model::Ui& ui, const model::ControlFile& control, int drive) {
    ProbeOutcome found = find_disk(host, control, drive);
    if (found.entry == 0) volume_label_step(host, ui, control.drive_root(drive), std::move(found.not_recognised));
    show_found_disk(ui, control, drive, found.entry);
    return found.entry;
}

}  // namespace probe
