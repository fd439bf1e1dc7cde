/*
 * Gives the text the drive report needs for a kind of drive, its display name and its reason for
 * not being ready, by using the kind's enumeration value as the index into one constant table.
 * Compile-time checks tie the table to the enumeration, so the lookup needs neither a search nor a
 * fallback for an enumerator without a row.
 */
#include "platform/drives/drive_kind.h"

#include <array>

namespace drives {

namespace {

struct KindText {
    DriveKind kind;
    std::string_view name;
    std::string_view not_ready;
};

// One row per kind, in the enumeration's order.
constexpr std::array<KindText, 7> kinds{{
    {DriveKind::directory, "directory", "not ready: directory cannot be read"},
    {DriveKind::iso_image, "ISO image", "not ready: damaged or unreadable image"},
    {DriveKind::cue_bin_image, "CUE/BIN image", "not ready: BIN file missing, or sheet or BIN damaged or unreadable"},
    {DriveKind::optical_device, "optical device", "not ready: no medium, tray open or not mounted"},
    {DriveKind::not_a_drive, "not a drive", "not ready: neither a directory, an image nor an optical device"},
    {DriveKind::link_to_nothing, "link to nothing", "not ready: missing"},
    {DriveKind::nothing, "nothing", "not ready: missing"},
}};

// If rows 0 and 1 were swapped, kinds[0].kind would convert to 1 and the build would stop, rather
// than each showing the other's text.
constexpr bool in_order() {
    for (std::size_t i = 0; i < kinds.size(); ++i)
        if (static_cast<std::size_t>(kinds[i].kind) != i) return false;
    return true;
}
static_assert(in_order(), "a kind's row stands at the kind's place");
static_assert(kinds.size() == static_cast<std::size_t>(DriveKind::nothing) + 1,
              "every kind has a row; nothing is last");

const KindText& row(DriveKind kind) { return kinds[static_cast<std::size_t>(kind)]; }

}  // namespace

std::string_view display_name(DriveKind kind) { return row(kind).name; }

std::string_view not_ready_reason(DriveKind kind) { return row(kind).not_ready; }

}  // namespace drives
