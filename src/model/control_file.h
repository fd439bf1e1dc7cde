#pragma once
// The tables the control file gives: the disk entries, the CD drives, the header path.

#include <array>
#include <cstdint>
#include <string>

namespace model {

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

}  // namespace model
