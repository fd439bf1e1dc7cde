#pragma once
// The command tails a Linux user (--help, --version, --drives, --plan) or a DOS user (/?) types
// to ask about the program rather than run it. They are answered before anything of the board
// is read or written, and without the screen: an answer is text for a shell, not a run.

#include <string>
#include <string_view>
#include <vector>

namespace run {

enum class Switch { none, help, version, drives, plan, plan_fast };

// What the command tail asks. A request counts wherever it stands among the words, so that a
// word added to a run's command line never turns a question into a run; /FAST may go with any
// request (--plan takes it, the others answer the same without it), and the same request twice
// is asked once. A slip (a second request, a word beginning with - that is no switch, another
// word beside a request) makes the tail neither: nothing runs. Without a request and a slip
// the tail is a run's, which takes /V and /FAST only as the whole tail.
struct Request {
    Switch which = Switch::none;
    std::string slip;  // "--fsat is no switch of volswp"; empty for a sound tail
};
Request host_switch(std::string_view tail);

// For standard error when the tail is a slip: the slip, then the usage lines.
std::vector<std::string> slip_text(const std::string& slip);

std::string usage_text();
// "volswp 1.6a - Feb 16 1995 (build v1.6-3-g1a2b3c4)".
std::string version_line(std::string_view build_version);

}  // namespace run
