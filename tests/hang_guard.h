#pragma once
// Every time limit in the tests is a hang guard, never a speed target: each is many times (at
// least ten) what the slowest build of the suite (sanitizers, on a machine of two cores) needs,
// so that only a program that would never end meets one. Speed is measured by bench/, as ratios.

#include <chrono>

namespace hang_guard {

// One run of the program, from its start to its exit.
inline constexpr std::chrono::seconds program_run{600};
// Several runs started together, until the last of them has ended.
inline constexpr std::chrono::seconds runs_together{1200};
// One headless run of the emulator.
inline constexpr std::chrono::seconds emulator_run{300};
// A picture still to arrive on a terminal.
inline constexpr std::chrono::seconds picture{120};
// A file system of the tests to be mounted, or to end once unmounted.
inline constexpr std::chrono::seconds file_system{120};

// The text of a failure at a guard, so that nobody takes it for a missed speed target.
inline constexpr const char* message = "hang: killed at the hang guard (a hang, not a speed target)";

}  // namespace hang_guard
