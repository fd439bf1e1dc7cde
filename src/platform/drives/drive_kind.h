#pragma once
// The kinds of thing a drive letter's host path can name, in one table: the name the drive
// report shows for each, why a drive of that kind is not ready when the drive itself gives no
// reason, and whether it is a file on the host. What a host path names is told by
// dos::host_path_kind; the rest of a kind's behaviour is its drive's (platform/directory,
// platform/iso, platform/optical).

#include <array>
#include <cstddef>
#include <string_view>

namespace drives {

enum class DriveKind {
    directory,
    iso_image,
    cue_bin_image,
    optical_device,
    not_a_drive,      // something else: a FIFO, a socket, a character device
    link_to_nothing,  // a symbolic link whose target is missing
    nothing,          // nothing at all at the path; stays last
};

struct DriveKindText {
    DriveKind kind;
    std::string_view name;       // as the drive report shows it
    std::string_view not_ready;  // the report's state when the drive gives no reason
    bool host_file;              // a regular file on the host (an image)
};

// One row per kind, in the enumeration's order.
inline constexpr std::array<DriveKindText, static_cast<std::size_t>(DriveKind::nothing) + 1> drive_kinds{{
    {DriveKind::directory, "directory", "not ready: directory cannot be read", false},
    {DriveKind::iso_image, "ISO image", "not ready: damaged or unreadable image", true},
    {DriveKind::cue_bin_image, "CUE/BIN image", "not ready: BIN file missing, or sheet or BIN damaged or unreadable",
     true},
    {DriveKind::optical_device, "optical device", "not ready: no medium, tray open or not mounted", false},
    {DriveKind::not_a_drive, "not a drive", "not ready: neither a directory, an image nor an optical device", false},
    {DriveKind::link_to_nothing, "link to nothing", "not ready: missing", false},
    {DriveKind::nothing, "nothing", "not ready: missing", false},
}};

constexpr const DriveKindText& kind_text(DriveKind kind) { return drive_kinds[static_cast<std::size_t>(kind)]; }

constexpr bool drive_kinds_in_order() {
    for (std::size_t i = 0; i < drive_kinds.size(); ++i)
        if (static_cast<std::size_t>(drive_kinds[i].kind) != i) return false;
    return true;
}
static_assert(drive_kinds_in_order(), "a kind's row stands at the kind's place");

// "directory", "ISO image", "CUE/BIN image", "optical device", ...
constexpr std::string_view display_name(DriveKind kind) { return kind_text(kind).name; }
// "not ready: directory cannot be read", ...
constexpr std::string_view not_ready_reason(DriveKind kind) { return kind_text(kind).not_ready; }
constexpr bool is_host_file(DriveKind kind) { return kind_text(kind).host_file; }

}  // namespace drives
