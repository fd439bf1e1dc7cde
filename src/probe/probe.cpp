#include "probe/probe.h"

#include <string>

#include "model/recovery.h"
#include "platform/dos/dos_files.h"
#include "rules/text_rules.h"
#include "screen/boxes.h"

namespace probe {

namespace {

constexpr int checking_box_top_row = 7;
constexpr int checking_box_width = 24;
constexpr int found_box_top_row = 7;
// "CD-Rom in drive E: is " and one blank column on each side.
constexpr int found_box_extra_width = 24;

// Opens the probe name for input and closes it at once: only whether it opens counts.
void open_probe_file(dos::Host& host, const std::string& probe_name) { dos::TextInput::open(host, probe_name); }

void show_found_disk(model::Ui& ui, const model::ControlFile& control, int drive, int found_disk) {
    const std::string& description = model::description_of(control, found_disk);
    model::title_header(ui);
    const int width = static_cast<int>(description.size()) + found_box_extra_width;
    const std::string text = "CD-Rom in drive " + rules::drive_part(control.drive_root(drive)) + " is " + description;
    // A box too wide for the screen is drawn from column 1; the text stays inside it.
    screen::text_box(ui.display, {found_box_top_row, width}, {text});
}

}  // namespace

void show_checking_disk(model::Ui& ui) {
    model::title_header(ui);
    screen::text_box(ui.display, {checking_box_top_row, checking_box_width}, {"Checking Disk in drive"},
                     screen::After::text);
}

int probe_drive(dos::Host& host, model::Ui& ui, const model::ControlFile& control, int drive) {
    const std::string& root = control.drive_root(drive);
    const model::ErrorState probing =
        drive == 1 ? model::ErrorState::probing_drive_1 : model::ErrorState::probing_drive_2;
    for (int entry = 1;; ++entry) {
        if (entry > model::max_disk_entries) volume_label_step(host, ui, root);
        try {
            open_probe_file(host, root + control.entry(entry).probe_path);
        } catch (const dos::DosError& e) {
            switch (model::dispatch(e.number, probing)) {
            case model::Recovery::next_probe_entry: continue;
            case model::Recovery::volume_label: volume_label_step(host, ui, root);
            default: throw;  // the restart point takes a device error, the fatal message the rest
            }
        }
        show_found_disk(ui, control, drive, entry);
        return entry;
    }
}

}  // namespace probe
