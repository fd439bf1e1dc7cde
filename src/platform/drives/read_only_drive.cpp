/*
 * Turns attempts to change a read-only drive into errors: the drive's methods go through
 * refuse_write(), where check_ready() may throw first, while an open file's write is refused
 * without asking the drive.
 */
#include "platform/drives/read_only_drive.h"

#include "platform/os/error_numbers.h"

namespace drives {

std::unique_ptr<DriveFile> ReadOnlyDrive::open(const rules::Names& path, OpenFor purpose) {
    if (purpose != OpenFor::reading) refuse_write();
    return open_for_reading(path);
}

void ReadOnlyDrive::remove(const rules::Names&) { refuse_write(); }

// refuse_write() never returns, so no result is needed.
std::unique_ptr<DriveReplacement> ReadOnlyDrive::begin_replace(const rules::Names&, Readers) { refuse_write(); }

void ReadOnlyDrive::refuse_write() const {
    check_ready();
    throw os::DosError{os::error::permission_denied};
}

void ReadOnlyFile::write(std::uint64_t, std::span<const std::uint8_t>) {
    throw os::DosError{os::error::permission_denied};
}

}  // namespace drives
