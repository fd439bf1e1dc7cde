#pragma once
// The trap that turns a fault of a page of a mapped file, touched by a store, into a jump back
// to the store's loop: SIGBUS on Linux (a page past a new end of the file, or one the kernel
// cannot read or find space for), EXCEPTION_IN_PAGE_ERROR on Windows (a page the disk cannot
// give). A trap is entered by the thread that stores and left by it in the reverse order
// (traps nest); while entered, its handler is installed, and the thread's innermost trap is
// the target of a fault that `faulted` runs into. A fault of any other thread, of code outside
// `faulted`, or of another kind, goes to the handler that was there before.

#include <atomic>
#include <csignal>

#ifdef _WIN32
#include <cstdint>
#else
#include <csetjmp>
#endif

namespace os {

struct FaultTrap {
#ifdef _WIN32
    // The jump needs no unwinding: the handler resumes the thread in a function that jumps.
    std::intptr_t jump[5]{};
    void* vectored_handler = nullptr;  // the handler's registration, while entered
#else
    sigjmp_buf jump{};
    struct sigaction previous {};  // what leaving puts back
    struct sigaction fallback {};  // the handler before any trap: for a SIGBUS not ours
#endif
    void* address = nullptr;               // where the last fault was
    volatile std::sig_atomic_t armed = 0;  // only while `faulted` runs its body
    FaultTrap* outer = nullptr;
};

// Installs the trap's handler and makes it the thread's innermost trap. False, with errno,
// when the handler cannot be installed: the trap is then not entered.
[[nodiscard]] bool enter(FaultTrap& trap);
// Undoes enter; the thread's traps end in the reverse order of their start.
void leave(FaultTrap& trap);
// The thread's innermost trap, or null.
FaultTrap* entered_trap();

#ifdef _WIN32
#define VOLSWP_SET_JUMP(buffer) __builtin_setjmp(reinterpret_cast<void**>(buffer))
#else
#define VOLSWP_SET_JUMP(buffer) sigsetjmp(buffer, 0)
#endif

// Runs `body` under the trap, which must be entered: true when a fault of a page ended it
// (`trap.address` then tells where), false when it ran to its end. The body must hold no
// object with a destructor between its start and a fault, which the jump would skip, and
// anything it changes that the caller reads after a fault must be volatile.
template <class Body>
[[nodiscard]] bool faulted(FaultTrap& trap, const Body& body) {
    if (VOLSWP_SET_JUMP(trap.jump) != 0) return true;
    trap.armed = 1;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    body();
    std::atomic_signal_fence(std::memory_order_seq_cst);
    trap.armed = 0;
    return false;
}

#undef VOLSWP_SET_JUMP

}  // namespace os
