#pragma once
// The drives that nobody writes (a CD image, a letter with no medium behind it) and their
// files: each write, removal or replacement is refused the same way, after the drive's own
// readiness, so a drive that is not ready says so (57) before it says it cannot be written (5).

#include <memory>

#include "platform/drives/drive.h"

namespace drives {

class ReadOnlyDrive : public Drive {
public:
    // Opening for anything but reading is refused; reading is the kind's own.
    std::unique_ptr<DriveFile> open(const rules::Names& path, OpenFor purpose) final;
    void remove(const rules::Names& path) final;
    // A refusal, whatever `readers` asks.
    std::unique_ptr<DriveReplacement> begin_replace(const rules::Names& path, Readers readers) final;

protected:
    explicit ReadOnlyDrive(char letter) : Drive(letter) {}

    virtual std::unique_ptr<DriveFile> open_for_reading(const rules::Names& path) = 0;

private:
    // check_ready()'s error, else DosError 5.
    [[noreturn]] void refuse_write() const;
};

// A file of such a drive: its bytes are read, never written (DosError 5).
class ReadOnlyFile : public DriveFile {
public:
    void write(std::uint64_t offset, std::span<const std::uint8_t> bytes) final;
};

}  // namespace drives
