// A run killed at any moment (between the passes, inside a header file, during the closing
// report) leaves no file cut short, and the next run, with or without /FAST, leaves the board
// and the outputs exactly as one uninterrupted run does, with no replacement file of the killed
// run left over. Before its first change of the board a run marks the disk-state file
// unfinished, so that a /FAST run after it updates every area instead of trusting the disks the
// file records. The fault injector raises SIGKILL just before the n-th operation that changes a
// file, for every n of a whole run.

#include <gtest/gtest.h>

#include <signal.h>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "fault_board.h"

namespace e2e {
namespace {

using namespace fault;

const std::string disk_state = "drive_C/VOLSWP/disks.vsw";

struct Finished {
    std::map<std::string, std::string> before;
    std::map<std::string, std::string> after;
    int operations = 0;
};

// One uninterrupted run of the installation, counting the operations that change files.
Finished uninterrupted_run(const std::vector<std::string>& args = {}) {
    World w;
    lay_out_installation(w);
    load_shim(w);
    const fs::path count = w.root / "operations.txt";
    w.env["VOLSWP_SHIM_COUNT"] = count.string();
    Finished f;
    f.before = w.files();
    const RunResult r = w.run(args);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_FALSE(shows_any_fatal_error(r)) << r.last().picture();
    std::ifstream in(count);
    in >> f.operations;
    fs::remove(count);
    f.after = w.files();
    return f;
}

void expect_same_files(const std::map<std::string, std::string>& expected,
                       const std::map<std::string, std::string>& now, const std::string& when) {
    EXPECT_EQ(now.size(), expected.size()) << when;
    for (const auto& [key, bytes] : expected) {
        auto it = now.find(key);
        if (it == now.end()) {
            ADD_FAILURE() << when << ": " << key << " is missing after the second run";
            continue;
        }
        EXPECT_TRUE(it->second == bytes) << when << ": " << key << " differs from an uninterrupted run";
    }
    for (const auto& [key, bytes] : now) EXPECT_TRUE(expected.count(key)) << when << ": " << key << " left behind";
}

// While the board differs from what it was, the disk-state file never still says what it said
// before: it holds the mark, or the finished run's line.
void expect_marked_while_changed(const Finished& finished, const std::map<std::string, std::string>& now,
                                 const std::string& when) {
    bool board_changed = false;
    for (const auto& [key, bytes] : finished.before)
        if (is_board_file(key) && now.count(key) && now.at(key) != bytes) board_changed = true;
    const auto state = now.find(disk_state);
    ASSERT_TRUE(state != now.end()) << when;
    const bool as_before = state->second == finished.before.at(disk_state);
    const bool as_finished = state->second == finished.after.at(disk_state);
    // The installation's file records disks 3 and 2; the mark keeps them, byte for byte.
    const std::string mark = " 3" + std::string(12, ' ') + " 2 \r\nunfinished\r\n";
    EXPECT_TRUE(as_before || as_finished || state->second == mark)
        << when << ": disks.vsw is \"" << state->second << "\"";
    if (board_changed) {
        EXPECT_FALSE(as_before) << when << ": the board changed and disks.vsw is not marked";
    }
}

// Kills the run just before operation `n` with `sig`, checks what is left, runs again with
// `again_args` and compares with an uninterrupted run: the plain run's result, or, when a /FAST
// run follows one that had not yet changed the board (the disk-state file as before), that of
// an uninterrupted /FAST run.
void cut_off_and_run_again(const Finished& finished, const Finished& finished_fast, int n, int sig,
                           const std::vector<std::string>& again_args) {
    const std::string when = "signal " + std::to_string(sig) + " before operation " + std::to_string(n) +
                             (again_args.empty() ? "" : ", then " + again_args.front());
    World w;
    lay_out_installation(w);
    load_shim(w);
    w.env["VOLSWP_SHIM_SIGNAL_AT"] = std::to_string(n) + ":" + std::to_string(sig);
    const RunResult cut = w.run();
    ASSERT_FALSE(cut.hung) << when;
    if (sig == SIGKILL) {
        EXPECT_EQ(cut.exit_code, 128 + SIGKILL) << when;
    }
    const auto left = w.files();
    expect_whole_files(finished.before, left, finished.after, when);
    expect_marked_while_changed(finished, without_scratch(left), when);
    const bool untouched = without_scratch(left).at(disk_state) == finished.before.at(disk_state);
    const Finished& expected = untouched && !again_args.empty() ? finished_fast : finished;

    w.env.erase("VOLSWP_SHIM_SIGNAL_AT");
    const RunResult again = w.run(again_args);
    EXPECT_EQ(again.exit_code, 0) << when;
    EXPECT_FALSE(shows_any_fatal_error(again)) << when << "\n" << again.last().picture();
    expect_same_files(expected.after, without_scratch(w.files()), when);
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
        cut_off_and_run_again(finished, finished, n, SIGKILL, {});
        if (HasFatalFailure()) return;
    }
}

// The same with /FAST for the second run, whose drives hold the disks it expects: it pauses for
// each. The operations are shared out among shards that run at once.
class FaultKillThenFast : public ::testing::TestWithParam<int> {};
constexpr int fast_shards = 8;

TEST_P(FaultKillThenFast, AFastRunAfterAKilledOneFinishesTheJob) {
    const Finished finished = uninterrupted_run();
    const Finished finished_fast = uninterrupted_run({"/FAST"});
    ASSERT_GT(finished.operations, 30);
    for (int n = 1 + GetParam(); n <= finished.operations; n += fast_shards) {
        cut_off_and_run_again(finished, finished_fast, n, SIGKILL, {"/FAST"});
        if (HasFatalFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, FaultKillThenFast, ::testing::Range(0, fast_shards));

// SIGINT and SIGTERM end the program through its own handlers (which give the terminal its
// modes back): they too must leave only whole files.
TEST(FaultKill, InterruptedOrTerminatedRunsLeaveOnlyWholeFiles) {
    const Finished finished = uninterrupted_run();
    for (int sig : {SIGINT, SIGTERM})
        for (int n = 1; n <= finished.operations; n += 5) {
            cut_off_and_run_again(finished, finished, n, sig, {});
            if (HasFatalFailure()) return;
        }
}

// What a crash must not lose (the disk-state file and disks.id, the marker and display files)
// is forced to the disk before its new contents take the name and again after; the scratch
// files that catch the commands' output, written afresh before each time the run reads them,
// are not.
TEST(FaultKill, OnlyTheScratchFilesAreReplacedWithoutForcingThemToTheDisk) {
    World w;
    lay_out_installation(w);
    load_shim(w);
    const fs::path log = w.root / "journal.txt";
    w.env["VOLSWP_SHIM_JOURNAL"] = log.string();
    const RunResult r = w.run();
    ASSERT_EQ(r.exit_code, 0);
    std::vector<std::pair<std::string, std::string>> events;  // ("fsync" or "rename", host path)
    std::ifstream in(log);
    for (std::string what, path; in >> what && std::getline(in >> std::ws, path);)
        if (what == "fsync" || what == "rename") events.emplace_back(what, path);
    auto is_fsync_of = [&](std::size_t i, const std::string& path) {
        return i < events.size() && events[i] == std::pair<std::string, std::string>("fsync", path);
    };
    const std::set<std::string> scratch_names = {"x.lax", "drv", "where.ctl"};
    std::set<std::string> scratch_replaced, others_replaced;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const auto& [what, path] = events[i];
        if (what == "fsync") {
            const std::string name = path.substr(path.rfind('/') + 1);
            for (const std::string& scratch : scratch_names)
                EXPECT_NE(name, "." + scratch + ".volswp-new") << "synced: " << path;
        }
        if (what != "rename") continue;
        const std::string directory = path.substr(0, path.rfind('/'));
        const std::string name = path.substr(path.rfind('/') + 1);
        const bool contents_synced = i > 0 && is_fsync_of(i - 1, directory + "/." + name + ".volswp-new");
        const bool name_synced = is_fsync_of(i + 1, directory);
        if (scratch_names.count(name)) {
            EXPECT_FALSE(name_synced) << "synced: the new name " << path;
            scratch_replaced.insert(name);
        } else {
            EXPECT_TRUE(contents_synced) << "not synced: " << path;
            EXPECT_TRUE(name_synced) << "not synced: the new name " << path;
            others_replaced.insert(path.substr(w.root.string().size() + 1));
        }
    }
    EXPECT_TRUE(scratch_replaced.count("x.lax"));
    EXPECT_TRUE(others_replaced.count(disk_state));
    EXPECT_TRUE(others_replaced.count("drive_C/VOLSWP/disks.id"));
    EXPECT_TRUE(others_replaced.count("drive_C/RA/TXT/cdin.asc"));
}

}  // namespace
}  // namespace e2e
