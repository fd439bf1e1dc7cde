// The fault trap of stores through a map on Windows: a page the disk cannot give
// (EXCEPTION_IN_PAGE_ERROR) while the thread's trap is armed ends the store's loop, with the
// address of the fault, and every other exception goes on to the handlers after the trap's.
// No page of a mapped file can be made to fail here, so the exception is raised as the system
// raises it for such a page, within the loop's place.
#include <windows.h>

#include <cstdint>
#include <thread>

#include <gtest/gtest.h>

#include "platform/os/store_fault_trap.h"

namespace {

constexpr DWORD not_ours = EXCEPTION_ACCESS_VIOLATION;

// The exception the system raises for a page at `address` whose read failed.
void raise_page_fault(DWORD code, void* address) {
    const ULONG_PTR parameters[3] = {0, reinterpret_cast<ULONG_PTR>(address), ULONG_PTR{0xC000009D}};
    ::RaiseException(code, 0, 3, parameters);
}

// The handler after the trap's: notes what reaches it and lets the raising code go on.
thread_local DWORD passed_on = 0;
LONG CALLBACK note_and_continue(EXCEPTION_POINTERS* e) {
    passed_on = e->ExceptionRecord->ExceptionCode;
    return EXCEPTION_CONTINUE_EXECUTION;
}

class StoreFaultTrap : public testing::Test {
protected:
    void SetUp() override {
        after_trap_ = ::AddVectoredExceptionHandler(0, note_and_continue);
        ASSERT_NE(after_trap_, nullptr);
        passed_on = 0;
    }
    void TearDown() override { ::RemoveVectoredExceptionHandler(after_trap_); }

    void* after_trap_ = nullptr;
    std::uint8_t page_[16]{};
};

TEST_F(StoreFaultTrap, APageFaultWithinTheArmedLoopEndsItWithItsAddress) {
    os::FaultTrap trap;
    ASSERT_TRUE(os::enter(trap));
    volatile int reached = 0;
    const bool ended = os::faulted(trap, [&] {
        reached = 1;
        raise_page_fault(EXCEPTION_IN_PAGE_ERROR, page_ + 5);
        reached = 2;
    });
    EXPECT_TRUE(ended);
    EXPECT_EQ(reached, 1);
    EXPECT_EQ(trap.address, page_ + 5);
    EXPECT_EQ(trap.armed, 0);
    EXPECT_EQ(passed_on, 0u);
    // The trap stays for the next loop, and one that runs to its end says so.
    EXPECT_TRUE(os::faulted(trap, [&] { raise_page_fault(EXCEPTION_IN_PAGE_ERROR, page_ + 9); }));
    EXPECT_EQ(trap.address, page_ + 9);
    EXPECT_FALSE(os::faulted(trap, [&] { reached = 3; }));
    EXPECT_EQ(reached, 3);
    os::leave(trap);
    EXPECT_EQ(os::entered_trap(), nullptr);
}

TEST_F(StoreFaultTrap, WhatIsNotAPageFaultOfTheArmedLoopGoesOn) {
    os::FaultTrap trap;
    ASSERT_TRUE(os::enter(trap));
    // Another exception within the loop: the loop goes on, the exception to the next handler.
    volatile int reached = 0;
    EXPECT_FALSE(os::faulted(trap, [&] {
        raise_page_fault(not_ours, page_);
        reached = 1;
    }));
    EXPECT_EQ(reached, 1);
    EXPECT_EQ(passed_on, not_ours);

    // A page fault outside the loop.
    passed_on = 0;
    raise_page_fault(EXCEPTION_IN_PAGE_ERROR, page_);
    EXPECT_EQ(passed_on, static_cast<DWORD>(EXCEPTION_IN_PAGE_ERROR));

    // A page fault of another thread while this thread's loop runs.
    DWORD other_thread_saw = 0;
    EXPECT_FALSE(os::faulted(trap, [&] {
        std::thread([&] {
            raise_page_fault(EXCEPTION_IN_PAGE_ERROR, page_);
            other_thread_saw = passed_on;
        }).join();
    }));
    EXPECT_EQ(other_thread_saw, static_cast<DWORD>(EXCEPTION_IN_PAGE_ERROR));
    os::leave(trap);

    // A page fault once the trap is left.
    passed_on = 0;
    raise_page_fault(EXCEPTION_IN_PAGE_ERROR, page_);
    EXPECT_EQ(passed_on, static_cast<DWORD>(EXCEPTION_IN_PAGE_ERROR));
}

TEST_F(StoreFaultTrap, TrapsNestAndTheInnermostTakesTheFault) {
    os::FaultTrap outer;
    os::FaultTrap inner;
    ASSERT_TRUE(os::enter(outer));
    ASSERT_TRUE(os::enter(inner));
    EXPECT_EQ(os::entered_trap(), &inner);
    EXPECT_TRUE(os::faulted(inner, [&] { raise_page_fault(EXCEPTION_IN_PAGE_ERROR, page_ + 1); }));
    EXPECT_EQ(inner.address, page_ + 1);
    os::leave(inner);
    EXPECT_EQ(os::entered_trap(), &outer);
    EXPECT_TRUE(os::faulted(outer, [&] { raise_page_fault(EXCEPTION_IN_PAGE_ERROR, page_ + 2); }));
    EXPECT_EQ(outer.address, page_ + 2);
    os::leave(outer);
    EXPECT_EQ(passed_on, 0u);
}

}  // namespace
