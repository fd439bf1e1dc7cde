#pragma once
// Pure rules for the names a CD medium shows: ISO 9660 names with their version suffix, and
// the kernel's table of mounts, through which an optical drive's files are reached.

#include <optional>
#include <string>
#include <string_view>

namespace names {

// "INDEX.TXT;1" is INDEX.TXT and "README.;1" is README: the version suffix and the dot of an
// empty extension are no part of the name a DOS program opens. A name that is nothing but
// dots stays as it is.
std::string iso_plain_name(std::string_view name);

// The directory where the block device major:minor is mounted with its whole file system,
// from the text of /proc/self/mountinfo; the first such mount when there are several.
std::optional<std::string> mount_point_of(std::string_view mountinfo, unsigned major, unsigned minor);

}  // namespace names
