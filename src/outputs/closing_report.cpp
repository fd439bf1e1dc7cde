#include "outputs/closing_report.h"

#include <array>
#include <string_view>

#include "outputs/disk_state.h"
#include "outputs/display_files.h"
#include "outputs/markers.h"
#include "rules/number_form.h"
#include "screen/boxes.h"

namespace {

constexpr screen::BoxRequest totals_box{8, 45, 2};
constexpr int totals_column = 20;
constexpr int areas_row = 9;
constexpr int files_row = 10;
constexpr std::string_view areas_label = "Total number of areas on CD-Roms : ";
constexpr std::string_view files_label = "Total number of files on CD-Roms : ";

constexpr screen::BoxRequest credits_box{13, 60, 3};
constexpr int credits_column = 12;
constexpr int first_credits_row = 14;
constexpr std::size_t longest_credits_line = 58;
constexpr std::string_view credits_name = "Volswp Utility ";
constexpr std::string_view credits_platform = ", rebuilt for Linux";
constexpr std::string_view credits_purpose = "CD-ROM file areas now point at the drives of their disks";
constexpr std::string_view credits_guide = "The sysop's guide: man volswp, or README.md";
static_assert(credits_name.size() + std::string_view(version_text).size() + credits_platform.size() <=
                  longest_credits_line &&
              credits_purpose.size() <= longest_credits_line && credits_guide.size() <= longest_credits_line);

// Where the command prompt takes over once the program has ended.
constexpr int final_row = 21;
constexpr int final_column = 1;

// The box holds the label, the sign position, seven digits and the trailing blank.
constexpr long long widest_plain_total = 9'999'999;
constexpr unsigned long long most_scaled_digits = 999'999;
constexpr std::array<char, 6> thousands_units = {'K', 'M', 'G', 'T', 'P', 'E'};

void show_credits(RunState& rs) {
    const std::array<std::string, 3> credits = {
        std::string(credits_name) + version_text + std::string(credits_platform),
        std::string(credits_purpose),
        std::string(credits_guide),
    };
    screen::draw_box(rs.display, credits_box);
    for (std::size_t i = 0; i < credits.size(); ++i) {
        screen::locate(rs.display, first_credits_row + static_cast<int>(i), credits_column);
        screen::print_line(rs.display, credits[i]);
    }
}

}  // namespace

std::string total_form(long long n) {
    if (n >= -widest_plain_total && n <= widest_plain_total) return number_form(n);
    unsigned long long magnitude = n < 0 ? 0ULL - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
    std::size_t unit = 0;
    for (magnitude /= 1000; magnitude > most_scaled_digits; magnitude /= 1000) ++unit;
    const auto scaled = static_cast<long long>(magnitude);
    std::string form = number_form(n < 0 ? -scaled : scaled);
    form.insert(form.size() - 1, 1, thousands_units[unit]);  // before the trailing blank
    return form;
}

void totals_step(RunState& rs) {
    screen::title_header(rs.display);
    if (rs.fast_mode) return;
    screen::draw_box(rs.display, totals_box);
    screen::locate(rs.display, areas_row, totals_column);
    screen::print_line(rs.display, std::string(areas_label) + total_form(rs.area_total));
    screen::locate(rs.display, files_row, totals_column);
    screen::print_line(rs.display, std::string(files_label) + total_form(rs.file_total));
}

void closing_report(RunState& rs) {
    read_recorded_disks(rs);
    outputs::marker_file_step(rs);
    outputs::display_files(rs);
    save_disk_state(rs);
    show_credits(rs);
    screen::locate(rs.display, final_row, final_column);
    throw screen::EndOfProgram{};
}
