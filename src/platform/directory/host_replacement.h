#pragma once
// The whole-file replacement of a file in a host directory: the new contents go to a hidden
// file beside the target, which a commit renames over it. Only directory/ includes this.

#include <memory>
#include <string>
#include <string_view>

#include "platform/drives/drive.h"
#include "platform/os/descriptor.h"

namespace directory {

// The hidden file beside `target_name` in `directory`, opened empty; `target_host_path` is
// the target's whole host path, whose permissions the new contents take over at the commit
// unless only the owner is to read them. A target that is, links followed, no regular file, or
// a link to nothing, is refused with 75.
std::unique_ptr<drives::DriveReplacement> begin_host_replacement(os::Descriptor directory, std::string target_host_path,
                                                                 std::string target_name, drives::Readers);

// The name of the hidden file that a replacement of `target_name` writes.
std::string replacement_file_name(std::string_view target_name);

}  // namespace directory
