// A drive with no disk (its directory missing): the empty-drive box, the key wait, and the
// run starting again from the probe of drive 1.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "board_support.h"
#include "world.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

const Disk disk_a{5, "DISKA.ID", "DISK A"};
const Disk disk_b{7, "DISKB.ID", "DISK B"};

void lay_out_two_disks(World& w) {
    Board b;
    b.areas = {{5, "On disk A"}, {7, "On disk B"}, {9, "On no disk"}};
    b.control_file = control_for({disk_a, disk_b}, 2);
    lay_out(w, b);
}

void expect_empty_drive_box(const Snapshot& s) {
    // Inner width 45: columns 18 to 64, the text from column 20.
    EXPECT_EQ(s.text(4, 18, 1), "┌") << s.picture();
    EXPECT_EQ(s.text(4, 64, 1), "┐") << s.picture();
    EXPECT_EQ(s.text(5, 20, 43), "NO DISK IN CD-ROM DRIVE OR CD-ROM NOT READY") << s.picture();
}

TEST(EmptyDrive, AnEmptyDrive1IsReportedAndProbedAgainOnceTheDiskIsIn) {
    World w;
    lay_out_two_disks(w);
    const fs::path e = w.root / "no_disk_in_E";
    w.map_drive('E', e);
    insert_disk(w, 'F', disk_b);
    BoardExpectation expect(w);
    expect.letter(1, 'E');
    expect.online(1);
    expect.letter(2, 'F');
    expect.online(2);
    expect.put_by_test("no_disk_in_E/DISKA.ID", "probe\r\n");

    RunOptions o;
    o.keys = {"x"};
    o.before_key = [&](int) {
        fs::create_directories(e);
        insert_disk(w, 'E', disk_a);
    };
    const RunResult r = run_to_end(w, o);
    EXPECT_EQ(event_names(r), "beep key pass pass exit") << r.events();
    expect_empty_drive_box(r.of("key").at(0));
    expect.check(w);
}

TEST(EmptyDrive, AnEmptyDrive2SendsTheRunBackToDrive1) {
    struct Written {
        int area;
        char letter;
    };
    const struct {
        const char* what;
        bool swapped_at_key;  // disk B goes into drive 1, disk A into drive 2
        std::string events;
        std::vector<Written> online;  // every other area untouched
        std::string areas, files;     // the totals box's numbers, each with its sign position
    } cases[] = {
        // Drive 1 has had its full update when drive 2 turns out empty; probed again, it holds
        // the same disk and only pauses; then drive 2 gets its full update. The last pass was a
        // full update: the totals are drive 1's first pass, 2 areas and 6 files.
        {"drive 1 keeps its disk", false, "pass beep key pause pass exit", {{1, 'E'}, {2, 'F'}}, " 2 ", " 6 "},
        // Probed again, drive 1 holds another disk: its change-only passes set the totals to 0,
        // and drive 2's full update counts nothing.
        {"drive 1's disk changes in the wait",
         true,
         "pass beep key pass pass pass exit",
         {{1, 'F'}, {2, 'E'}},
         " 0 ",
         " 0 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        // The one run of the suite whose pause takes its real 4 seconds.
        w.real_clock = !c.swapped_at_key;
        lay_out_two_disks(w);
        insert_disk(w, 'E', disk_a);
        const fs::path f = w.root / "no_disk_in_F";
        w.map_drive('F', f);
        BoardExpectation expect(w);
        for (const Written& x : c.online) {
            expect.letter(x.area, x.letter);
            expect.online(x.area);
        }
        const Disk& in_f = c.swapped_at_key ? disk_a : disk_b;
        expect.put_by_test("no_disk_in_F/" + in_f.probe, "probe\r\n");
        if (c.swapped_at_key) {
            expect.removed_by_test("drive_E/" + disk_a.probe);
            expect.put_by_test("drive_E/" + disk_b.probe, "probe\r\n");
        }

        RunOptions o;
        o.keys = {"x"};
        o.before_key = [&](int) {
            fs::create_directories(f);
            insert_disk(w, 'F', in_f);
            if (!c.swapped_at_key) return;
            fs::remove(w.host("E:\\" + disk_a.probe));
            insert_disk(w, 'E', disk_b);
        };
        const RunResult r = run_to_end(w, o);
        EXPECT_EQ(event_names(r), c.events) << r.events();
        expect_empty_drive_box(r.of("key").at(0));
        if (!c.swapped_at_key) {
            EXPECT_EQ(r.of("pause").at(0).text(8, 27, 28), "CD-Rom in drive E: is DISK A");
            EXPECT_GE(r.seconds, 4.0);
        }
        expect.check(w);
        EXPECT_EQ(r.last().text(9, 20, 38), "Total number of areas on CD-Roms : " + c.areas) << r.last().picture();
        EXPECT_EQ(r.last().text(10, 20, 38), "Total number of files on CD-Roms : " + c.files) << r.last().picture();
    }
}

TEST(EmptyDrive, TheEndOfInputAtTheKeyWaitEndsTheProgram) {
    World w;
    lay_out_two_disks(w);
    w.map_drive('E', w.root / "no_disk_in_E");
    insert_disk(w, 'F', disk_b);
    const BoardExpectation unchanged(w);

    const RunResult r = run_to_end(w);
    EXPECT_EQ(event_names(r), "beep key exit") << r.events();
    expect_empty_drive_box(r.last());
    unchanged.check(w);
}

}  // namespace
}  // namespace e2e
