// /FAST runs: the previous disks come from disks.vsw, and a drive whose disk has changed gets
// the change-only passes instead of the full update.
#include <filesystem>
#include <set>

#include <gtest/gtest.h>

#include "board_support.h"
#include "world.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

const Disk disk_a{5, "DISKA.ID", "DISK A"};
const Disk disk_b{7, "DISKB.ID", "DISK B"};
const Disk disk_c{9, "DISKC.ID", "DISK C"};
const Disk disk_a2{5, "DISKA2.ID", "DISK A TWO"};
const std::vector<Disk> entries = {disk_a, disk_b, disk_c, disk_a2};

// Areas 1 and 4 carry group 5 (entries 1 and 4), 2 group 7, 3 group 9, 5 group 0 (an empty
// slot of the disk table) and 6 group 13 (no entry).
Board fast_board(int drives) {
    Board b;
    b.areas = {{5, "A one"}, {7, "B one"}, {9, "C one"}, {5, "A two"}, {0, "Group 0"}, {13, "Unlisted"}};
    b.records = {3, 4, 5, 6, 2, 3};
    b.control_file = control_for(entries, drives);
    return b;
}

struct Written {
    int area;
    char letter;
    std::uint8_t attribute;
};

TEST(ChangeOnly, ChangedDisksWalkOnlyTheAreasOfTheDiskThatLeftAndOfTheDiskThatCame) {
    struct Case {
        const char* name;
        int drives;
        int previous_1, previous_2;
        Disk in_e, in_f;
        std::vector<Written> written;  // every other area untouched, its header file not opened
        std::size_t passes;
    };
    const Case cases[] = {
        {"a swapped disk", 1, 1, 2, disk_c, disk_b, {{1, 'E', 32}, {4, 'E', 32}, {3, 'E', 0}}, 2},
        // Drive 2's offline pass would take the disk drive 1 has just found offline again: it is
        // left out, and disk B ends online at E: as after a full run.
        {"a disk moved from drive 2 to drive 1",
         2,
         1,
         2,
         disk_b,
         disk_c,
         {{1, 'E', 32}, {4, 'E', 32}, {2, 'E', 0}, {3, 'F', 0}},
         3},
        {"the disk that came shares the group of the one that left",
         1,
         1,
         2,
         disk_a2,
         disk_b,
         {{1, 'E', 0}, {4, 'E', 0}},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        lay_out(w, fast_board(c.drives));
        for (int n : {90, 91, 92}) w.write(header_dos_path(n), header_file(1, 33));
        std::set<int> touched;
        for (const Written& x : c.written) touched.insert(x.area);
        for (int n = 2; n <= 6; ++n)
            if (!touched.count(n)) fs::remove(w.host(header_dos_path(n)));
        w.write("C:\\VOLSWP\\disks.vsw", disk_state(c.previous_1, c.previous_2));
        insert_disk(w, 'E', c.in_e);
        insert_disk(w, 'F', c.in_f);
        BoardExpectation expect(w);
        for (const Written& x : c.written) {
            expect.letter(x.area, x.letter);
            if (x.attribute == 0) expect.online(x.area);
            else expect.offline(x.area);
        }

        const RunResult r = run_to_end(w, fast_run());
        expect.check(w);
        const auto passes = r.of("pass");
        EXPECT_EQ(passes.size(), c.passes) << r.events();
        EXPECT_TRUE(r.of("pause").empty()) << r.events();
        // The found-disk box stays above the area list box through both passes of a drive: the
        // offline pass, then the online pass.
        ASSERT_GE(passes.size(), 2u);
        const std::string found = "CD-Rom in drive E: is " + c.in_e.description;
        for (int i = 0; i < 2; ++i) {
            const Snapshot& p = passes[static_cast<std::size_t>(i)];
            EXPECT_EQ(p.text(8, found_box_text_column(c.in_e.description), static_cast<int>(found.size())), found)
                << p.picture();
            EXPECT_EQ(p.text(11, 61, 9), i == 0 ? "OFFLINE  " : "ONLINE   ") << p.picture();
        }
        for (int row = 7; row <= 12; ++row)
            EXPECT_EQ(r.last().row_text(row).find("Total number"), std::string::npos) << r.last().picture();
    }
}

TEST(ChangeOnly, TheSameDisksInBothDrivesPauseTwiceAndLeaveTheBoardAlone) {
    World w;
    lay_out(w, fast_board(2));
    w.write("C:\\VOLSWP\\disks.vsw", disk_state(1, 2));
    insert_disk(w, 'E', disk_a);
    insert_disk(w, 'F', disk_b);
    const BoardExpectation unchanged(w);

    const RunResult r = run_to_end(w, fast_run());
    unchanged.check(w);
    EXPECT_TRUE(r.of("pass").empty()) << r.events();
    // Two pauses of 4 seconds on the program's clock, which its sleeps move (the one test of
    // the real pause is EmptyDrive's).
    EXPECT_GE(r.seconds + r.clock_moved, 8.0);
    const auto pauses = r.of("pause");
    ASSERT_EQ(pauses.size(), 2u) << r.events();
    const char* found[] = {"CD-Rom in drive E: is DISK A", "CD-Rom in drive F: is DISK B"};
    for (int i = 0; i < 2; ++i) {
        const Snapshot& p = pauses[static_cast<std::size_t>(i)];
        EXPECT_EQ(p.text(8, 27, 28), found[i]) << p.picture();
        EXPECT_EQ(p.text(10, 22, 1), "┌");
        EXPECT_EQ(p.text(10, 59, 1), "┐");
        EXPECT_EQ(p.text(12, 22, 1), "└");
        EXPECT_EQ(p.text(11, 23, 36), " Disk in drive has not been changed ");
    }
    for (int row = 7; row <= 12; ++row)
        EXPECT_EQ(r.last().row_text(row).find("Total number"), std::string::npos) << r.last().picture();
}

}  // namespace
}  // namespace e2e
