// The fault trap of Linux: a SIGBUS handler that jumps back to the trap of the thread, armed
// only while a store's loop runs.

#include "platform/os/store_fault_trap.h"

#include <csetjmp>
#include <csignal>

namespace os {

namespace {

thread_local FaultTrap* active_trap = nullptr;

extern "C" void on_bus_error(int, siginfo_t* info, void*) {
    FaultTrap* trap = active_trap;
    if (trap == nullptr || trap->armed == 0) {
        // Not a store of ours: the handler that was there before (or the default, which ends
        // the program) gets the signal when the faulting instruction runs again.
        struct sigaction fallback {};
        if (trap != nullptr) fallback = trap->fallback;
        else fallback.sa_handler = SIG_DFL;
        ::sigaction(SIGBUS, &fallback, nullptr);
        return;
    }
    trap->address = info->si_addr;
    trap->armed = 0;
    // SA_NODEFER left SIGBUS unblocked, so the jump needs no saved signal mask.
    siglongjmp(trap->jump, 1);
}

}  // namespace

bool enter(FaultTrap& trap) {
    struct sigaction action {};
    action.sa_sigaction = on_bus_error;
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    if (::sigaction(SIGBUS, &action, &trap.previous) != 0) return false;
    trap.outer = active_trap;
    trap.fallback = active_trap != nullptr ? active_trap->fallback : trap.previous;
    active_trap = &trap;
    return true;
}

void leave(FaultTrap& trap) {
    ::sigaction(SIGBUS, &trap.previous, nullptr);
    active_trap = trap.outer;
}

FaultTrap* entered_trap() { return active_trap; }

}  // namespace os
