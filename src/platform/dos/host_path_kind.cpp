#include "platform/dos/host_path_kind.h"

#include "platform/iso/cue_sheet.h"

namespace dos {

namespace {

// A regular file is a CUE/BIN image when iso::cue_sheet_of finds its sheet (a ".cue" file, or a
// ".bin" file with one beside it), else an ISO image; a block device is an optical device.
drives::DriveKind kind_of(const struct stat& target, bool has_sheet) {
    if (S_ISDIR(target.st_mode)) return drives::DriveKind::directory;
    if (S_ISREG(target.st_mode)) return has_sheet ? drives::DriveKind::cue_bin_image : drives::DriveKind::iso_image;
    if (S_ISBLK(target.st_mode)) return drives::DriveKind::optical_device;
    return drives::DriveKind::not_a_drive;
}

}  // namespace

HostPathLook look_at_host_path(const std::string& host_path) {
    HostPathLook look;
    if (::stat(host_path.c_str(), &look.target) != 0) {
        struct stat link {};
        look.target = {};
        look.kind =
            ::lstat(host_path.c_str(), &link) == 0 ? drives::DriveKind::link_to_nothing : drives::DriveKind::nothing;
        return look;
    }
    if (S_ISREG(look.target.st_mode)) look.sheet = iso::cue_sheet_of(host_path);
    look.kind = kind_of(look.target, look.sheet.has_value());
    return look;
}

drives::DriveKind host_path_kind(const std::string& host_path) { return look_at_host_path(host_path).kind; }

drives::DriveKind kind_of_present(const std::string& host_path, const struct stat& target) {
    return kind_of(target, S_ISREG(target.st_mode) && iso::cue_sheet_of(host_path));
}

}  // namespace dos
