/*
 * Turns block numbers into byte offsets in an image file and reads each block's 2048 data bytes
 * with positioned reads, which leave the descriptor's own file offset untouched.
 */
#include "platform/os/sector_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/os/host_files.h"

namespace os {

SectorFile SectorFile::open(const std::string& path, const SectorLayout& layout) {
    // Close-on-exec: a command interpreter run meanwhile must not hold the disk open.
    return SectorFile(open_regular_file(path, O_RDONLY, MissingFile::fails, 0), layout);
}

bool SectorFile::read_exactly(std::uint64_t offset, std::size_t n, std::uint8_t* into) const {
    std::size_t done = 0;
    while (done < n) {
        const ssize_t got = ::pread(fd_.get(), into + done, n - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        // A result of 0 is the end of the file, so a block cut short there counts as not read.
        if (got <= 0) return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

std::size_t SectorFile::read(std::uint64_t first, std::size_t count, std::uint8_t* into) const {
    if (layout_.sectors) {
        if (first >= *layout_.sectors) return 0;
        // Safe from unsigned wrap only because a start at or past the end has already returned.
        count = static_cast<std::size_t>(std::min<std::uint64_t>(count, *layout_.sectors - first));
    }
    // With first_byte 0, stride 2352 and data_offset 16, block 2 starts at 4704 + 16 = 4720.
    const std::uint64_t start = layout_.first_byte + first * layout_.stride + layout_.data_offset;
    for (std::size_t i = 0; i < count; ++i)
        if (!read_exactly(start + i * layout_.stride, logical_block_size, into + i * logical_block_size)) return i;
    return count;
}

}  // namespace os
