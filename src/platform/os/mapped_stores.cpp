// Stores through a shared map rather than writes: a write of a span carries every byte between
// its first and its last change, each as it was when read, over whatever another program has
// written there since; a store touches one byte, and only after comparing it with the file's
// present value. Writes of the changed bytes alone would cost one system call per byte. A
// setting of some bits of a byte goes further: it changes those bits by atomic operations on
// the byte in the map, so that even a change of the byte's other bits made between our look
// and our store stays.
//
// A map has one hazard that writes do not: a page that lies past the end of the file (another
// program has cut it short) faults when touched, and so does a page the system cannot read or
// find space for (SIGBUS on Linux, EXCEPTION_IN_PAGE_ERROR on Windows). The loops that touch
// the map run under the fault trap (store_fault_trap.h) that a StoreGuard enters (once for a
// whole run, or for one store_through_map call) and that jumps back out of the loop that
// faulted; the trap is armed only while a loop runs, so a fault of any other thread or code
// goes to the handler that was there before. The loops between the jump point and the fault
// hold no object with a destructor, so the jump skips nothing that needs undoing. A fault
// within the file is then tried as a write of that one byte, so that its failure says why (61
// for no space, 57 for an I/O error).
//
// Most windows of a run change nothing: they are read, compared and left, without a map.

#include "platform/os/mapped_stores.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include "platform/os/error_numbers.h"
#include "platform/os/host_errors.h"
#include "platform/os/store_fault_trap.h"

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23  // Linux 5.14
#endif

namespace os {

namespace {

// Resident memory grows by one window's block of reads and, where it changes, its map,
// whatever the size of the file.
constexpr std::uint64_t window_bytes = std::uint64_t{1} << 20;

// The fault trap of the stores in hand.
struct BusTrap {
    FaultTrap fault;
    // Whether the last window stored: a pass changes nearly all its files or nearly none, so
    // the next window is likely to do the same.
    bool stored_last = false;
};

// One stretch of the file, mapped shared for reading and writing; unmapped when destroyed.
class MappedWindow {
public:
    MappedWindow(int fd, std::uint64_t offset, std::uint64_t length)
        : base_(::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, static_cast<off_t>(offset))),
          length_(length), error_(base_ == MAP_FAILED ? errno : 0) {}
    MappedWindow(const MappedWindow&) = delete;
    MappedWindow& operator=(const MappedWindow&) = delete;
    ~MappedWindow() {
        if (base_ != MAP_FAILED) ::munmap(base_, length_);
    }
    // The errno of a failed map, else 0.
    int error() const { return error_; }
    std::uint8_t* base() const { return static_cast<std::uint8_t*>(base_); }

private:
    void* base_;
    std::uint64_t length_;
    int error_;
};

// The bits of `mask` set to those of `value` in the byte in place, by atomic operations on it,
// so that another program's change to the other bits between our look and our store stays.
void put_bits(std::uint8_t& byte, std::uint8_t value, std::uint8_t mask) {
    const std::atomic_ref<std::uint8_t> in_place(byte);
    const auto set = static_cast<std::uint8_t>(value & mask);
    const auto clear = static_cast<std::uint8_t>(mask & ~value);
    if (set != 0) in_place.fetch_or(set, std::memory_order_relaxed);
    if (clear != 0) in_place.fetch_and(static_cast<std::uint8_t>(~clear), std::memory_order_relaxed);
}

// Each of n bytes `stride` apart from `at` whose bits of `mask` differ from those of `value`
// gets them, under the trap: a fault jumps back here and ends the sweep. The loops hold no
// object with a destructor. Each store is counted in `stored` once made; volatile, as the
// jump must not lose a count.
[[nodiscard]] bool store_faulted(BusTrap& trap, std::uint8_t* at, std::uint64_t stride, std::uint64_t n,
                                 std::uint8_t value, std::uint8_t mask, volatile std::uint64_t& stored) {
    return faulted(trap.fault, [=, &stored] {
        if (mask == 0xFF) {
            for (std::uint64_t k = 0; k < n; ++k) {
                std::uint8_t& byte = at[k * stride];
                if (byte != value) {
                    byte = value;
                    stored = stored + 1;
                }
            }
        } else {
            for (std::uint64_t k = 0; k < n; ++k) {
                std::uint8_t& byte = at[k * stride];
                const std::uint8_t now = std::atomic_ref<std::uint8_t>(byte).load(std::memory_order_relaxed);
                if (!holds({.value = value, .mask = mask}, now)) {
                    put_bits(byte, value, mask);
                    stored = stored + 1;
                }
            }
        }
    });
}

std::uint64_t file_size(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) throw_host_error(errno);
    return static_cast<std::uint64_t>(st.st_size);
}

