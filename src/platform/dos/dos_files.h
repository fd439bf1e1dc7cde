#pragma once
// Files by DOS path: how a failure names one, and the operations that take a file whole at
// once. Here and in text_input.h, file_replacement.h and block_files.h, every failure throws os::DosError with a
// run-time error number of error_numbers.h (53 file missing, 76 path missing, 75 directory or access refused, 57 drive
// not ready, 70 read-only, 61 disk full, 67 too many files, 64 bad name, 62 past the end) and
// the letter of the drive the file is on. Handles are RAII: every way out of a scope closes them.

#include <string>
#include <string_view>

#include "platform/dos/host.h"
#include "platform/os/error_numbers.h"

namespace dos {

// A path as the stop line names it: "C:\RA\CONFIG.RA (/srv/bbs/RA/CONFIG.RA)", from its drive's
// root, with the host's path in brackets when the drive stands for a host directory.
std::string described_path(const Host&, std::string_view path);

// Open for appending and close again: a missing file is created empty, a present one is
// left as it is.
void append_and_close(Host&, std::string_view path);

// Delete a file; a missing one gives file_not_found.
void delete_file(Host&, std::string_view path);

}  // namespace dos
