#pragma once
// VOLSWP.CTL: the sysop's list of disks (AREA/GROUP lines), CD drives (DRIVEPATH lines) and
// the header directory (HDRPATH). The reader is a pure function from the file's lines to the
// tables, so that its rules can be tested line by line.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "setup/text_rules.h"

namespace setup {

inline constexpr int max_disk_entries = 40;
inline constexpr int drive_slots = 10;  // drive numbers 0 to 9; only drives 1 and 2 are served

struct DiskEntry {
    std::int16_t group = 0;
    std::string probe_path;   // relative to a drive root, upper case
    std::string description;  // upper case
};

struct ControlFile {
    std::array<DiskEntry, max_disk_entries + 1> disks{};  // entries 1 to 40; slot 0 stays empty
    int disk_count = 0;
    std::array<std::string, drive_slots> drives{};  // drive roots such as "E:\" after the reading
    int drive_count = 0;
    std::string hdrpath;
};

// The description of disk entry n, 0 to 40; entry 0, no disk, has an empty one.
inline const std::string& description_of(const ControlFile& control, int n) {
    return control.disks[static_cast<std::size_t>(n)].description;
}

// More entry lines than the disk table holds.
struct TooManyDiskEntries {};

// Reads the lines (without their line ends). Throws dos::DosError 5 for an entry line without
// "@" after its number and for a bare "DRIVEPATH" line, dos::DosError 6 for a group number
// outside -32768..32767, TooManyDiskEntries for a 41st entry line.
ControlFile read_control_file(const std::vector<std::string>& lines);

// The leading number of a text: blanks, tabs and line feeds skipped, then an optional sign,
// digits and an optional decimal point with more digits; 0 when the text does not begin with
// a number.
double leading_number(std::string_view text);

// Nearest whole number, an exact half to the even neighbour.
double round_half_even(double);

}  // namespace setup
