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
    std::size_t line = 0;     // of the control file, from 1
};

struct ControlFile {
    // Entry n (1 to 40) is disks[n - 1]. Entries past the count stay blank, and the probe
    // still tries them: a blank probe path opens the drive's root.
    std::array<DiskEntry, max_disk_entries> disks{};
    int disk_count = 0;
    std::array<std::string, drive_slots> drives{};  // drive roots such as "E:\" after the reading
    int drive_count = 0;
    std::string hdrpath;

    const DiskEntry& entry(int n) const { return disks.at(static_cast<std::size_t>(n - 1)); }
    DiskEntry& entry(int n) { return disks.at(static_cast<std::size_t>(n - 1)); }
    const std::string& drive_root(int drive) const { return drives.at(static_cast<std::size_t>(drive)); }
};

// The description of disk entry n, 0 to 40; entry 0, no disk, has an empty one.
const std::string& description_of(const ControlFile&, int n);

// The drives a run serves, 1 to this: the control file's drive count, at most the drives the
// program serves.
inline constexpr int served_drive_limit = 2;
int served_drives(const ControlFile&);

// The drive letter of drive 1 or 2: the first character of its root, a blank when the control
// file names no such drive.
char drive_letter(const ControlFile&, int drive);

}  // namespace model
