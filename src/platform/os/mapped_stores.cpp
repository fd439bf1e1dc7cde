// Stores through a shared map rather than writes: a write of a span carries every byte between
// its first and its last change, each as it was when read, over whatever another program has
// written there since; a store touches one byte, and only after comparing it with the file's
// present value. Writes of the changed bytes alone would cost one system call per byte.
//
// A map has one hazard that writes do not: a page that lies past the end of the file (another
// program has cut it short) raises SIGBUS when touched, and so does a page the kernel cannot
// read or find space for. The loops that touch the map run under a SIGBUS handler that is
// installed only for the duration of one store_through_map call and jumps back out of the loop
// that faulted; the jump target is thread-local, so a SIGBUS of any other thread or code finds
// no target and gets the handler that was there before. The loops between the jump point and
// the fault hold no object with a destructor, so the jump skips nothing that needs undoing.

#include "platform/os/mapped_stores.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csetjmp>
#include <csignal>
#include <optional>

#include "platform/os/error_numbers.h"
#include "platform/os/host_errors.h"

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23  // Linux 5.14
#endif

namespace dos {

namespace {

// Resident memory grows by the pages of one window, whatever the size of the file.
constexpr std::uint64_t window_bytes = std::uint64_t{1} << 20;

// The jump target of the loop in hand; `armed` only while the loop runs.
struct BusTrap {
    sigjmp_buf jump{};
    void* address = nullptr;
    volatile std::sig_atomic_t armed = 0;
    struct sigaction previous {};
};

thread_local BusTrap* active_trap = nullptr;

extern "C" void on_bus_error(int, siginfo_t* info, void*) {
    BusTrap* trap = active_trap;
    if (trap == nullptr || trap->armed == 0) {
        // Not a store of ours: the handler that was there before (or the default, which ends
        // the program) gets the signal when the faulting instruction runs again.
        struct sigaction fallback {};
        if (trap != nullptr) fallback = trap->previous;
        else fallback.sa_handler = SIG_DFL;
        ::sigaction(SIGBUS, &fallback, nullptr);
        return;
    }
    trap->address = info->si_addr;
    trap->armed = 0;
    // SA_NODEFER left SIGBUS unblocked, so the jump needs no saved signal mask.
    siglongjmp(trap->jump, 1);
}

// Installs the handler for its lifetime and gives the previous one back after.
class ScopedBusTrap {
public:
    ScopedBusTrap() {
        struct sigaction action {};
        action.sa_sigaction = on_bus_error;
        action.sa_flags = SA_SIGINFO | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        if (::sigaction(SIGBUS, &action, &trap_.previous) != 0) throw_host_error(errno);
        outer_ = active_trap;
        active_trap = &trap_;
    }
    ScopedBusTrap(const ScopedBusTrap&) = delete;
    ScopedBusTrap& operator=(const ScopedBusTrap&) = delete;
    ~ScopedBusTrap() {
        ::sigaction(SIGBUS, &trap_.previous, nullptr);
        active_trap = outer_;
    }
    BusTrap& trap() { return trap_; }

private:
    BusTrap trap_;
    BusTrap* outer_ = nullptr;
};

// One window of the file, mapped shared for reading and writing; unmapped when destroyed.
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

enum class SweepKind {
    find_first,  // the first byte that differs from the value
    find_last,   // the last one
    store        // the value into each byte that differs
};

// n bytes `stride` apart from `at`, and what to do with them.
struct SweepOrder {
    std::uint8_t* at;
    std::uint64_t stride;
    std::uint64_t n;
    std::uint8_t value;
    SweepKind kind;
};

struct Sweep {
    std::uint64_t found;  // the index of the byte found, n when none differs
    bool faulted;
};

// Each byte is stored at most once.
std::uint64_t sweep_bytes(const SweepOrder& o) {
    if (o.kind == SweepKind::find_last) {
        for (std::uint64_t k = o.n; k > 0; --k)
            if (o.at[(k - 1) * o.stride] != o.value) return k - 1;
        return o.n;
    }
    std::uint64_t k = 0;
    for (; k < o.n; ++k) {
        std::uint8_t& byte = o.at[k * o.stride];
        if (byte == o.value) continue;
        if (o.kind == SweepKind::find_first) break;
        byte = o.value;
    }
    return k;
}

// The sweep under the trap: a fault jumps back here and ends it.
Sweep sweep(BusTrap& trap, const SweepOrder& order) {
    if (sigsetjmp(trap.jump, 0) != 0) return {0, true};
    trap.armed = 1;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    const std::uint64_t found = sweep_bytes(order);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    trap.armed = 0;
    return {found, false};
}

std::uint64_t file_size(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) throw_host_error(errno);
    return static_cast<std::uint64_t>(st.st_size);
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

// The settings walked window by window: (setting, k) is the next byte to do.
class Stores {
public:
    Stores(int fd, std::span<const ByteSetting> settings, const BeforeChange& before_change)
        : fd_(fd), settings_(settings), before_change_(before_change),
          page_(static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE))) {}

