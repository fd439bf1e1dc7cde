#pragma once
// The tables the control file gives: the disk entries, the CD drives, the header path.

#include <array>
#include <cstdint>
#include <string>

namespace model {

inline constexpr int max_disk_entries = 40;
inline constexpr int drive_slots = 10;  // drive numbers 0 to 9; drive 0 is never served
inline constexpr int max_drives = drive_slots - 1;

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
    // The control-file line (from 1) that named each drive, the last one when several did; 0
    // for a drive that no line names.
    std::array<std::size_t, drive_slots> drive_lines{};
    int drive_count = 0;
    std::string hdrpath;

    const DiskEntry& entry(int n) const { return disks.at(static_cast<std::size_t>(n - 1)); }
    DiskEntry& entry(int n) { return disks.at(static_cast<std::size_t>(n - 1)); }
    const std::string& drive_root(int drive) const { return drives.at(static_cast<std::size_t>(drive)); }
};

// The description of disk entry n, 0 to 40; entry 0, no disk, has an empty one.
const std::string& description_of(const ControlFile&, int n);

// The drive letter of a drive: the first character of its root, a blank when the control file
// names no such drive.
char drive_letter(const ControlFile&, int drive);

// The drives a run serves, 1 to the drive count: drive 1 even when the control file names none.
int served_drives(const ControlFile&);

// The drives the disk-state file, the markers and the display files speak of: every drive served,
// and never fewer than two, so that a board of one drive keeps drive 2's number as it was.
int recorded_drives(const ControlFile&);

}  // namespace model
