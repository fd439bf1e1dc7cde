#pragma once
// Opening a host file as a file: what stands at the path, links followed, must be a regular
// file. A FIFO, a socket or a device is refused with 75 before it can block the run or feed it
// without end, and no file is ever made through a symbolic link.

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "platform/os/descriptor.h"

namespace os {

enum class MissingFile {
    fails,
    is_created,
    gives_none  // no descriptor, and nothing made
};

// Opens `path` with `access` (O_RDONLY, O_RDWR or O_WRONLY | O_APPEND), following links, as a
// descriptor that blocks as usual. A missing file is made at the name itself with `new_file_mode`
// when asked; a symbolic link that leads nowhere is then refused with 75 and nothing is made.
// Throws the DosError of any failure.
Descriptor open_regular_file(const std::string& path, int access, MissingFile, mode_t new_file_mode);

// The same for `name` in the directory open at `dir_fd`, with the file's size as the open
// found it.
struct RegularFile {
    Descriptor descriptor;
    std::uint64_t size = 0;
};
RegularFile open_regular_file_at(int dir_fd, const std::string& name, int access, MissingFile, mode_t new_file_mode);

// For a file about to be replaced whole: throws 75 unless `name` in the directory `dir_fd` is
// missing or, links followed, a regular file. A link that leads nowhere is refused too, so a
// replacement never puts a file where a dangling link pointed the board.
void check_replaceable(int dir_fd, const std::string& name);

}  // namespace os
