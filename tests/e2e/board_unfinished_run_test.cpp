// A run that stops after changing the board leaves the disk-state file marked unfinished, and
// the next run, /FAST or not, leaves the board and the disk-state file exactly as one
// uninterrupted run does. A run that stops before changing anything leaves no mark, so /FAST
// still trusts the disks the file records.
#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fault_board.h"

namespace e2e {
namespace {

using namespace fault;

const std::string disk_state = "C:\\VOLSWP\\disks.vsw";
// The installation records disks 3 and 2; the drives hold disks 1 and 2.
const std::string recorded = " 3" + std::string(12, ' ') + " 2 \r\n";

std::map<std::string, std::string> board_and_disk_state(const World& w) {
    std::map<std::string, std::string> out;
    for (const auto& [key, bytes] : w.files())
        if (is_board_file(key) || key == "drive_C/VOLSWP/disks.vsw") out[key] = bytes;
    return out;
}

std::map<std::string, std::string> after_one_uninterrupted_run() {
    World w;
    lay_out_installation(w);
    const RunResult r = w.run();
    EXPECT_FALSE(shows_any_fatal_error(r)) << r.last().picture();
    return board_and_disk_state(w);
}

struct Stop {
    const char* what;
    std::function<void(World&)> cause;  // before the stopped run
    std::function<void(World&)> mend;   // before the next run
};

const std::vector<Stop>& stops_after_a_change() {
    static const std::vector<Stop> stops = {
        {"drive 2 empty at the end of input", [](World& w) { w.map_drive('F', w.root / "no_disk_in_F"); },
         [](World& w) { w.map_drive('F', w.root / "drive_F"); }},
        {"a fatal error in a pass",
         [](World& w) {
             load_shim(w);
             w.env["VOLSWP_SHIM_EACCES"] = "FDB22.HDR";
         },
         [](World& w) { w.env.erase("VOLSWP_SHIM_EACCES"); }},
        {"a fatal error in the closing report",
         [](World& w) {
             load_shim(w);
             w.env["VOLSWP_SHIM_ENOSPC"] = "/RA/TXT/";
         },
         [](World& w) { w.env.erase("VOLSWP_SHIM_ENOSPC"); }},
    };
    return stops;
}

TEST(UnfinishedRun, TheNextRunRepairsTheBoardWithAndWithoutFast) {
    const auto expected = after_one_uninterrupted_run();
    for (const Stop& stop : stops_after_a_change())
        for (const std::vector<std::string>& again : {std::vector<std::string>{}, std::vector<std::string>{"/FAST"}}) {
            const std::string when = std::string(stop.what) + (again.empty() ? "" : ", then /FAST");
            World w;
            lay_out_installation(w);
            const auto before = board_and_disk_state(w);
            stop.cause(w);
            const RunResult stopped = w.run();
            EXPECT_EQ(stopped.exit_code, 2) << when;
            EXPECT_NE(board_and_disk_state(w), before) << when << ": the stopped run changed nothing";
            EXPECT_EQ(w.read(disk_state), recorded + "unfinished\r\n") << when;

            stop.mend(w);
            const RunResult next = w.run(again);
            EXPECT_FALSE(shows_any_fatal_error(next)) << when << "\n" << next.last().picture();
            // Every area is updated afresh: no drive shows the "not changed" pause.
            EXPECT_TRUE(next.of("pause").empty()) << when << ": " << next.events();
            EXPECT_TRUE(board_and_disk_state(w) == expected) << when;
        }
}

// Drive 2 holds the disk the file records for it: after the mend, /FAST pauses there.
TEST(UnfinishedRun, ARunThatChangedNothingLeavesNoMarkAndFastStillPauses) {
    const Stop stops[] = {
        {"drive 1 empty at the end of input", [](World& w) { w.map_drive('E', w.root / "no_disk_in_E"); },
         [](World& w) { w.map_drive('E', w.root / "drive_E"); }},
        // Drive 2's probe would end the run: it ends before drive 1's pass.
        {"an unknown disk in drive 2",
         [](World& w) {
             fs::rename(w.host("F:\\DISK2"), w.root / "disk2_aside");
             w.write("F:\\OTHER\\README.TXT", "another disk\r\n");
         },
         [](World& w) {
             fs::remove_all(w.host("F:\\OTHER"));
             fs::rename(w.root / "disk2_aside", w.host("F:\\DISK2"));
         }},
        {"a directory at entry 1's probe path on drive 2", [](World& w) { w.mkdir("F:\\DISK1\\ID.TXT"); },
         [](World& w) { fs::remove_all(w.host("F:\\DISK1")); }},
    };
    for (const Stop& stop : stops) {
        SCOPED_TRACE(stop.what);
        World w;
        lay_out_installation(w);
        stop.cause(w);
        const auto before = w.files();
        const RunResult stopped = w.run();
        EXPECT_EQ(stopped.exit_code, 1);
        EXPECT_TRUE(w.files() == before) << "a run that stopped before any pass changed a file";

        stop.mend(w);
        const RunResult next = w.run({"/FAST"});
        EXPECT_FALSE(shows_any_fatal_error(next)) << next.last().picture();
        EXPECT_EQ(next.of("pause").size(), 1u) << next.events();  // drive 2's disk has not changed
        EXPECT_EQ(w.read(disk_state), " 1" + std::string(12, ' ') + " 2 \r\n");
    }
}

// What a run does to the disk-state file and the board, in order, from the fault injector's
// journal: "mark" for each replacement of the disk-state file, "board" for each window of
// FILES.RA or a header file opened for changes.
std::vector<std::string> disk_state_and_board_changes(const World& w) {
    std::ifstream in(w.root / "journal");
    std::vector<std::string> out;
    std::string kind, path;
    while (in >> kind && std::getline(in >> std::ws, path)) {
        if (kind == "rename" && path.ends_with("/drive_C/VOLSWP/disks.vsw")) out.emplace_back("disk state");
        else if ((kind == "map" || kind == "write") &&
                 (path.ends_with("/drive_C/RA/FILES.RA") || path.find("/drive_C/RA/FILES/HDR/") != std::string::npos))
            out.emplace_back("board");
    }
    return out;
}

// The mark is written once, before the board's first change, and replaced once by the closing
// report's line: never again for each stretch of the board a pass changes.
TEST(UnfinishedRun, TheMarkIsWrittenOnceBeforeTheFirstChangeAndReplacedOnceAtTheEnd) {
    const std::string drive_1_and_2 = " 1" + std::string(12, ' ') + " 2 \r\n";
    const struct {
        const char* what;
        std::string recorded;  // in disks.vsw before the run
        std::vector<std::string> args;
        bool drive_2_empty;
        bool changes;      // the run changes the board
        std::string left;  // disks.vsw after the run
    } cases[] = {
        {"full updates", recorded, {}, false, true, drive_1_and_2},
        {"a change-only update and a not-changed pause", recorded, {"/FAST"}, false, true, drive_1_and_2},
        {"nothing changed", drive_1_and_2, {"/FAST"}, false, false, drive_1_and_2},
        {"a stop at an empty drive 2 after drive 1's update", recorded, {}, true, true, recorded + "unfinished\r\n"},
    };
    for (const auto& c : cases) {
        World w;
        lay_out_installation(w);
        w.write(disk_state, c.recorded);
        if (c.drive_2_empty) w.map_drive('F', w.root / "no_disk_in_F");
        load_shim(w);
        w.env["VOLSWP_SHIM_JOURNAL"] = (w.root / "journal").string();
        const RunResult r = w.run(c.args);
        EXPECT_FALSE(shows_any_fatal_error(r)) << c.what << "\n" << r.last().picture();
        EXPECT_EQ(w.read(disk_state), c.left) << c.what;

        const std::vector<std::string> changes = disk_state_and_board_changes(w);
        const auto first_board = std::find(changes.begin(), changes.end(), "board");
        EXPECT_EQ(first_board != changes.end(), c.changes) << c.what;
        const long marks = std::count(changes.begin(), changes.end(), "disk state");
        const bool finished = !c.drive_2_empty;
        EXPECT_EQ(marks, (c.changes ? 1 : 0) + (finished ? 1 : 0)) << c.what;
        if (!c.changes) continue;
        // A window is opened for changes before its first store: at most one comes before the mark.
        const auto mark = std::find(changes.begin(), changes.end(), "disk state");
        EXPECT_LE(std::count(changes.begin(), mark, "board"), 1) << c.what << ": the mark comes after the first store";
        if (finished) {
            EXPECT_EQ(changes.back(), "disk state") << c.what;
        }
    }
}

}  // namespace
}  // namespace e2e
