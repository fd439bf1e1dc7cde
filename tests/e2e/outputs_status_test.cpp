// What a run leaves for the next run and for the board: disks.vsw and the marker files.

#include <gtest/gtest.h>

#include "fault_board.h"
#include "outputs_fixture.h"

namespace e2e {
namespace {

using namespace outputs;

const std::string disk_state_path = "C:\\VOLSWP\\disks.vsw";

TEST(OutputsDiskState, HoldsTheDisksNowInTheDrives) {
    struct Case {
        const char* what;
        int drives;
        bool fast;
        std::string before;  // disks.vsw before the run, "" for none
        std::string after;
    };
    const std::string zone_of_2 = std::string(12, ' ');
    const std::vector<Case> cases = {
        {"two drives, first run", 2, false, "", " 1" + zone_of_2 + " 2 \r\n"},
        {"two drives, a record of other disks", 2, false, " 3" + zone_of_2 + " 1 \r\n", " 1" + zone_of_2 + " 2 \r\n"},
        {"one drive: drive 2 as set-up left it", 1, false, " 3" + zone_of_2 + " 2 \r\n", " 1" + zone_of_2 + " 0 \r\n"},
        {"one drive, /FAST: drive 2 as recorded", 1, true, " 3" + zone_of_2 + " 2 \r\n", " 1" + zone_of_2 + " 2 \r\n"},
        {"two drives, /FAST, exchanged disks", 2, true, " 2" + zone_of_2 + " 1 \r\n", " 1" + zone_of_2 + " 2 \r\n"},
        {"two drives, /FAST, first run", 2, true, "", " 1" + zone_of_2 + " 2 \r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        lay_out_small_board(w, {games, utils, cdrom}, c.drives);
        if (!c.before.empty()) w.write(disk_state_path, c.before);
        const RunResult r = run_to_end(w, c.fast ? fast_run() : RunOptions{});
        EXPECT_TRUE(r.of("pause").empty()) << r.events();
        EXPECT_EQ(w.read(disk_state_path), c.after);
    }
}

TEST(OutputsDiskState, TheSameDisksGiveTheSameBytes) {
    World w;
    lay_out_small_board(w);
    run_to_end(w);
    const std::string first = w.read(disk_state_path);
    run_to_end(w);
    EXPECT_EQ(w.read(disk_state_path), first);
    EXPECT_EQ(first.size(), 19u);
}

// A disk that fills up while disks.vsw is written leaves the last run's file whole, so that the
// next run still reads it (a file cut short would end every later run with error 62).
TEST(OutputsDiskState, AFullDiskKeepsTheLastRunsFile) {
    World w;
    lay_out_small_board(w);
    w.write(disk_state_path, disk_state(3, 1));
    fault::load_shim(w);
    w.env["VOLSWP_SHIM_ENOSPC"] = "disks.vsw";
    const RunResult full = w.run();
    EXPECT_EQ(full.exit_code, 1);
    EXPECT_TRUE(fault::shows_fatal_error(full, 61)) << full.last().picture();
    EXPECT_EQ(w.read(disk_state_path), disk_state(3, 1));
    EXPECT_TRUE(fault::hidden_scratch(w.files()).empty());

    w.env.erase("VOLSWP_SHIM_ENOSPC");
    const RunResult again = run_to_end(w, fast_run());
    EXPECT_FALSE(fault::shows_any_fatal_error(again)) << again.last().picture();
    EXPECT_EQ(w.read(disk_state_path), disk_state(1, 2));
}

TEST(OutputsMarkers, FirstRunNoneThenOnePerDrive) {
    World w;
    lay_out_small_board(w);

    run_to_end(w);
    EXPECT_TRUE(markers(w).empty()) << "no disk was recorded before the first run";

    run_to_end(w);
    const std::map<std::string, std::string> second = {
        {marker_key("GAMES_1.cd"), "GAMES 1\r\n"},
        {marker_key("UTILS_2.cd"), "UTILS 2\r\n"},
    };
    EXPECT_EQ(markers(w), second);

    // The drives have exchanged their disks: drive 2's recorded disk is the one now in drive 1,
    // whose marker drive 1's step has just written and drive 2's step leaves standing.
    exchange_disks(w);
    run_to_end(w);
    EXPECT_EQ(markers(w), second);
    EXPECT_EQ(w.read(disk_state_path), disk_state(2, 1));
}

TEST(OutputsMarkers, OneDriveServedWithARecordedDriveTwo) {
    World w;
    lay_out_small_board(w, {games, utils, cdrom}, 1);
    w.write(disk_state_path, disk_state(3, 2));
    w.write("C:\\RA\\CD_ROM_V.cd", "CD/ROM VOL 3\r\n");
    w.write("C:\\RA\\UTILS_2.cd", "UTILS 2\r\n");

    run_to_end(w);
    // Drive 2 now holds entry 0: the marker of no description, holding an empty line.
    const std::map<std::string, std::string> expected = {
        {marker_key("GAMES_1.cd"), "GAMES 1\r\n"},
        {marker_key(".cd"), "\r\n"},
    };
    EXPECT_EQ(markers(w), expected);
}

TEST(OutputsMarkers, ADescriptionCannotPlaceItsMarkerOutsideTheSystemDirectory) {
    const Disk climbing{10, "ONE\\ID.TXT", "..\\VOLSWP\\DISKS"};
    const Disk drive_path{20, "TWO\\ID.TXT", "C:\\AUTOEXEC"};
    World w;
    lay_out_small_board(w, {climbing, drive_path});
    w.write(disk_state_path, disk_state(1, 2));

    run_to_end(w);
    const std::map<std::string, std::string> expected = {
        {marker_key(".._VOLSW.cd"), "..\\VOLSWP\\DISKS\r\n"},
        {marker_key("C__AUTOE.cd"), "C:\\AUTOEXEC\r\n"},
    };
    EXPECT_EQ(markers(w), expected);
}

// The part of a marker's name taken from the description is made safe, the system directory
// stays as it is written: a slash or a blank in RA leaves the markers where the board is.
TEST(OutputsMarkers, TheSystemDirectoryStaysAsItIsWritten) {
    for (const char* ra : {"C:/RA", "C:\\MY BBS"}) {
        World w;
        lay_out_small_board(w);
        fs::create_directory_symlink("RA", w.root / "drive_C" / "MY BBS");
        w.mkdir("C:\\MY_BBS");
        w.env["RA"] = ra;
        w.write(disk_state_path, disk_state(3, 1));
        for (int run = 0; run < 2; ++run) {
            const RunResult r = run_to_end(w);
            EXPECT_EQ(r.last().text(5, 1, 80).find("Fatal error"), std::string::npos) << ra << "\n"
                                                                                      << r.last().picture();
        }
        const std::map<std::string, std::string> expected = {
            {marker_key("GAMES_1.cd"), "GAMES 1\r\n"},
            {marker_key("UTILS_2.cd"), "UTILS 2\r\n"},
        };
        EXPECT_EQ(markers(w), expected) << ra;
        EXPECT_TRUE(fs::is_empty(w.host("C:\\MY_BBS"))) << ra;
    }
}

}  // namespace
}  // namespace e2e
