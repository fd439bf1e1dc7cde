#pragma once
// Whether a host file or directory could be written, asked without opening it for writing.

#include <string>

namespace os {

// 0 when the file (or, for a directory, a new name in it) could be written by this process, else
// the errno an open for writing would fail with: EROFS on a read-only file system, EACCES
// without permission, EPERM for an immutable file.
[[nodiscard]] int write_access_errno(const std::string& host_path, bool directory);

}  // namespace os
