#include "outputs/closing_report.h"

#include <array>
#include <string_view>

#include "model/disk_state.h"
#include "model/version.h"
#include "outputs/display_files.h"
#include "outputs/markers.h"
#include "rules/number_form.h"
#include "screen/boxes.h"

namespace outputs {

namespace {

constexpr screen::BoxRequest totals_box{8, 45, 2};
constexpr std::string_view areas_label = "Total number of areas on CD-Roms : ";
constexpr std::string_view files_label = "Total number of files on CD-Roms : ";

constexpr screen::BoxRequest credits_box{13, 60, 3};
constexpr std::size_t longest_credits_line = 58;
constexpr std::string_view credits_name = "Volswp Utility ";
constexpr std::string_view credits_platform = ", rebuilt for Linux";
constexpr std::string_view credits_purpose = "CD-ROM file areas now point at the drives of their disks";
constexpr std::string_view credits_guide = "The sysop's guide: man volswp, or README.md";
// The first line is joined only at run time, so its parts are summed here: 15 + 18 + 19 = 52
// characters. A longer version text that passes 58 stops the build.
static_assert(credits_name.size() + std::string_view(model::version_text).size() + credits_platform.size() <=
                  longest_credits_line &&
              credits_purpose.size() <= longest_credits_line && credits_guide.size() <= longest_credits_line);

// Where the command prompt takes over once the program has ended.
constexpr int final_row = 21;
constexpr int final_column = 1;

// The box holds the label, the sign position, seven digits and the trailing blank.
constexpr long long widest_plain_total = 9'999'999;
// Six digits and a unit letter take the room of the seven plain digits.
constexpr unsigned long long most_scaled_digits = 999'999;
constexpr std::array<char, 6> thousands_units = {'K', 'M', 'G', 'T', 'P', 'E'};

void show_credits(screen::Display& display) {
    const std::string first_line = std::string(credits_name) + model::version_text + std::string(credits_platform);
    screen::text_box(display, credits_box, {first_line, credits_purpose, credits_guide});
}

// Whether a disk-state file that still holds `recorded` could give a later /FAST run a wrong
// previous disk: a drive's recorded entry, not none, that is not the one now in it.
bool records_other_disks(const model::PerDrive<int>& recorded, const model::PerDrive<int>& disks_now, int drives) {
    for (int drive = 1; drive <= drives; ++drive)
        if (recorded[drive] != 0 && recorded[drive] != disks_now[drive]) return true;
    return false;
}

// disks.id, then disks.vsw. A run cut off between the two leaves the new disks.id beside the
// disks.vsw it found, and that one must not be trusted under it: it holds the mark of this
// run's first change of the board, or the disks now in the drives, or none; else, when the
// disks.id changes (the control file did), the mark is written first.
void record_disks(dos::Host& host, const model::Installation& installation, const model::DiskState& state,
                  const model::PerDrive<int>& disks_now) {
    const int drives = model::recorded_drives(installation.control);
    const std::string id_path = model::disks_id_path(installation.home_directory);
    if (!state.unfinished && records_other_disks(state.recorded, disks_now, drives) &&
        model::check_disks_id(host, id_path, installation.control).outcome != model::DisksIdCheck::Outcome::matches)
        model::write_unfinished_mark(host, installation.disk_state_path, state.recorded, drives);
    model::write_disks_id(host, id_path, installation.control);
    model::write_disk_state(host, installation.disk_state_path, disks_now, drives);
}

}  // namespace

std::string total_form(long long n) {
    if (n >= -widest_plain_total && n <= widest_plain_total) return rules::number_form(n);
    // Negated as unsigned, because the lowest long long has no positive counterpart.
    unsigned long long magnitude =
        n < 0 ? 0ULL - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
    std::size_t unit = 0;
    // The first division gives thousands and each further one moves to the next unit:
    // 1,234,567,890 becomes 1,234,567, still too wide, then 1,234 with "M". Digits are cut off,
    // not rounded. The largest long long ends at 9223 with "P", so the index stays inside the
    // table.
    for (magnitude /= 1000; magnitude > most_scaled_digits; magnitude /= 1000) ++unit;
    const auto scaled = static_cast<long long>(magnitude);
    std::string form = rules::number_form(n < 0 ? -scaled : scaled);
    form.insert(form.size() - 1, 1, thousands_units[unit]);  // before the trailing blank
    return form;
}

void totals_step(model::Ui& ui, bool fast_mode, const model::Totals& totals) {
    model::title_header(ui);
    if (fast_mode) return;
    const std::string areas = std::string(areas_label) + total_form(totals.areas);
    const std::string files = std::string(files_label) + total_form(totals.files);
    screen::text_box(ui.display, totals_box, {areas, files});
}

void closing_report(dos::Host& host, model::Ui& ui, const model::Installation& installation,
                    const model::PerDrive<int>& disks_now) {
    const model::DiskState state = model::read_disk_state(host, installation.disk_state_path);
    marker_file_step(host, installation, state.recorded, disks_now);
    display_files(host, installation, disks_now);
    record_disks(host, installation, state, disks_now);
    show_credits(ui.display);
    screen::locate(ui.display, final_row, final_column);
}

}  // namespace outputs
