#pragma once
// What a host path names as a drive, links followed: the one place that tells the kinds of
// drives/drive_kind.h apart (for the drive of a drive variable, the drive report and the checks
// of a DOSBox configuration's mounts).

#include <sys/stat.h>

#include <optional>
#include <string>

#include "platform/drives/drive_kind.h"

namespace dos {

// The kind of what the path names now; the rules, kind by kind, are in host_path_kind.cpp.
drives::DriveKind host_path_kind(const std::string& host_path);

// The same at one look: the path's stat (links followed) and, for a CUE/BIN image, its sheet.
struct HostPathLook {
    drives::DriveKind kind = drives::DriveKind::nothing;
    struct stat target {};  // valid unless the kind is link_to_nothing or nothing
    std::optional<std::string> sheet;
};
HostPathLook look_at_host_path(const std::string& host_path);

// The kind of a path whose stat (links followed) has been taken.
drives::DriveKind kind_of_present(const std::string& host_path, const struct stat& target);

}  // namespace dos
