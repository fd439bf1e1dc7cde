// Runs started together, as several nodes' batch files start them: each run takes its turn on
// its working directory (the scratch files) and on the board's system directory, so that every
// run ends as it would alone and the board and outputs are those of the same runs one after
// another.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <mutex>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "fault_board.h"

namespace e2e {
namespace {

using namespace fault;

constexpr int runs_at_once = 8;
constexpr int rounds = 50;

const Board& small_board() {
    static const Board b = mid_size_board(8, 40);
    return b;
}

void lay_out_for(World& w, const std::vector<std::string>& directories) {
    lay_out_installation(w, small_board());
    for (const auto& d : directories) w.mkdir(d);
}

// What a run shows: its exit code, its events and every screen it left in its log.
std::string shown(const RunResult& r) {
    std::string s = "exit code " + std::to_string(r.exit_code) + (r.hung ? " (hung)" : "") + "\n";
    s += r.events() + "\n";
    for (const auto& snapshot : r.snapshots) s += snapshot.picture();
    return s;
}

struct Outcome {
    std::map<std::string, std::string> files;
    std::vector<std::string> screens;  // sorted: the order the runs took their turns in is free
};

Outcome one_after_another(const std::vector<std::string>& directories) {
    World w;
    lay_out_for(w, directories);
    Outcome o;
    for (const auto& d : directories) {
        w.cwd = d;
        const RunResult r = w.run();
        EXPECT_EQ(before_end_line(r.err), "") << d;
        // A normal end: the credits box, the cursor under it.
        EXPECT_FALSE(shows_any_fatal_error(r)) << r.last().picture();
        EXPECT_EQ(r.events().substr(r.events().rfind("exit")), "exit 21,1") << r.last().picture();
        o.screens.push_back(shown(r));
    }
    o.files = w.files();
    std::sort(o.screens.begin(), o.screens.end());
    return o;
}

// A waiting run says so once for each directory, naming the process that holds it when the
// host can tell.
bool only_waiting_lines(const std::string& err) {
    static const std::regex waiting(R"(volswp: waiting for another run on C:\\(WORK\d?|RA)(, process [1-9]\d*)?)");
    std::istringstream lines(err);
    std::string line;
    std::set<std::string> said;
    while (std::getline(lines, line))
        if (!std::regex_match(line, waiting) || !said.insert(line.substr(0, line.find(", process"))).second)
            return false;
    return true;
}

void expect_rounds_equal_runs_one_after_another(const std::vector<std::string>& directories) {
    const Outcome expected = one_after_another(directories);
    int failed_rounds = 0;
    for (int round = 0; round < rounds && failed_rounds < 3; ++round) {
        World w;
        lay_out_for(w, directories);
        const std::vector<RunResult> results = w.run_together(directories);
        Outcome got;
        for (const RunResult& r : results) {
            got.screens.push_back(shown(r));
            EXPECT_TRUE(only_waiting_lines(before_end_line(r.err))) << "round " << round << ": " << r.err;
            EXPECT_EQ(r.exit_code, 0) << "round " << round;
            EXPECT_TRUE(std::count(expected.screens.begin(), expected.screens.end(), got.screens.back()))
                << "round " << round << ", a screen of no run one after another: " << r.events() << "\n"
                << r.last().picture();
        }
        std::sort(got.screens.begin(), got.screens.end());
        got.files = w.files();
        const bool same = got.screens == expected.screens && got.files == expected.files;
        EXPECT_TRUE(got.screens == expected.screens) << "round " << round;
        EXPECT_TRUE(got.files == expected.files) << "round " << round;
        if (!same) ++failed_rounds;
    }
}

TEST(RunsTogether, EightRunsFromOneDirectoryTakeTurns) {
    expect_rounds_equal_runs_one_after_another(std::vector<std::string>(runs_at_once, "C:\\WORK"));
}

TEST(RunsTogether, EightRunsFromTheirOwnDirectoriesTakeTurnsOnTheBoard) {
    std::vector<std::string> directories;
    for (int i = 1; i <= runs_at_once; ++i) directories.push_back("C:\\WORK" + std::to_string(i));
    expect_rounds_equal_runs_one_after_another(directories);
}

// A lock the test holds, as another run would.
class HeldLock {
public:
    explicit HeldLock(const fs::path& directory) : fd_(::open(directory.c_str(), O_RDONLY | O_DIRECTORY)) {
        if (fd_ < 0 || ::flock(fd_, LOCK_EX | LOCK_NB) != 0)
            throw std::runtime_error("cannot lock " + directory.string());
    }
    ~HeldLock() { ::close(fd_); }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

private:
    int fd_;
};

TEST(RunsTogether, ARunThatWaitsTooLongStopsWithAMessageAndChangesNothing) {
    const struct {
        std::string locked, shown;
        std::string box[3];
    } cases[] = {{"C:\\WORK",
                  "C:\\WORK",
                  {"                      ┌──────────────────────────────────┐",
                   "                      │ C:\\WORK IS LOCKED BY ANOTHER RUN │",
                   "                      └──────────────────────────────────┘"}},
                 {"C:\\RA",
                  "C:\\RA",
                  {"                       ┌────────────────────────────────┐",
                   "                       │ C:\\RA IS LOCKED BY ANOTHER RUN │",
                   "                       └────────────────────────────────┘"}}};
    for (const auto& c : cases) {
        World w;
        lay_out_for(w, {"C:\\WORK"});
        w.env["VOLSWP_LOCK_WAIT"] = "1";
        const auto before = w.files();
        const HeldLock held(w.host(c.locked));

        const RunResult r = w.run();
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.err, "volswp: waiting for another run on " + c.shown + ", process " + std::to_string(::getpid()) +
                             "\nvolswp: gave up waiting for another run on " + c.shown + " after 1 s\n");
        EXPECT_GE(r.seconds, 1.0);
        EXPECT_EQ(r.events(), "beep 6,1, key 22,1, exit 22,1");
        const Snapshot& end = r.last();
        EXPECT_EQ(end.row_text(1), std::string(31, ' ') + "┌────────────────┐");
        EXPECT_EQ(end.row_text(2), std::string(31, ' ') + "│ Volswp Utility │");
        EXPECT_EQ(end.row_text(3), std::string(31, ' ') + "└────────────────┘");
        for (int row = 4; row <= 6; ++row) EXPECT_EQ(end.row_text(row), c.box[row - 4]) << end.picture();
        for (int row = 7; row <= 25; ++row) {
            if (row < 20 || row > 22) {
                EXPECT_EQ(end.row_text(row), "") << row;
            }
        }
        EXPECT_EQ(end.row_text(20), std::string(33, ' ') + "┌───────────┐");
        EXPECT_EQ(end.row_text(21), std::string(33, ' ') + "│ Hit a key │");
        EXPECT_EQ(end.row_text(22), std::string(33, ' ') + "└───────────┘");
        // Not a byte changed, no scratch file left.
        EXPECT_TRUE(w.files() == before) << c.locked;
    }
}

// A normal end: no message, the credits box, the cursor under it.
bool ended_normally(const RunResult& r) {
    return r.exit_code == 0 && !r.hung && !shows_any_fatal_error(r) && r.err.find("gave up") == std::string::npos &&
           !r.snapshots.empty() && r.events().substr(r.events().rfind("exit")) == "exit 21,1";
}

// Two boards, C:\RA (home C:\VOLSWP) and C:\RA2 (home C:\VOLSWP2), alike but for their
// directories: a run can work in the one's system directory and serve the other board.
void lay_out_crossed_boards(World& w) {
    lay_out_installation(w, small_board());
    fs::create_directories(w.host("C:\\RA2\\FILES"));
    fs::copy(w.host("C:\\RA\\FILES"), w.host("C:\\RA2\\FILES"), fs::copy_options::recursive);
    fs::copy(w.host("C:\\RA\\FILES.RA"), w.host("C:\\RA2\\FILES.RA"));
    Config other;
    other.text_directory = "C:\\RA2\\TXT\\";
    other.file_base = "C:\\RA2\\FILES\\";
    w.write("C:\\RA2\\CONFIG.RA", config_ra(other));
    w.mkdir("C:\\RA2\\TXT");
    fs::copy(w.host("C:\\VOLSWP"), w.root / "drive_C" / "VOLSWP2", fs::copy_options::recursive);
}

// Whether any open descriptor holds the lock of a host directory.
bool lock_held(const fs::path& directory) {
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) throw std::runtime_error("cannot open " + directory.string());
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

// Run A works in C:\RA2 on the board C:\RA, run B in C:\RA on the board C:\RA2: each holds
// the other's system directory as its working directory when it asks for its board. Neither
// waits on the other: both end normally, well within the wait.
TEST(RunsTogether, RunsWhoseDirectoriesCrossNeverWaitOnEachOther) {
    constexpr int crossed_rounds = 5;
    for (int round = 0; round < crossed_rounds; ++round) {
        World w;
        lay_out_crossed_boards(w);
        World::TogetherOptions o;
        o.env_of_run = {{{"RA", "C:\\RA"}, {"VOLSWP", "C:\\VOLSWP"}, {"VOLSWP_LOCK_WAIT", "60"}},
                        {{"RA", "C:\\RA2"}, {"VOLSWP", "C:\\VOLSWP2"}, {"VOLSWP_LOCK_WAIT", "60"}}};
        const std::vector<RunResult> results = w.run_together({"C:\\RA2", "C:\\RA"}, o);
        for (const RunResult& r : results)
            EXPECT_TRUE(ended_normally(r)) << "round " << round << ": " << r.err << r.last().picture();
        if (::testing::Test::HasFailure()) break;
    }
}

// Fifty runs, ten at a time, each from its own working directory, on one board: they wait for
// the board in turn, in the order they began to wait, so none waits much longer than the runs
// ahead of it take and all end normally.
TEST(RunsTogether, WaitingRunsAreServedInTheOrderTheyCame) {
    constexpr int runs = 50;
    std::vector<std::string> directories;
    for (int i = 1; i <= runs; ++i) directories.push_back("C:\\WORK" + std::to_string(i));
    World w;
    lay_out_for(w, directories);
    World::TogetherOptions o;
    o.at_once = 10;
    o.env_of_run.assign(runs, {{"VOLSWP_LOCK_WAIT", "120"}});
    const std::vector<RunResult> results = w.run_together(directories, o);

    // When each run began to wait for the board; nothing for a run that found it free.
    std::vector<std::optional<double>> waited(runs);
    for (std::size_t i = 0; i < results.size(); ++i) {
        const RunResult& r = results[i];
        EXPECT_TRUE(ended_normally(r)) << "run " << i << ": " << r.err << r.last().picture();
        std::istringstream lines(r.err);
        std::string line;
        for (std::size_t n = 0; std::getline(lines, line); ++n)
            if (line.starts_with("volswp: waiting for another run on C:\\RA")) waited[i] = r.err_line_seconds.at(n);
    }
    // A run that began to wait clearly after another (the time its line takes to come here
    // aside) ends after it. The kernel's queue lets a run that asks in the very moment the lock
    // passes on go first, and the runs queued behind the one it passed then queue again, where
    // another newcomer may pass them: a few such passes are its way, many would be no order.
    constexpr double clearly_after = 0.02;
    constexpr int most_passed_by = 3;
    int passes = 0;
    for (std::size_t i = 0; i < results.size(); ++i) {
        int passed_by = 0;
        for (std::size_t j = 0; j < results.size(); ++j)
            if (waited[i] && waited[j] && *waited[i] + clearly_after < *waited[j] &&
                results[j].seconds < results[i].seconds)
                ++passed_by;
        passes += passed_by;
        EXPECT_LE(passed_by, most_passed_by)
            << "run " << i << " was passed by " << passed_by << " runs that came later";
    }
    EXPECT_LE(passes, runs) << "runs that came later were served first " << passes << " times";
    EXPECT_GT(std::count_if(waited.begin(), waited.end(), [](const auto& t) { return t.has_value(); }), runs / 2);
}

// A run that must wait for the board lets go of its working directory and takes both again in
// one order of directories, the same for every run. Of two runs whose directories cross, each
// made to wait for its board by a lock held aside, exactly one keeps its working directory
// while it waits (the one whose working directory comes first). Were they taken again in the
// order the run first took them, both would, and two such runs started together could each
// hold what the other waits for.
TEST(RunsTogether, AWaitingRunHoldsOnlyWhatComesBeforeItsWaitInOneOrder) {
    const struct {
        std::string work, board, home;
    } cases[] = {{"C:\\RA2", "C:\\RA", "C:\\VOLSWP"}, {"C:\\RA", "C:\\RA2", "C:\\VOLSWP2"}};
    // One world for both: the order of two directories is theirs, not their names'.
    World w;
    lay_out_crossed_boards(w);
    std::vector<bool> kept_working_directory;
    for (const auto& c : cases) {
        w.cwd = c.work;
        w.env["RA"] = c.board;
        w.env["VOLSWP"] = c.home;
        w.env["VOLSWP_LOCK_WAIT"] = "60";
        std::optional<HeldLock> board(std::in_place, w.host(c.board));
        std::optional<bool> kept;
        RunOptions o;
        o.on_error_output = [&](const std::string& err) {
            const std::string waiting = "waiting for another run on " + c.board;
            const std::size_t at = err.find(waiting);
            const std::size_t after = at + waiting.size();
            if (kept || at == std::string::npos || after >= err.size() || (err[after] != ',' && err[after] != '\n'))
                return;
            kept = lock_held(w.host(c.work));
            board.reset();
        };
        const RunResult r = w.run(o);
        EXPECT_TRUE(ended_normally(r)) << c.work << ": " << r.err << r.last().picture();
        ASSERT_TRUE(kept.has_value()) << c.work << ": the run did not wait for its board: " << r.err;
        kept_working_directory.push_back(*kept);
    }
    EXPECT_NE(kept_working_directory[0], kept_working_directory[1]);
}

// The lock is tried again once its holder has been looked up (which is slow): a turn that
// comes meanwhile is taken at once and no wait is said. The fault injector holds the run in
// the look-up while the test lets go of the lock.
TEST(RunsTogether, ATurnThatComesWhileTheHolderIsLookedUpIsNoWait) {
    World w;
    lay_out_for(w, {"C:\\WORK"});
    load_shim(w);
    const fs::path pause = w.root / "pause";
    fs::create_directories(pause);
    w.env["VOLSWP_SHIM_PAUSE_OPEN"] = "/proc/locks";
    w.env["VOLSWP_SHIM_PAUSE_DIR"] = pause.string();
    w.env["VOLSWP_LOCK_WAIT"] = "60";
    std::mutex m;
    std::optional<HeldLock> held(std::in_place, w.host("C:\\WORK"));
    const auto let_go = [&] {
        const std::lock_guard<std::mutex> guard(m);
        held.reset();
    };
    std::atomic<bool> ended = false;
    std::thread in_the_look_up([&] {
        while (!ended && !fs::exists(pause / "paused")) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        let_go();
        std::ofstream(pause / "go").put('\n');
    });
    RunOptions o;
    // A run that says its wait has its turn at once: it need not wait its time out.
    o.on_error_output = [&](const std::string&) { let_go(); };
    const RunResult r = w.run(o);
    ended = true;
    in_the_look_up.join();
    EXPECT_TRUE(fs::exists(pause / "paused")) << "the run never looked up the holder";
    EXPECT_TRUE(ended_normally(r)) << r.err << r.last().picture();
    EXPECT_EQ(before_end_line(r.err), "");
}

}  // namespace
}  // namespace e2e
