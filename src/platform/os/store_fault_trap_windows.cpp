// The fault trap of Windows: a vectored exception handler, one registration per entered trap,
// that takes EXCEPTION_IN_PAGE_ERROR (a page of a mapped file that the disk cannot give) while
// the thread's trap is armed. Rather than jump out of the handler, in the middle of Windows'
// dispatch of the exception, it resumes the thread in a function that makes the jump, on the
// thread's own stack below the faulting frame; everything else is left to the handlers after
// it (and to the end of the program, as without the trap).

#include "platform/os/store_fault_trap.h"

#include <windows.h>

#include <cerrno>

namespace os {

namespace {

thread_local FaultTrap* active_trap = nullptr;

[[noreturn]] void jump_back() { __builtin_longjmp(reinterpret_cast<void**>(active_trap->jump), 1); }

LONG CALLBACK on_exception(EXCEPTION_POINTERS* exception) {
    // The kind first: every exception of every thread comes here, a stack overflow too, where
    // the look-up of a thread's variable (which may allocate it) is no longer safe.
    const EXCEPTION_RECORD* record = exception->ExceptionRecord;
    if (record->ExceptionCode != EXCEPTION_IN_PAGE_ERROR || record->NumberParameters < 2)
        return EXCEPTION_CONTINUE_SEARCH;
    FaultTrap* trap = active_trap;
    if (trap == nullptr || trap->armed == 0) return EXCEPTION_CONTINUE_SEARCH;
    // The second parameter is the address whose page could not be read in.
    trap->address = reinterpret_cast<void*>(record->ExceptionInformation[1]);
    trap->armed = 0;
    CONTEXT* context = exception->ContextRecord;
#if defined(__x86_64__)
    // As if the faulting code had called jump_back: the stack aligned for a call, clear of
    // what the faulting frame holds.
    context->Rsp = ((context->Rsp - 256) & ~DWORD64{15}) - 8;
    context->Rip = reinterpret_cast<DWORD64>(&jump_back);
#else
#error "the store's fault trap knows the registers of x86-64 only"
#endif
    return EXCEPTION_CONTINUE_EXECUTION;
}

}  // namespace

bool enter(FaultTrap& trap) {
    // First in line: a handler of the program's that takes every fault must not see ours.
    trap.vectored_handler = ::AddVectoredExceptionHandler(1, on_exception);
    if (trap.vectored_handler == nullptr) {
        errno = ENOMEM;
        return false;
    }
    trap.outer = active_trap;
    active_trap = &trap;
    return true;
}

void leave(FaultTrap& trap) {
    ::RemoveVectoredExceptionHandler(trap.vectored_handler);
    trap.vectored_handler = nullptr;
    active_trap = trap.outer;
}

FaultTrap* entered_trap() { return active_trap; }

}  // namespace os