// Reads up to buffer.size() bytes at offset; fewer only at the end of the file. Bytes that
// cannot be read are a device error, as the same page through a map gives.
std::size_t read_at(int fd, std::span<std::uint8_t> buffer, std::uint64_t offset) {
    std::size_t done = 0;
    while (done < buffer.size()) {
        const ssize_t n = ::pread(fd, buffer.data() + done, buffer.size() - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            DosError e{error::device_error, std::nullopt, errno};
            e.failed_read = true;
            throw e;
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

// How many of a setting's bytes lie before `end`.
std::uint64_t bytes_before(const ByteSetting& s, std::uint64_t end) {
    if (s.count == 0 || s.first >= end) return 0;
    return std::min(s.count, (end - 1 - s.first) / s.stride + 1);
}

std::uint64_t bytes_before(std::span<const ByteSetting> settings, std::uint64_t end) {
    std::uint64_t n = 0;
    for (const ByteSetting& s : settings) n += bytes_before(s, end);
    return n;
}

// The bytes of one setting that fall in one window: n bytes `stride` apart from `first`, the
// first `within` of them inside the file as read, those from index `first_change` to
// `last_change` (when `changes`) the first and last whose bits of `mask` hold others.
struct Segment {
    std::uint64_t first;
    std::uint64_t stride;
    std::uint64_t n;
    std::uint8_t value;
    std::uint8_t mask;
    std::uint64_t within = 0;
    bool changes = false;
    std::uint64_t first_change = 0;
    std::uint64_t last_change = 0;

    std::uint64_t position(std::uint64_t k) const { return first + k * stride; }
    std::uint64_t end() const { return position(n - 1) + 1; }
    bool holds(std::uint8_t byte) const { return os::holds({.value = value, .mask = mask}, byte); }
};

// The settings walked window by window: (setting, k) is the next byte to do.
class Stores {
public:
    Stores(int fd, std::span<const ByteSetting> settings, const BeforeChange& before_change, BusTrap& trap)
        : fd_(fd), settings_(settings), before_change_(before_change), trap_(trap),
          page_(static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE))) {}

    std::optional<SetCount> run() {
        std::uint64_t done = 0;
        for (skip_finished(); setting_ < settings_.size(); skip_finished()) {
            take_segments(next_position() / page_ * page_ + window_bytes);
            const bool whole = changes_throughout() || read_window();
            trap_.stored_last =
                std::any_of(segments_.begin(), segments_.end(), [](const Segment& s) { return s.changes; });
            if (trap_.stored_last) {
                const Outcome outcome = store_window();
                if (outcome == Outcome::no_map) return std::nullopt;
                if (outcome == Outcome::cut_short) return counted(bytes_before(settings_, file_size(fd_)));
            }
            for (const Segment& s : segments_) done += s.within;
            if (!whole) break;
        }
        // A file cut short where no page faulted (within its last page) has lost the bytes
        // past its new end.
        return counted(stored_ ? std::min(done, bytes_before(settings_, file_size(fd_))) : done);
    }

private:
    enum class Outcome { stored, no_map, cut_short };

    // A file cut short meanwhile has lost the stores past its new end, which are counted as
    // made: a count no larger than the bytes within.
    SetCount counted(std::uint64_t within) const {
        const std::uint64_t stored = stored_count_;
        return {within, std::min(stored, within)};
    }

    std::uint64_t next_position() const {
        const ByteSetting& s = settings_[setting_];
        return s.first + next_ * s.stride;
    }
    void skip_finished() {
        while (setting_ < settings_.size() && next_ >= settings_[setting_].count) ++setting_, next_ = 0;
    }

    // The bytes from the next one on that lie before `end`, and the walk past them.
    void take_segments(std::uint64_t end) {
        segments_.clear();
        for (skip_finished(); setting_ < settings_.size() && next_position() < end; skip_finished()) {
            const ByteSetting& s = settings_[setting_];
            const std::uint64_t from = next_position();
            const std::uint64_t n = std::min(s.count - next_, (end - 1 - from) / s.stride + 1);
            segments_.push_back({.first = from, .stride = s.stride, .n = n, .value = s.value, .mask = s.mask});
            next_ += n;
        }
    }

    // After a window that stored, a window of one long run of bytes whose first and last both
    // differ is taken to change throughout without reading it: the stores compare each byte
    // anyway, and the pages need no copy of them. The bytes past a new end of the file that
    // this counts are taken off after the stores.
    bool changes_throughout() {
        if (!trap_.stored_last || segments_.size() != 1) return false;
        Segment& s = segments_.front();
        if (s.end() - s.first < 2 * page_ || !differs(s.first, s) || !differs(s.end() - 1, s)) return false;
        s.within = s.n;
        s.changes = true;
        s.first_change = 0;
        s.last_change = s.n - 1;
        return true;
    }

    bool differs(std::uint64_t offset, const Segment& s) const {
        std::uint8_t byte = 0;
        return read_at(fd_, {&byte, 1}, offset) == 1 && !s.holds(byte);
    }

    // Reads the window's bytes and finds which differ. Returns false when the file ends before
    // the window's last byte.
    bool read_window() {
        const std::uint64_t from = segments_.front().first;
        const std::span<std::uint8_t> block = block_of(segments_.back().end() - from);
        const std::size_t got = read_at(fd_, block, from);
        for (Segment& s : segments_) {
            s.within = s.first >= from + got ? 0 : std::min(s.n, (from + got - 1 - s.first) / s.stride + 1);
            const std::uint8_t* at = block.data() + (s.first - from);
            std::uint64_t k = 0;
            while (k < s.within && s.holds(at[k * s.stride])) ++k;
            if (k == s.within) continue;
            std::uint64_t last = s.within - 1;
            while (s.holds(at[last * s.stride])) --last;
            s.changes = true;
            s.first_change = k;
            s.last_change = last;
        }
        return got == block.size();
    }

    // The read buffer, grown as needed and never cleared: a read fills what is looked at.
    std::span<std::uint8_t> block_of(std::uint64_t length) {
        if (length > block_length_) {
            block_ = std::make_unique_for_overwrite<std::uint8_t[]>(length);
            block_length_ = length;
        }
        return {block_.get(), length};
    }

    // Maps the stretch from the window's first change to its last and stores there.
    Outcome store_window() {
        std::uint64_t low = UINT64_MAX;
        std::uint64_t high = 0;
        for (const Segment& s : segments_) {
            if (!s.changes) continue;
            low = std::min(low, s.position(s.first_change));
            high = std::max(high, s.position(s.last_change) + 1);
        }
        const std::uint64_t start = low / page_ * page_;
        const MappedWindow window(fd_, start, high - start);
        if (window.error() != 0) {
            // Nothing stored yet: the file is left to writes.
            if (window.error() == ENODEV && !stored_) return Outcome::no_map;
            throw_host_error(window.error());
        }
        before_change_();
        stored_ = true;
        prepare_for_stores(window.base(), high - start);
        for (const Segment& s : segments_)
            if (s.changes && !store_segment(window, start, s)) return Outcome::cut_short;
        return Outcome::stored;
    }

    // Returns false when the file turns out to have been cut short meanwhile.
    bool store_segment(const MappedWindow& window, std::uint64_t start, const Segment& s) {
        std::uint64_t k = s.first_change;
        while (k <= s.last_change) {
            std::uint8_t* at = window.base() + (s.position(k) - start);
            if (!store_faulted(trap_, at, s.stride, s.last_change - k + 1, s.value, s.mask, stored_count_)) return true;
            const auto distance = static_cast<std::uint64_t>(static_cast<std::uint8_t*>(trap_.fault.address) - at);
            k += distance / s.stride;
            if (s.position(k) >= file_size(fd_)) return false;
            store_by_write(s.position(k), s);
            ++k;
        }
        return true;
    }

    // A page within the file that the map could not give: the byte is stored by a write,
    // whose failure tells why (no space for the page, an I/O error). A write has no atomic
    // form: the setting's bits go into the byte as just read.
    void store_by_write(std::uint64_t offset, const Segment& s) {
        std::uint8_t byte = 0;
        if (read_at(fd_, {&byte, 1}, offset) != 1 || s.holds(byte)) return;
        const std::uint8_t value = with_setting({.value = s.value, .mask = s.mask}, byte);
        for (;;) {
            const ssize_t n = ::pwrite(fd_, &value, 1, static_cast<off_t>(offset));
            if (n == 1) {
                stored_count_ = stored_count_ + 1;
                return;
            }
            if (n < 0 && errno == EINTR) continue;
            throw_host_error(n < 0 ? errno : EIO);
        }
    }

    // Makes the pages about to change writable in one go rather than with a fault for each
    // page. A failure (an old kernel, a page past a new end of the file, no space for a page)
    // leaves it to the stores, which fault as they would have.
    void prepare_for_stores(std::uint8_t* base, std::uint64_t length) const {
        if (length >= 2 * page_) ::madvise(base, length, MADV_POPULATE_WRITE);
    }

    int fd_;
    std::span<const ByteSetting> settings_;
    const BeforeChange& before_change_;
    BusTrap& trap_;
    std::uint64_t page_;
    std::size_t setting_ = 0;
    std::uint64_t next_ = 0;
    std::vector<Segment> segments_;
    std::unique_ptr<std::uint8_t[]> block_;
    std::uint64_t block_length_ = 0;
    bool stored_ = false;
    volatile std::uint64_t stored_count_ = 0;
};

}  // namespace

struct StoreGuard::Trap {
    BusTrap trap;
};

static_assert(std::is_standard_layout_v<BusTrap>, "a BusTrap is found by the address of its fault trap");

// The stores of this thread's innermost guard, or null.
BusTrap* guarded_stores() {
    FaultTrap* fault = entered_trap();
    // Every entered trap is the first member of a guard's BusTrap.
    return fault != nullptr ? reinterpret_cast<BusTrap*>(fault) : nullptr;
}

StoreGuard::StoreGuard() : trap_(std::make_unique<Trap>()) {
    // Not entered, it is no guard: the stores then enter their own, and fail as they say.
    if (!enter(trap_->trap.fault)) trap_.reset();
}

StoreGuard::~StoreGuard() {
    if (trap_) leave(trap_->trap.fault);
}

std::optional<SetCount> store_through_map(int fd, std::span<const ByteSetting> settings,
                                          const BeforeChange& before_change) {
    if (BusTrap* trap = guarded_stores()) return Stores(fd, settings, before_change, *trap).run();
    const StoreGuard guard;
    BusTrap* trap = guarded_stores();
    if (trap == nullptr) throw_host_error(errno);
    return Stores(fd, settings, before_change, *trap).run();
}

}  // namespace os
