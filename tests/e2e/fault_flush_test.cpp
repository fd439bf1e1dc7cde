// The board's files are on the disk before the run says it is done: every board file a run
// changes is forced to the disk before the final disk-state file and its disks.id take their
// places, and a write-back that fails (an fsync or a close that reports EIO or ENOSPC) stops
// the run with the stop line naming the file, exit status 2 and the mark of an unfinished run,
// which the next run, /FAST or not, repairs. A run that changes nothing forces nothing. And
// every result of a replacement is looked at: a directory that cannot be forced, a rename that
// fails (its new file is removed at once), a page that cannot be read under the stores.

#include <gtest/gtest.h>

#include <algorithm>

#include "fault_board.h"

namespace e2e {
namespace {

using namespace fault;

const std::string files_ra = "C:\\RA\\FILES.RA";
const std::string disk_state_file = "C:\\VOLSWP\\disks.vsw";

std::map<std::string, std::string> board_of(const World& w) {
    std::map<std::string, std::string> board;
    for (auto& [key, bytes] : w.files())
        if (is_board_file(key) || is_output_file(key)) board[key] = std::move(bytes);
    return board;
}

// "error 57 flushing C:\RA\FILES.RA (/tmp/.../drive_C/RA/FILES.RA): Input/output error"
std::string stop_line(const World& w, int number, const std::string& verb, const std::string& dos_path,
                      const std::string& reason) {
    return "volswp: error " + std::to_string(number) + " " + verb + " " + dos_path + " (" + w.host(dos_path).string() +
           "): " + reason + "\n";
}

TEST(FaultFlush, AFailedWriteBackOfABoardFileStopsTheRunAndTheNextRunRepairsTheBoard) {
    // The board and outputs of the installation after one uninterrupted run, and after a /FAST
    // run that follows it.
    const auto clean = after_a_clean_run(board_of);
    struct Case {
        const char* what;
        const char* variable;
        std::string fault;  // errno:path end
        int number;
        std::string file;
        const char* reason;
    };
    const Case cases[] = {
        {"an fsync of FILES.RA fails with EIO", "VOLSWP_SHIM_FSYNC_FAIL", "EIO:/RA/FILES.RA", 57, files_ra,
         "Input/output error"},
        {"an fsync of a header file fails with ENOSPC", "VOLSWP_SHIM_FSYNC_FAIL", "ENOSPC:/FDB2.HDR", 61,
         "C:\\RA\\FILES\\HDR\\FDB2.HDR", "No space left on device"},
        {"the close of a header file fails with EIO", "VOLSWP_SHIM_CLOSE_FAIL", "EIO:/FDB2.HDR", 57,
         "C:\\RA\\FILES\\HDR\\FDB2.HDR", "Input/output error"},
        {"the close of FILES.RA fails with ENOSPC", "VOLSWP_SHIM_CLOSE_FAIL", "ENOSPC:/RA/FILES.RA", 61, files_ra,
         "No space left on device"},
    };
    for (const bool fast : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (fast ? ", then a /FAST run" : ", then a run"));
            World w;
            lay_out_installation(w);
            const std::string before = w.read(disk_state_file);
            load_shim(w);
            w.env[c.variable] = c.fault;
            const RunResult r = w.run();
            EXPECT_EQ(r.exit_code, 2);
            EXPECT_TRUE(shows_fatal_error(r, c.number)) << r.last().picture();
            EXPECT_NE(r.err.find(stop_line(w, c.number, "flushing", c.file, c.reason)), std::string::npos) << r.err;
            // Nothing of the board is taken to be done: the mark stays, and disks.id is not new.
            EXPECT_EQ(w.read(disk_state_file), unfinished_mark(before));
            EXPECT_FALSE(w.exists("C:\\VOLSWP\\disks.id"));

            w.env.erase(c.variable);
            const RunResult again = fast ? w.run({"/FAST"}) : w.run();
            EXPECT_EQ(again.exit_code, 0) << again.err;
            EXPECT_EQ(board_of(w), clean);
        }
    }
}

