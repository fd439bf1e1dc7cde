// A run killed at any moment (between the passes, inside a header file, during the closing
// report) leaves no file cut short, and the next run leaves the board and the outputs exactly
// as one uninterrupted run does, with no replacement file of the killed run left over. The
// fault injector raises SIGKILL just before the n-th operation that changes a file, for every
// n of a whole run.

#include <gtest/gtest.h>

#include <signal.h>
#include <fstream>

#include "fault_board.h"

namespace e2e {
namespace {

using namespace fault;

struct Finished {
    std::map<std::string, std::string> before;
    std::map<std::string, std::string> after;
    int operations = 0;
};

// One uninterrupted run of the installation, counting the operations that change files.
Finished uninterrupted_run() {
    World w;
    lay_out_installation(w);
    load_shim(w);
    const fs::path count = w.root / "operations.txt";
    w.env["VOLSWP_SHIM_COUNT"] = count.string();
    Finished f;
    f.before = w.files();
    const RunResult r = w.run();
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_FALSE(shows_any_fatal_error(r)) << r.last().picture();
    std::ifstream in(count);
    in >> f.operations;
    fs::remove(count);
    f.after = w.files();
    return f;
}

// Kills the run just before operation `n` with `sig`, checks what is left, runs again and
// compares with the uninterrupted run.
void cut_off_and_run_again(const Finished& finished, int n, int sig) {
    const std::string when = "signal " + std::to_string(sig) + " before operation " + std::to_string(n);
    World w;
    lay_out_installation(w);
    load_shim(w);
    w.env["VOLSWP_SHIM_SIGNAL_AT"] = std::to_string(n) + ":" + std::to_string(sig);
    const RunResult cut = w.run();
    ASSERT_FALSE(cut.timed_out) << when;
    if (sig == SIGKILL) {
        EXPECT_EQ(cut.exit_code, 128 + SIGKILL) << when;
    }
    expect_whole_files(finished.before, w.files(), finished.after, when);

    w.env.erase("VOLSWP_SHIM_SIGNAL_AT");
    const RunResult again = w.run();
    EXPECT_EQ(again.exit_code, 0) << when;
    EXPECT_FALSE(shows_any_fatal_error(again)) << when << "\n" << again.last().picture();
    const auto now = without_scratch(w.files());
    EXPECT_EQ(now.size(), finished.after.size()) << when;
    for (const auto& [key, bytes] : finished.after) {
        auto it = now.find(key);
        if (it == now.end()) {
            ADD_FAILURE() << when << ": " << key << " is missing after the second run";
            continue;
        }
        EXPECT_TRUE(it->second == bytes) << when << ": " << key << " differs from an uninterrupted run";
    }
    for (const auto& [key, bytes] : now)
        EXPECT_TRUE(finished.after.count(key)) << when << ": " << key << " left behind";
    // The replacement file the killed run left is taken over by the second run's replacement
    // of the same file: none is left for ever.
    for (const std::string& key : hidden_scratch(w.files())) ADD_FAILURE() << when << ": " << key << " left behind";
}

TEST(FaultKill, KilledBeforeAnyFileOperationTheNextRunFinishesTheJob) {
    const Finished finished = uninterrupted_run();
    // Set-up's scratch files, several writes per pass (the big header file spans blocks), the
    // screen log, and each output of the closing report.
    ASSERT_GT(finished.operations, 30);
    for (int n = 1; n <= finished.operations; ++n) {
        cut_off_and_run_again(finished, n, SIGKILL);
        if (HasFatalFailure()) return;
    }
}

// SIGINT and SIGTERM end the program through its own handlers (which give the terminal its
// modes back): they too must leave only whole files.
TEST(FaultKill, InterruptedOrTerminatedRunsLeaveOnlyWholeFiles) {
    const Finished finished = uninterrupted_run();
    for (int sig : {SIGINT, SIGTERM})
        for (int n = 1; n <= finished.operations; n += 5) {
            cut_off_and_run_again(finished, n, sig);
            if (HasFatalFailure()) return;
        }
}

}  // namespace
}  // namespace e2e
