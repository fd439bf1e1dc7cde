#pragma once
// The command tails a Linux user (--help, --version, --drives) or a DOS user (/?) types to ask
// about the program rather than run it. They are answered before anything of the board is
// read or written, and without the screen: an answer is text for a shell, not a run.

#include <string>
#include <string_view>

namespace run {

enum class Switch { none, help, version, drives, plan, plan_fast };

// Which question the command tail asks; any other tail (/FAST, /V, ...) is a run.
Switch host_switch(std::string_view tail);

std::string usage_text();
// "volswp 1.6a - Feb 16 1995 (build v1.6-3-g1a2b3c4)".
std::string version_line(std::string_view build_version);

}  // namespace run
