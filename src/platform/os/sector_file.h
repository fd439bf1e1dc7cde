#pragma once
// The data of a CD image file as 2048-byte logical blocks: an ISO image holds them one after
// another; a BIN file of a CUE sheet holds its track's sectors, either the 2048 data bytes
// alone (MODE1/2048) or whole 2352-byte sectors whose data follows a 16-byte sync and header
// (MODE1/2352).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/os/descriptor.h"

namespace os {

inline constexpr std::size_t logical_block_size = 2048;

struct SectorLayout {
    std::uint64_t first_byte = 0;               // where block 0 begins in the file
    std::uint32_t stride = logical_block_size;  // bytes from one sector to the next
    std::uint32_t data_offset = 0;              // of the 2048 data bytes within a sector
    std::optional<std::uint64_t> sectors;       // how many belong to the track; else to the end
};

class SectorFile {
public:
    // Opens the file only when it is a regular file (links followed): a FIFO or a device is
    // never opened, so a drive never waits on one. Throws the DosError of the failure, whose
    // reason names what stands there instead of a file.
    static SectorFile open(const std::string& path, const SectorLayout&);

    // Reads blocks first, first + 1, ... into `into` (count * 2048 bytes); returns how many
    // whole blocks it read, fewer than count only where the track or the file ends or a read
    // fails.
    std::size_t read(std::uint64_t first, std::size_t count, std::uint8_t* into) const;

private:
    SectorFile(Descriptor fd, const SectorLayout& layout) : fd_(std::move(fd)), layout_(layout) {}
    // Reads n bytes at offset; false when fewer can be read.
    [[nodiscard]] bool read_exactly(std::uint64_t offset, std::size_t n, std::uint8_t* into) const;

    Descriptor fd_;
    SectorLayout layout_;
};

}  // namespace os