// The descriptors a run may hold: as many as the tests have (each changed file is flushed
// beside the passes from the descriptor it was changed through), and too few to spare for that
// (each is opened again and flushed in batches).
const struct {
    const char* what;
    int open_files_limit;
} descriptor_limits[] = {{"the files flushed beside the passes", 0}, {"the files opened again to flush them", 100}};

TEST(FaultFlush, EveryChangedBoardFileIsFlushedAfterItsLastChangeAndBeforeTheFinalDiskState) {
    for (const auto& limit : descriptor_limits) {
        SCOPED_TRACE(limit.what);
        if (limit.open_files_limit != 0 && sanitized_build) continue;  // the sanitizers need descriptors of their own
        World w;
        lay_out_installation(w);
        load_shim(w);
        const fs::path journal = w.root / "journal.txt";
        w.env["VOLSWP_SHIM_JOURNAL"] = journal.string();
        RunOptions o;
        o.open_files_limit = limit.open_files_limit;
        const RunResult r = w.run(o);
        ASSERT_EQ(r.exit_code, 0) << r.err;

        const std::vector<std::string> lines = log_lines(journal);
        const std::string prefix = (w.root / "drive_C").string();
        auto last_index = [&](const std::string& line) {
            const auto it = std::find(lines.rbegin(), lines.rend(), line);
            return it == lines.rend() ? -1 : static_cast<long>(lines.rend() - it) - 1;
        };
        const long final_state = last_index("rename " + prefix + "/VOLSWP/disks.vsw");
        const long final_id = last_index("rename " + prefix + "/VOLSWP/disks.id");
        ASSERT_GE(final_state, 0);
        ASSERT_GE(final_id, 0);
        // Every board file the run changed, by a store through a map or a write.
        std::map<std::string, long> last_change;
        for (long i = 0; i < static_cast<long>(lines.size()); ++i) {
            const std::string& line = lines[static_cast<std::size_t>(i)];
            const std::size_t space = line.find(' ');
            const std::string kind = line.substr(0, space);
            const std::string path = line.substr(space + 1);
            if ((kind == "map" || kind == "write") && path.rfind(prefix + "/", 0) == 0 &&
                is_board_file(path.substr(w.root.string().size() + 1))) {
                last_change[path] = i;
            }
        }
        ASSERT_TRUE(last_change.count(prefix + "/RA/FILES.RA")) << "FILES.RA was not changed";
        ASSERT_GE(last_change.size(), 3u) << "too few header files changed for the test to tell";
        for (const auto& [path, changed] : last_change) {
            long flushed = -1;
            for (long i = changed + 1; i < static_cast<long>(lines.size()); ++i)
                if (lines[static_cast<std::size_t>(i)] == "fsync " + path) {
                    flushed = i;
                    break;
                }
            EXPECT_GE(flushed, 0) << path << " is never flushed after its last change";
            EXPECT_LT(flushed, std::min(final_state, final_id)) << path << " is flushed after the final disk state";
        }
    }
}