    std::optional<std::uint64_t> run() {
        std::uint64_t done = 0;
        for (skip_finished(); setting_ < settings_.size(); skip_finished()) {
            const std::uint64_t size = file_size(fd_);
            const std::uint64_t position = next_position();
            if (position >= size) break;
            const std::uint64_t start = position / page_ * page_;
            const MappedWindow window(fd_, start, std::min(size, start + window_bytes) - start);
            if (window.error() != 0) {
                if (window.error() == ENODEV && done == 0) return std::nullopt;
                throw_host_error(window.error());
            }
            if (const auto fault = in_window(window, start, std::min(size, start + window_bytes), done))
                return after_fault(*fault);
        }
        // A file cut short where no page faulted (within its last page) has lost the bytes
        // past its new end.
        return std::min(done, bytes_before(settings_, file_size(fd_)));
    }

private:
    std::uint64_t next_position() const {
        const ByteSetting& s = settings_[setting_];
        return s.first + next_ * s.stride;
    }
    void skip_finished() {
        while (setting_ < settings_.size() && next_ >= settings_[setting_].count) ++setting_, next_ = 0;
    }

    // The bytes of [start, end), the window's part of the file. Returns the offset of a fault.
    std::optional<std::uint64_t> in_window(const MappedWindow& window, std::uint64_t start, std::uint64_t end,
                                           std::uint64_t& done) {
        bool announced = false;
        for (skip_finished(); setting_ < settings_.size() && next_position() < end; skip_finished()) {
            const ByteSetting& s = settings_[setting_];
            const std::uint64_t from = next_position();
            const std::uint64_t n = std::min(s.count - next_, (end - 1 - from) / s.stride + 1);
            std::uint8_t* at = window.base() + (from - start);
            // A long run whose first and last bytes differ (a file all of whose records
            // change) is found without mapping a page before the stores.
            const bool first_known = (n - 1) * s.stride >= 2 * page_ && read_differs(from, s.value);
            const Sweep first =
                first_known ? Sweep{0, false} : sweep(trap_, {at, s.stride, n, s.value, SweepKind::find_first});
            if (first.faulted) return fault_offset(window, start);
            if (first.found < n) {
                if (!announced) before_change_();
                announced = true;
                std::uint8_t* changing = at + first.found * s.stride;
                const std::uint64_t left = n - first.found;
                const bool last_known = first_known && read_differs(from + (n - 1) * s.stride, s.value);
                // The stores go as far as the last change; when the file has been cut short
                // meanwhile, to where they fault.
                const Sweep last = last_known ? Sweep{left - 1, false}
                                              : sweep(trap_, {changing, s.stride, left, s.value, SweepKind::find_last});
                const std::uint64_t stores = last.faulted ? left : last.found + 1;
                if (!last.faulted) prepare_for_stores(changing, last.found * s.stride + 1, !last_known);
                if (sweep(trap_, {changing, s.stride, stores, s.value, SweepKind::store}).faulted)
                    return fault_offset(window, start);
            }
            done += n;
            next_ += n;
        }
        return std::nullopt;
    }

    std::uint64_t fault_offset(const MappedWindow& window, std::uint64_t start) const {
        return start + static_cast<std::uint64_t>(static_cast<std::uint8_t*>(trap_.address) - window.base());
    }

    // Whether the byte at `offset` is known to differ from `value`: read past the map, which
    // maps no page of it; a read that fails tells nothing.
    bool read_differs(std::uint64_t offset, std::uint8_t value) const {
        std::uint8_t byte = 0;
        return ::pread(fd_, &byte, 1, static_cast<off_t>(offset)) == 1 && byte != value;
    }

    // Makes the pages of the bytes about to change writable in one go rather than with a
    // fault for each page. Pages that the finding sweeps have mapped already would halve the
    // gain (as measured on ext4), so such a range is unmapped first: the pages and their
    // contents stay in the file's cache, stores made so far included. A failure (an old
    // kernel, a page past a new end of the file) leaves it to the stores, which fault as they
    // would have.
    void prepare_for_stores(std::uint8_t* from, std::uint64_t length, bool mapped) const {
        if (length < 2 * page_) return;
        const std::uint64_t misalignment = reinterpret_cast<std::uintptr_t>(from) % page_;
        std::uint8_t* range = from - misalignment;
        const std::size_t range_length = length + misalignment;
        if (mapped) ::madvise(range, range_length, MADV_DONTNEED);
        ::madvise(range, range_length, MADV_POPULATE_WRITE);
    }

    // A fault at `offset`: past the end of a file cut short meanwhile, the work ends there,
    // with every byte before the new end done; within the file, the page could not be read or
    // written.
    std::uint64_t after_fault(std::uint64_t offset) const {
        const std::uint64_t size = file_size(fd_);
        if (offset < size) throw DosError{error::device_error};
        return bytes_before(settings_, size);
    }

    int fd_;
    std::span<const ByteSetting> settings_;
    const BeforeChange& before_change_;
    std::uint64_t page_;
    ScopedBusTrap guard_;
    BusTrap& trap_ = guard_.trap();
    std::size_t setting_ = 0;
    std::uint64_t next_ = 0;
};

}  // namespace

std::optional<std::uint64_t> store_through_map(int fd, std::span<const ByteSetting> settings,
                                               const BeforeChange& before_change) {
    return Stores(fd, settings, before_change).run();
}

}  // namespace dos
