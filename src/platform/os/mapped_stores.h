#pragma once
// Setting single bytes of a file that other programs may change at the same time. Each byte is
// compared with what the file holds at that moment and stored only when it differs, so the
// file's other bytes, and a byte that already holds its value, are never written: a change
// another program makes meanwhile to any of them stays.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>

namespace os {

// Bytes of a file whose bits in `mask` are to hold those of `value`: `count` bytes from
// `first` on, `stride` apart (stride at least 1). The bits outside the mask are another
// program's and keep whatever it gives them; with the whole mask the byte takes the value.
struct ByteSetting {
    std::uint64_t first = 0;
    std::uint64_t stride = 1;
    std::uint64_t count = 1;
    std::uint8_t value = 0;
    std::uint8_t mask = 0xFF;
};

// Whether the byte already holds the setting's bits.
constexpr bool holds(const ByteSetting& s, std::uint8_t byte) { return ((byte ^ s.value) & s.mask) == 0; }

// The byte with the setting's bits put in and every other bit as it was.
constexpr std::uint8_t with_setting(const ByteSetting& s, std::uint8_t byte) {
    return static_cast<std::uint8_t>((byte & ~s.mask) | (s.value & s.mask));
}

// What settings did to a file: how many of their bytes, counted from the first, lay within it,
// and how many of those held another value and were stored (the bytes that changed).
struct SetCount {
    std::uint64_t within = 0;
    std::uint64_t changed = 0;
};

// Called before the first byte of a window of the file changes.
using BeforeChange = std::function<void()>;

// Holds the handler of SIGBUS that stores through a map need for as long as it lives, so that a
// run that sets bytes in thousands of files installs it once; the handler that was there
// before comes back when it ends. Guards nest and must end in the reverse order of their
// start (keep them in scopes). Stores made while no guard of this thread lives hold one for
// their own call. A guard that cannot install the handler guards nothing.
class StoreGuard {
public:
    StoreGuard();
    StoreGuard(const StoreGuard&) = delete;
    StoreGuard& operator=(const StoreGuard&) = delete;
    ~StoreGuard();

    struct Trap;

private:
    std::unique_ptr<Trap> trap_;
};

// The settings, in rising order of offset and not interleaved, done on the file open for
// reading and writing at `fd`, one bounded window at a time, so that memory does not grow with
// the file. Each window is first read; only a window with a byte to change is mapped, shared,
// from its first change to its last, and each of those bytes is compared with the file's value
// at that moment and stored when it still differs: the whole byte for a setting of every bit,
// else only the setting's bits, by an atomic read-modify-write of that byte, so that a change
// another program makes meanwhile to the byte's other bits stays. `before_change` is called
// before the first store of every window that has one. Returns how many of the settings'
// bytes, counted from the first, lay within the file: fewer than all when the file ends
// earlier, also when it was cut short meanwhile; bytes past its end are never stored, so the
// file never grows. A failed read or store of a byte within the file throws the DosError of
// its cause: 61 when there is no space for the page, 57 for an I/O error. Nothing, and nothing
// stored, when the file's file system maps no files for writing. With the count, how many
// bytes were stored (for a file cut short meanwhile, the stores its lost end took may count
// too).
[[nodiscard]] std::optional<SetCount> store_through_map(int fd, std::span<const ByteSetting> settings,
                                                        const BeforeChange& before_change);

}  // namespace os
