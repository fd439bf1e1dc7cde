// disks.id: /FAST trusts the entry numbers of disks.vsw only for the control file and the drives
// they were written for. After a disk line was deleted (the entries after it renumbered) or a
// drive taken out, a /FAST run makes a full update, says so, and leaves the board a full run
// leaves; without a disks.id (a disks.vsw of an earlier version) it trusts disks.vsw as before.
#include <signal.h>

#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "board_support.h"
#include "fault_board.h"
#include "world.h"

namespace e2e {
namespace {

const Disk disk_a{5, "A.ID", "DISK A"};
const Disk disk_b{7, "B.ID", "DISK B"};
const Disk disk_c{9, "C.ID", "DISK C"};

const std::string disk_state_dos = "C:\\VOLSWP\\disks.vsw";
const std::string disks_id_dos = "C:\\VOLSWP\\disks.id";
const std::string id_head = "volswp disks.id 1\r\n";
const std::string a_line = "GROUP5 A.ID@DISK A\r\n";
const std::string b_line = "GROUP7 B.ID@DISK B\r\n";
const std::string c_line = "GROUP9 C.ID@DISK C\r\n";
const std::string full_update_tail = ": /FAST takes no previous disk from disks.vsw, every drive gets a full update\n";

// Areas 1 and 4 carry group 5 (disk A), 2 group 7 (B), 3 group 9 (C); 5 is a local area.
Board id_board(const std::string& control_file) {
    Board b;
    b.areas = {{5, "A one"}, {7, "B one"}, {9, "C one"}, {5, "A two"}, {0, "Uploads", "C:\\RA\\FILES\\UPLOADS\\"}};
    b.records = {3, 4, 5, 6, 2};
    b.control_file = control_file;
    return b;
}

std::string three_drives(const std::vector<Disk>& disks) {
    std::vector<std::string> lines{"DRIVEPATH1 E:", "DRIVEPATH2 F:", "DRIVEPATH3 G:"};
    for (const Disk& d : disks)
        lines.push_back("GROUP" + std::to_string(d.group) + " " + d.probe + "@" + d.description);
    return dos_lines(lines);
}

void put_disks(World& w, const std::vector<std::pair<char, Disk>>& disks) {
    for (const auto& [letter, disk] : disks) {
        for (const Disk& d : {disk_a, disk_b, disk_c}) fs::remove(w.host(std::string(1, letter) + ":\\" + d.probe));
        insert_disk(w, letter, disk);
    }
}

// FILES.RA and the header files.
std::map<std::string, std::string> board_of(const World& w) {
    std::map<std::string, std::string> out;
    for (const auto& [key, bytes] : w.files())
        if (fault::is_board_file(key)) out[key] = bytes;
    return out;
}

// A world after a full run on the first control file and disks, then changed by the sysop.
struct Story {
    const char* what;
    std::string control_before;
    std::vector<std::pair<char, Disk>> disks_before;
    std::string disk_state_before;  // as the first run leaves it
    std::string disks_id_before;
    std::function<void(World&)> sysop;  // what changed since
};

void live_through(World& w, const Story& s) {
    lay_out(w, id_board(s.control_before));
    for (const auto& [letter, disk] : s.disks_before) w.drive(letter);
    put_disks(w, s.disks_before);
    const RunResult first = run_to_end(w);
    ASSERT_EQ(first.exit_code, 0) << first.err;
    ASSERT_EQ(w.read(disk_state_dos), s.disk_state_before);
    ASSERT_EQ(w.read(disks_id_dos), s.disks_id_before);
    s.sysop(w);
}

std::string three_disk_state(int d1, int d2, int d3) {
    std::string text = disk_state(d1, d2);
    text.resize(text.size() - 2);  // the line end
    text.resize(28, ' ');
    return text + " " + std::to_string(d3) + " \r\n";
}

const std::vector<Story>& stories() {
    static const std::vector<Story> all = {
        // Disk A's line deleted: B is entry 1 now and C entry 2. disks.vsw's "1 2" would say B in E:
        // and C in F:, and /FAST would leave B's areas online at F:, which holds C.
        {"a GROUP line deleted",
         control_for({disk_a, disk_b, disk_c}),
         {{'E', disk_a}, {'F', disk_b}},
         disk_state(1, 2),
         id_head + "drives E: F:\r\n" + a_line + b_line + c_line,
         [](World& w) {
             w.write("C:\\VOLSWP\\VOLSWP.CTL", control_for({disk_b, disk_c}));
             put_disks(w, {{'E', disk_b}, {'F', disk_c}});
         }},
        // Drive G: taken out of the control file and the drive map: /FAST would leave C's areas
        // online at G: for good.
        {"a drive taken out",
         three_drives({disk_a, disk_b, disk_c}),
         {{'E', disk_a}, {'F', disk_b}, {'G', disk_c}},
         three_disk_state(1, 2, 3),
         id_head + "drives E: F: G:\r\n" + a_line + b_line + c_line,
         [](World& w) {
             w.write("C:\\VOLSWP\\VOLSWP.CTL", dos_lines({"DRIVEPATH1 E:", "DRIVEPATH2 F:", "GROUP5 A.ID@DISK A",
                                                          "GROUP7 B.ID@DISK B", "GROUP9 C.ID@DISK C"}));
             w.unmap_drive('G');
         }},
    };
    return all;
}

TEST(DisksId, AFastRunAfterTheControlFileChangedMakesAFullUpdateAndSaysSo) {
    const std::string notes[] = {
        "volswp: C:\\VOLSWP\\disks.id does not match this control file and its drives (its entry 1 is GROUP5 "
        "A.ID@DISK A, the control file's GROUP7 B.ID@DISK B)" +
            full_update_tail,
        "volswp: C:\\VOLSWP\\disks.id does not match this control file and its drives (it is for the drives E: F: "
        "G:, this run serves E: F:)" +
            full_update_tail,
    };
    const std::string ids_after[] = {id_head + "drives E: F:\r\n" + b_line + c_line,
                                     id_head + "drives E: F:\r\n" + a_line + b_line + c_line};
    for (std::size_t i = 0; i < stories().size(); ++i) {
        const Story& s = stories()[i];
        SCOPED_TRACE(s.what);
        // The board a full run leaves on the same disks.
        World full;
        live_through(full, s);
        ASSERT_EQ(run_to_end(full).exit_code, 0);
        const auto full_board = board_of(full);

        World w;
        live_through(w, s);
        const auto before = board_of(w);
        ASSERT_NE(before, full_board) << "the story leaves nothing for the run to mend";
        const RunResult r = run_to_end(w, fast_run());
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(before_end_line(r.err), notes[i]);
        EXPECT_EQ(r.of("pass").size(), 2u) << r.events();  // a full update of each drive, no pause
        EXPECT_TRUE(r.of("pause").empty()) << r.events();
        EXPECT_TRUE(board_of(w) == full_board) << "the /FAST run's board is not the full run's";
        EXPECT_EQ(w.read(disk_state_dos), disk_state(1, 2));
        EXPECT_EQ(w.read(disks_id_dos), ids_after[i]);

        // A full run changes nothing now, and the disks.id it leaves lets /FAST trust disks.vsw.
        const RunResult again = run_to_end(w);
        EXPECT_EQ(again.exit_code, 0);
        EXPECT_EQ(before_end_line(again.err), "");
        EXPECT_TRUE(board_of(w) == full_board);
        const RunResult fast_again = run_to_end(w, fast_run());
        EXPECT_EQ(fast_again.exit_code, 0);
        EXPECT_EQ(before_end_line(fast_again.err), "");
        EXPECT_EQ(fast_again.of("pause").size(), 2u) << fast_again.events();
        EXPECT_TRUE(board_of(w) == full_board);
        EXPECT_EQ(w.read(disk_state_dos), disk_state(1, 2));
        EXPECT_EQ(w.read(disks_id_dos), ids_after[i]);
    }
}

// A disks.vsw without a disks.id (by hand, or from an earlier version) is trusted as it stands:
// a not-changed pause and a change-only update.
TEST(DisksId, WithoutOneFastTrustsDisksVswAsBefore) {
    World w;
    lay_out(w, id_board(control_for({disk_a, disk_b, disk_c})));
    put_disks(w, {{'E', disk_a}, {'F', disk_b}});
    ASSERT_EQ(run_to_end(w).exit_code, 0);
    ASSERT_TRUE(fs::remove(w.host(disks_id_dos)));
    put_disks(w, {{'E', disk_c}});
    BoardExpectation expect(w);
    for (int area : {1, 4}) expect.offline(area);
    expect.online(3);
    ASSERT_EQ(w.read(disk_state_dos), disk_state(1, 2));

    const RunResult r = run_to_end(w, fast_run());
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(before_end_line(r.err), "");
    EXPECT_EQ(r.of("pass").size(), 2u) << r.events();   // drive 1's offline and online passes
    EXPECT_EQ(r.of("pause").size(), 1u) << r.events();  // drive 2's disk has not changed
    expect.check(w);
    EXPECT_EQ(w.read(disk_state_dos), disk_state(3, 2));
    EXPECT_EQ(w.read(disks_id_dos), id_head + "drives E: F:\r\n" + a_line + b_line + c_line);

    const auto board = board_of(w);
    const RunResult full = run_to_end(w);
    EXPECT_EQ(full.exit_code, 0);
    EXPECT_TRUE(board_of(w) == board) << "a full run changed what the change-only update left";
}

// A disks.id that cannot be read, or that this program did not write, matches nothing.
TEST(DisksId, OneThatCannotBeReadCountsAsNotMatching) {
    const struct {
        const char* what;
        std::function<void(World&)> spoil;
        std::string why;
    } cases[] = {
        {"garbage", [](World& w) { w.write(disks_id_dos, std::string("\x00\xfe junk\r\n", 9)); },
         " is no disks.id this program wrote"},
        {"refused",
         [](World& w) {
             fault::load_shim(w);
             w.env["VOLSWP_SHIM_EACCES"] = "VOLSWP/disks.id";
         },
         " cannot be read (error 75)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        lay_out(w, id_board(control_for({disk_a, disk_b, disk_c})));
        put_disks(w, {{'E', disk_a}, {'F', disk_b}});
        ASSERT_EQ(run_to_end(w).exit_code, 0);
        const auto board = board_of(w);
        c.spoil(w);
        const RunResult r = run_to_end(w, fast_run());
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(before_end_line(r.err), "volswp: C:\\VOLSWP\\disks.id" + c.why + full_update_tail);
        EXPECT_EQ(r.of("pass").size(), 2u) << r.events();
        EXPECT_TRUE(r.of("pause").empty()) << r.events();
        EXPECT_TRUE(board_of(w) == board);
        EXPECT_EQ(w.read(disk_state_dos), disk_state(1, 2));
        EXPECT_EQ(w.read(disks_id_dos), id_head + "drives E: F:\r\n" + a_line + b_line + c_line);
    }
}

// The areas of a deleted disk line stay where they are, at drive E:'s letter; the plan and the
// drive report name them.
TEST(DisksId, AreasOfAGroupNoEntryHasAtACdDrivesLetterAreNamed) {
    World w;
    live_through(w, stories()[0]);
    w.cwd = "C:\\WORK";
    w.mkdir(w.cwd);
    const auto before = w.files();
    const std::string orphans =
        "note: area 1 A one, group 5: no disk entry has group 5 but its drive letter E: is a CD "
        "drive's; left as it is\n"
        "note: area 4 A two, group 5: no disk entry has group 5 but its drive letter E: is a CD "
        "drive's; left as it is\n";
    const RunResult plan = w.run({"--plan", "/FAST"});
    EXPECT_EQ(plan.exit_code, 0);
    EXPECT_EQ(plan.err, "");
    EXPECT_NE(plan.out.find("\nC:\\VOLSWP\\disks.id does not match this control file and its drives (its entry 1 is "
                            "GROUP5 A.ID@DISK A, the control file's GROUP7 B.ID@DISK B): /FAST takes no previous "
                            "disk from disks.vsw, every drive gets a full update\n"),
              std::string::npos)
        << plan.out;
    EXPECT_NE(plan.out.find(orphans), std::string::npos) << plan.out;
    EXPECT_EQ(plan.out.find("\narea 1 "), std::string::npos) << plan.out;  // not changed by the run
    EXPECT_NE(plan.out.find("\narea 2 B one, group 7: drive F: -> E:"), std::string::npos) << plan.out;

    const RunResult drives = w.run({"--drives"});
    EXPECT_EQ(drives.exit_code, 0) << drives.out;
    EXPECT_NE(drives.out.find(orphans), std::string::npos) << drives.out;
    EXPECT_TRUE(w.files() == before) << "a look wrote a file";

    // The run leaves areas 1 and 4 as they are: online at E:.
    const std::string a_one = w.read("C:\\RA\\FILES.RA").substr(0, 168);
    const std::string fdb1 = w.read("C:\\RA\\FILES\\HDR\\FDB1.HDR");
    ASSERT_EQ(run_to_end(w, fast_run()).exit_code, 0);
    EXPECT_EQ(w.read("C:\\RA\\FILES.RA").substr(0, 168), a_one);
    EXPECT_EQ(w.read("C:\\RA\\FILES\\HDR\\FDB1.HDR"), fdb1);
    EXPECT_EQ(fdb1[71] & 32, 0);  // online
    EXPECT_EQ(a_one[47], 'E');
    // With disk A's line back, its group is an entry's again: no note.
    w.write("C:\\VOLSWP\\VOLSWP.CTL", control_for({disk_b, disk_c, disk_a}));
    EXPECT_EQ(w.run({"--plan"}).out.find("note: "), std::string::npos);
    EXPECT_EQ(w.run({"--drives"}).out.find("note: "), std::string::npos);
}

// The replacements of the disk-state file and of disks.id, in order, from the fault injector's
// journal, with the operation number of each (as the injector counts them, for its signal).
std::vector<std::pair<int, std::string>> disk_state_writes(const World& w) {
    std::ifstream in(w.root / "journal");
    std::vector<std::pair<int, std::string>> out;
    int n = 0;
    for (std::string kind, path; in >> kind && std::getline(in >> std::ws, path);) {
        if (kind == "fsync") continue;  // journalled, but not an operation the injector counts
        ++n;
        if (kind != "rename") continue;
        if (path.ends_with("/drive_C/VOLSWP/disks.vsw")) out.emplace_back(n, "disks.vsw");
        if (path.ends_with("/drive_C/VOLSWP/disks.id")) out.emplace_back(n, "disks.id");
    }
    return out;
}

// disks.id comes just before disks.vsw. A run cut off between the two must not leave a
// disks.vsw of other entries beside the new disks.id: when the run has not marked disks.vsw
// unfinished (it changed nothing of the board), it does so before the new disks.id.
TEST(DisksId, ARunCutOffBetweenTheTwoFilesLeavesNoDisksVswToTrustWrongly) {
    // One drive; disk B in E: is entry 2. Disk A's line deleted makes B entry 1: a full run finds
    // the board as it should be, and only the entry numbers change.
    auto story = [](World& w) {
        lay_out(w, id_board(control_for({disk_a, disk_b, disk_c}, 1)));
        put_disks(w, {{'E', disk_b}});
        ASSERT_EQ(run_to_end(w).exit_code, 0);
        ASSERT_EQ(w.read(disk_state_dos), disk_state(2, 0));
        w.write("C:\\VOLSWP\\VOLSWP.CTL", control_for({disk_b, disk_c}, 1));
        fault::load_shim(w);
        w.env["VOLSWP_SHIM_JOURNAL"] = (w.root / "journal").string();
    };
    const std::string new_id = id_head + "drives E:\r\n" + b_line + c_line;
    World w;
    story(w);
    const auto board = board_of(w);
    ASSERT_EQ(run_to_end(w).exit_code, 0);
    EXPECT_TRUE(board_of(w) == board);
    const auto writes = disk_state_writes(w);
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_EQ(writes[0].second, "disks.vsw");  // the mark
    EXPECT_EQ(writes[1].second, "disks.id");
    EXPECT_EQ(writes[2].second, "disks.vsw");
    EXPECT_EQ(w.read(disk_state_dos), disk_state(1, 0));
    EXPECT_EQ(w.read(disks_id_dos), new_id);
    // The next run's disks.id is the same: no mark before it.
    fs::remove(w.root / "journal");
    ASSERT_EQ(run_to_end(w).exit_code, 0);
    const auto next_writes = disk_state_writes(w);
    ASSERT_EQ(next_writes.size(), 2u);
    EXPECT_EQ(next_writes[0].second, "disks.id");
    EXPECT_EQ(next_writes[1].second, "disks.vsw");

    // Killed just before disks.vsw takes its new contents: the mark stands beside the new disks.id.
    World cut;
    story(cut);
    cut.env["VOLSWP_SHIM_SIGNAL_AT"] = std::to_string(writes[2].first);
    const RunResult killed = cut.run();
    ASSERT_FALSE(killed.hung);
    EXPECT_EQ(killed.exit_code, 128 + SIGKILL);
    EXPECT_EQ(cut.read(disks_id_dos), new_id);
    EXPECT_EQ(cut.read(disk_state_dos), disk_state(2, 0) + "unfinished\r\n");
    cut.env.erase("VOLSWP_SHIM_SIGNAL_AT");
    const RunResult next = run_to_end(cut, fast_run());
    EXPECT_EQ(next.exit_code, 0);
    EXPECT_TRUE(next.of("pause").empty()) << next.events();
    EXPECT_TRUE(board_of(cut) == board);
    EXPECT_EQ(cut.read(disk_state_dos), disk_state(1, 0));
}

}  // namespace
}  // namespace e2e
