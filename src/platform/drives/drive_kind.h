#pragma once
// The kinds of thing a drive letter's host path can name, each with the name the drive report
// shows for it and why a drive of that kind is not ready when the drive itself gives no reason.
// What a host path names is told by dos::host_path_kind; the rest of a kind's behaviour is its
// drive's (platform/directory, platform/iso, platform/optical).

#include <string_view>

namespace drives {

enum class DriveKind {
    directory,
    iso_image,
    cue_bin_image,
    optical_device,
    not_a_drive,      // something else: a FIFO, a socket, a character device
    link_to_nothing,  // a symbolic link whose target is missing
    nothing,          // nothing at all at the path
};

// "directory", "ISO image", "CUE/BIN image", "optical device", ...
std::string_view display_name(DriveKind);
// "not ready: directory cannot be read", ...
std::string_view not_ready_reason(DriveKind);

}  // namespace drives
