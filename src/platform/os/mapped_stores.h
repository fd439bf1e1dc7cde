#pragma once
// Setting single bytes of a file that other programs may change at the same time. Each byte is
// compared with what the file holds at that moment and stored only when it differs, so the
// file's other bytes, and a byte that already holds its value, are never written: a change
// another program makes meanwhile to any of them stays.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

namespace dos {

// Bytes of a file that are to hold one value: `count` bytes from `first` on, `stride` apart
// (stride at least 1).
struct ByteSetting {
    std::uint64_t first = 0;
    std::uint64_t stride = 1;
    std::uint64_t count = 1;
    std::uint8_t value = 0;
};

// Called before the first byte of a window of the file changes.
using BeforeChange = std::function<void()>;

// The settings, in rising order of offset and not interleaved, done through a shared map of
// the file open for reading and writing at `fd`, one bounded window at a time, so that memory
// does not grow with the file. `before_change` is called before the first store of every
// window that has one. Returns how many of the settings' bytes, counted from the first, lay
// within the file: fewer than all when the file ends earlier, also when it was cut short
// meanwhile; bytes past its end are never stored, so the file never grows. A failed read or
// store of a byte within the file (an I/O error, no space for a page) throws DosError 57.
// Nothing, and nothing done, when the file's file system maps no files for writing.
std::optional<std::uint64_t> store_through_map(int fd, std::span<const ByteSetting> settings,
                                               const BeforeChange& before_change);

}  // namespace dos