// On a board of hundreds of header files the flush meets a failure while the passes still
// change other files (beside them, or in a batch between their files): the run goes on to the
// flush before the final disk state all the same, which reports the failure with the file.
TEST(FaultFlush, AFailureMetWhileThePassesGoOnStopsTheRunAtTheFlush) {
    for (const auto& limit : descriptor_limits) {
        SCOPED_TRACE(limit.what);
        if (limit.open_files_limit != 0 && sanitized_build) continue;
        World w;
        lay_out_installation(w, mid_size_board(600));
        const std::string before = w.read(disk_state_file);
        load_shim(w);
        w.env["VOLSWP_SHIM_FSYNC_FAIL"] = "EIO:/FDB2.HDR";
        RunOptions o;
        o.open_files_limit = limit.open_files_limit;
        const RunResult r = w.run(o);
        EXPECT_EQ(r.exit_code, 2);
        EXPECT_TRUE(shows_fatal_error(r, 57)) << r.last().picture();
        EXPECT_NE(r.err.find(stop_line(w, 57, "flushing", "C:\\RA\\FILES\\HDR\\FDB2.HDR", "Input/output error")),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(w.read(disk_state_file), unfinished_mark(before));
        EXPECT_FALSE(w.exists("C:\\VOLSWP\\disks.id"));

        w.env.erase("VOLSWP_SHIM_FSYNC_FAIL");
        const RunResult again = w.run(o);
        EXPECT_EQ(again.exit_code, 0) << again.err;
        EXPECT_NE(again.err.find("exit 0"), std::string::npos) << again.err;
    }
}

TEST(FaultFlush, ARunThatChangesNothingFlushesNoBoardFile) {
    World w;
    // One drive: a full update again walks every area and finds nothing to change.
    Board b = mid_size_board();
    b.control_file = dos_lines({"DRIVEPATH1 E:", "AREA10 DISK1\\ID.TXT@FIRST DISK", "AREA20 DISK2\\ID.TXT@SECOND DISK",
                                "AREA30 DISK3\\ID.TXT@THIRD DISK"});
    lay_out_installation(w, b);
    ASSERT_EQ(w.run().exit_code, 0);
    load_shim(w);
    const fs::path journal = w.root / "journal.txt";
    w.env["VOLSWP_SHIM_JOURNAL"] = journal.string();
    const RunResult r = w.run();
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find("0 areas and 0 file records changed"), std::string::npos) << r.err;
    const std::vector<std::string> lines = log_lines(journal);
    ASSERT_FALSE(lines.empty());
    for (const std::string& line : lines) {
        if (line.rfind("fsync ", 0) != 0) continue;
        const std::string path = line.substr(line.find(' ') + 1);
        if (path.rfind(w.root.string() + "/", 0) != 0) continue;
        EXPECT_FALSE(is_board_file(path.substr(w.root.string().size() + 1))) << line;
    }
}

// The results of a replacement: a directory fsync that fails is a device error, a rename that
// fails leaves no new file behind even while the fatal-error box waits.
TEST(FaultFlush, EveryResultOfAReplacementIsLookedAt) {
    struct Case {
        const char* what;
        const char* variable;
        const char* fault;
        std::string line_start;  // of the stop line, before the host path
        const char* reason;
    };
    const Case cases[] = {
        {"the fsync of the display files' directory fails", "VOLSWP_SHIM_FSYNC_FAIL", "EIO:/drive_C/RA/TXT",
         "volswp: error 57 replacing C:\\RA\\TXT\\CDIN.ASC (", "Input/output error"},
        {"the rename of a marker file fails", "VOLSWP_SHIM_RENAME_FAIL", "EIO:/FIRST_DI.cd",
         "volswp: error 57 replacing C:\\RA\\FIRST_DI.CD (", "Input/output error"},
        {"the rename of disks.id fails", "VOLSWP_SHIM_RENAME_FAIL", "ENOSPC:/VOLSWP/disks.id",
         "volswp: error 61 replacing C:\\VOLSWP\\DISKS.ID (", "No space left on device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        lay_out_installation(w);
        load_shim(w);
        w.env[c.variable] = c.fault;
        std::vector<std::string> left = {"(not looked at)"};
        RunOptions o;
        o.keys = {"x"};
        o.before_key = [&](int) { left = hidden_scratch(w.files()); };
        const RunResult r = w.run(o);
        EXPECT_EQ(r.exit_code, 2);
        EXPECT_NE(r.err.find(c.line_start), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(std::string("): ") + c.reason + "\n"), std::string::npos) << r.err;
        EXPECT_TRUE(left.empty()) << left.front();
        EXPECT_TRUE(hidden_scratch(w.files()).empty());
    }
}

// A page of a header file that cannot be read when the store touches it (the sector went bad
// after the run looked at the file): the stop line says the read failed, not a write.
TEST(FaultFlush, APageThatCannotBeReadUnderTheStoresIsReportedAsReading) {
    World w;
    lay_out_installation(w);
    load_shim(w);
    w.env["VOLSWP_SHIM_EIO_MAPPED"] = "/FDB2.HDR";
    const RunResult r = w.run();
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_TRUE(shows_fatal_error(r, 57)) << r.last().picture();
    EXPECT_NE(r.err.find(stop_line(w, 57, "reading", "C:\\RA\\FILES\\HDR\\FDB2.HDR", "Input/output error")),
              std::string::npos)
        << r.err;
}

}  // namespace
}  // namespace e2e
