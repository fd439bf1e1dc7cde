// Boards of more than two CD drives: each drive after drive 1 is served as drive 2 is, and the
// run's outputs hold one entry per drive.
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "board_support.h"
#include "iso_authoring.h"
#include "world.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

constexpr int disk_count = 10;
constexpr int second_area_of_disk_3 = 12;

// The areas of disk n: area n, and area 12 besides for disk 3.
std::vector<int> areas_of(int n) {
    if (n == 3) return {3, second_area_of_disk_3};
    return {n};
}

// Areas 1 to 10 one per disk (disk n is entry n, group 10 n), 11 a local area (group 5, on no
// disk), 12 a second area of disk 3; drive lines for drives 1 to `drives` (drive 1 is E:, drive 9
// M:).
void lay_out_ten_disks(World& w, int drives) {
    lay_out_numbered_disks(w, disk_count, drives, {{5, "Local uploads", "C:\\UPLOADS\\"}, {30, "Disk 3 again"}}, 1);
}

// The disks in the drives, drive 1 first.
void insert_disks(World& w, const std::vector<int>& in_drives) {
    for (std::size_t i = 0; i < in_drives.size(); ++i)
        insert_disk(w, numbered_drive_letter(static_cast<int>(i) + 1), numbered_disk(in_drives[i]));
}

// One number a drive, each in its 14-column print zone.
std::string zones(const std::vector<int>& disks) {
    std::string text;
    for (int n : disks) {
        text.resize((text.size() + 13) / 14 * 14, ' ');
        text += " " + std::to_string(n) + " ";
    }
    return text + "\r\n";
}

const std::string disk_state_path = "C:\\VOLSWP\\disks.vsw";
const std::string control_path = "C:\\VOLSWP\\VOLSWP.CTL";

// What a full update of every drive leaves: each disk in a drive online at that drive's letter,
// every other disk offline at drive 1's letter, the local area as it was.
void expect_full_update(BoardExpectation& expect, const std::vector<int>& in_drives) {
    for (int n = 1; n <= disk_count; ++n) {
        int drive = 0;
        for (std::size_t i = 0; i < in_drives.size(); ++i)
            if (in_drives[i] == n) drive = static_cast<int>(i) + 1;
        for (int area : areas_of(n)) {
            expect.letter(area, drive != 0 ? numbered_drive_letter(drive) : 'E');
            if (drive != 0) expect.online(area);
            else expect.offline(area);
        }
    }
}

std::vector<std::string> found_texts(const std::vector<int>& in_drives) {
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < in_drives.size(); ++i)
        texts.push_back(std::string("CD-Rom in drive ") + numbered_drive_letter(static_cast<int>(i) + 1) + ": is " +
                        numbered_disk(in_drives[i]).description);
    return texts;
}

TEST(ManyDrives, AFullUpdateServesEveryDriveAndRecordsOneDiskEach) {
    struct Case {
        std::vector<int> in_drives;
        std::string disk_state;  // written out once, so that the zones are not checked by themselves
    };
    const Case cases[] = {
        {{4, 1, 10}, " 4 " + std::string(11, ' ') + " 1 " + std::string(11, ' ') + " 10 \r\n"},
        {{2, 9, 3, 7, 5}, zones({2, 9, 3, 7, 5})},
        {{9, 8, 7, 6, 5, 4, 3, 2, 1}, zones({9, 8, 7, 6, 5, 4, 3, 2, 1})},
    };
    for (const Case& c : cases) {
        const int drives = static_cast<int>(c.in_drives.size());
        SCOPED_TRACE(std::to_string(drives) + " drives");
        World w;
        lay_out_ten_disks(w, drives);
        insert_disks(w, c.in_drives);
        BoardExpectation expect(w);
        expect_full_update(expect, c.in_drives);

        const RunResult r = run_to_end(w);
        expect.check(w);
        EXPECT_EQ(found_disks(r), found_texts(c.in_drives)) << r.events();
        EXPECT_EQ(w.read(disk_state_path), c.disk_state);
        EXPECT_TRUE(r.of("pause").empty()) << r.events();
        // Every later drive's area list box in drive 2's inverted frame.
        const auto passes = r.of("pass");
        for (std::size_t i = 1; i < passes.size(); ++i) {
            EXPECT_EQ(passes[i].attribute(10, 11), 0x70) << passes[i].picture();
            EXPECT_EQ(passes[i].attribute(10, 70), 0x7F) << passes[i].picture();
        }
        // Drive 1's pass counted every listed area and its files: areas 1 to 10 and 12, area n
        // with n + 1 records.
        const Snapshot& end = r.last();
        EXPECT_EQ(end.text(9, 20, 39), "Total number of areas on CD-Roms :  11 ") << end.picture();
        EXPECT_EQ(end.text(10, 20, 39), "Total number of files on CD-Roms :  78 ") << end.picture();

        // The second run finds the disks recorded: one marker a drive.
        run_to_end(w);
        std::map<std::string, std::string> expected_markers;
        for (int n : c.in_drives)
            expected_markers["drive_C/RA/DISK_" + std::to_string(n) + ".cd"] = numbered_disk(n).description + "\r\n";
        std::map<std::string, std::string> found_markers;
        for (const auto& [key, bytes] : w.files())
            if (key.ends_with(".cd")) found_markers[key] = bytes;
        EXPECT_EQ(found_markers, expected_markers);
    }
}

// The guide's example: a board under dosbox with six CD images, the drive map taken from its
// configuration.
TEST(ManyDrives, SixImagesOfAnEmulatorsConfigurationAreSixDrives) {
    World w;
    lay_out_ten_disks(w, 6);
    const std::vector<int> in_drives = {3, 8, 1, 10, 6, 2};
    std::string conf = "[autoexec]\nmount c " + (w.root / "drive_C").string() + "\n";
    for (std::size_t i = 0; i < in_drives.size(); ++i) {
        const fs::path tree = w.root / ("tree_" + std::to_string(i + 1));
        fs::create_directories(tree);
        std::ofstream(tree / numbered_disk(in_drives[i]).probe, std::ios::binary) << "probe\r\n";
        const fs::path image =
            w.root / "cds" /
            (std::string("drive-") + static_cast<char>(numbered_drive_letter(static_cast<int>(i) + 1) + 32) + ".iso");
        fs::create_directories(image.parent_path());
        ASSERT_EQ(media::make_iso_image(tree, image, "CD" + std::to_string(i + 1), media::IsoNames::plain), "");
        conf += "imgmount " + std::string(1, static_cast<char>(numbered_drive_letter(static_cast<int>(i) + 1) + 32)) +
                " " + image.string() + " -t iso\n";
        w.map_drive(numbered_drive_letter(static_cast<int>(i) + 1),
                    image);  // where the test's DOS paths lie; the run takes the configuration's
    }
    conf += "c:\ncd \\ra\nra.bat\n";
    std::ofstream(w.root / "dosbox.conf", std::ios::binary) << conf;
    w.drive_variables = false;
    w.env["VOLSWP_DOSBOX_CONF"] = (w.root / "dosbox.conf").string();
    BoardExpectation expect(w);
    expect_full_update(expect, in_drives);

    const RunResult r = run_to_end(w);
    expect.check(w);
    EXPECT_EQ(found_disks(r), found_texts(in_drives)) << r.events();
    EXPECT_EQ(w.read(disk_state_path), zones(in_drives));
}

TEST(ManyDrives, TheDriveReportNamesEveryDrive) {
    World w;
    lay_out_ten_disks(w, 9);
    fs::remove_all(w.drive('M'));
    const RunResult r = w.run({"--drives"});
    EXPECT_NE(r.out.find("CD drive 8 (L:): ready"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("CD drive 9 (M:) is not ready"), std::string::npos) << r.out;
}

// Under /FAST every drive's disk has changed: disk 1 went from drive 1 to drive 2, disk 4 from
// drive 4 to drive 3. Drive 4's offline pass would take disk 4's areas away from drive 3, which
// has just brought them online: it is left out, and nothing of it is drawn.
const std::vector<int> moved_disks = {6, 1, 4, 7, 8};

void lay_out_moved_disks(World& w) {
    lay_out_ten_disks(w, 5);
    w.write(disk_state_path, zones({1, 2, 3, 4, 5}));
    insert_disks(w, moved_disks);
}

TEST(ManyDrives, FastAfterDisksMovedBetweenDrivesLeavesEachDiskAtItsNewDrive) {
    World w;
    lay_out_moved_disks(w);
    const std::vector<int>& now = moved_disks;
    BoardExpectation expect(w);
    const struct {
        int disk;
        char letter;
        std::uint8_t attribute;
    } written[] = {{6, 'E', 0}, {1, 'F', 0},  {4, 'G', 0},  {7, 'H', 0},
                   {8, 'I', 0}, {2, 'F', 32}, {3, 'G', 32}, {5, 'I', 32}};
    for (const auto& x : written)
        for (int area : areas_of(x.disk)) {
            expect.letter(area, x.letter);
            if (x.attribute == 0) expect.online(area);
            else expect.offline(area);
        }

    const RunResult r = run_to_end(w, fast_run());
    expect.check(w);
    EXPECT_EQ(w.read(disk_state_path), zones(now));
    const auto passes = r.of("pass");
    ASSERT_EQ(passes.size(), 9u) << r.events();
    const std::string drive_4 = "CD-Rom in drive H: is DISK 7";
    EXPECT_EQ(passes[6].text(8, found_box_text_column("DISK 7"), static_cast<int>(drive_4.size())), drive_4)
        << passes[6].picture();
    EXPECT_EQ(passes[6].text(11, 61, 7), "ONLINE ") << passes[6].picture();
    EXPECT_EQ(passes[6].text(11, 13, 4), " 7  ") << passes[6].picture();
    for (int row = 7; row <= 12; ++row)
        EXPECT_EQ(r.last().row_text(row).find("Total number"), std::string::npos) << r.last().picture();
}

// The plan of the same /FAST run names every drive's decision and writes nothing.
TEST(ManyDrives, ThePlanOfAFastRunNamesEveryDrivesDecision) {
    World w;
    lay_out_moved_disks(w);
    const auto before = w.files();
    const RunResult r = w.run({"--plan", "/FAST"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(w.files(), before);
    const std::string decisions[] = {
        "drive 1 E: (",
        "change-only update from entry 1 to entry 6\n",
        "drive 2 F: (",
        "change-only update from entry 2 to entry 1\n",
        "drive 3 G: (",
        "change-only update from entry 3 to entry 4\n",
        "drive 4 H: (",
        "change-only update from entry 4 to entry 7 (entry 4's group is in an earlier drive: drive 4 "
        "leaves out its offline pass)\n",
        "drive 5 I: (",
        "change-only update from entry 5 to entry 8\n",
    };
    std::size_t at = 0;
    for (const std::string& d : decisions) {
        at = r.out.find(d, at);
        ASSERT_NE(at, std::string::npos) << d << "\n" << r.out;
    }
}

TEST(ManyDrives, AnEmptyDrive3IsWaitedForAndTheRunStartsAgainFromDrive1) {
    World w;
    lay_out_ten_disks(w, 3);
    insert_disks(w, {5, 6});
    const fs::path g = w.root / "no_disk_in_G";
    w.map_drive('G', g);
    BoardExpectation expect(w);
    expect_full_update(expect, {5, 6, 7});
    expect.put_by_test("no_disk_in_G/D7.ID", "probe\r\n");

    RunOptions o;
    o.keys = {"x"};
    o.before_key = [&](int) {
        fs::create_directories(g);
        insert_disk(w, 'G', numbered_disk(7));
    };
    const RunResult r = run_to_end(w, o);
    // Drives 1 and 2 had their full updates; probed again they only pause.
    EXPECT_EQ(event_names(r), "pass pass beep key pause pause pass exit") << r.events();
    EXPECT_EQ(r.of("key").at(0).text(5, 20, 43), "NO DISK IN CD-ROM DRIVE OR CD-ROM NOT READY")
        << r.of("key").at(0).picture();
    EXPECT_EQ(found_disks(r), found_texts({5, 6, 7}));
    expect.check(w);
    EXPECT_EQ(w.read(disk_state_path), zones({5, 6, 7}));
    EXPECT_EQ(r.last().text(9, 20, 35), "Total number of areas on CD-Roms : ") << r.last().picture();
}

// A later drive stops a run as drive 2 does: an unmapped one before the board is touched, an
// empty one at the end of input after the earlier drives' passes.
TEST(ManyDrives, ALaterDrivesStopNamesTheDrive) {
    struct Case {
        const char* name;
        std::function<void(World&)> make;
        int exit_status;
        std::string stop_line;
    };
    const Case cases[] = {
        {"drive 6 unmapped", [](World& w) { w.write(control_path, w.read(control_path) + "DRIVEPATH6 P:\r\n"); }, 1,
         "volswp: CD drive 6 (P:) of VOLSWP.CTL is no drive"},
        {"drive 3 empty", [](World& w) { w.map_drive('G', w.root / "no_disk_in_G"); }, 2, "volswp: no disk in G: ("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        lay_out_ten_disks(w, 5);
        insert_disks(w, {1, 2, 3, 4, 5});
        c.make(w);
        const RunResult r = w.run();
        EXPECT_EQ(r.exit_code, c.exit_status) << r.err;
        EXPECT_NE(r.err.find(c.stop_line), std::string::npos) << r.err;
    }
}

// Three drives hand their disks on, each to the next: every drive's old marker is the new marker
// of another drive, and all three stand.
TEST(ManyDrives, DisksHandedOnBetweenThreeDrivesKeepAMarkerEach) {
    World w;
    lay_out_ten_disks(w, 3);
    w.write(disk_state_path, zones({1, 2, 3}));
    for (int n : {1, 2, 3, 9})
        w.write("C:\\RA\\DISK_" + std::to_string(n) + ".cd", numbered_disk(n).description + "\r\n");
    insert_disks(w, {3, 1, 9});

    run_to_end(w);
    std::map<std::string, std::string> found_markers;
    for (const auto& [key, bytes] : w.files())
        if (key.ends_with(".cd")) found_markers[key] = bytes;
    const std::map<std::string, std::string> expected = {
        {"drive_C/RA/DISK_1.cd", "DISK 1\r\n"},
        {"drive_C/RA/DISK_3.cd", "DISK 3\r\n"},
        {"drive_C/RA/DISK_9.cd", "DISK 9\r\n"},
    };
    EXPECT_EQ(found_markers, expected);
}

// @D3 to @D9 name drives of their own only on a board that serves them.
TEST(ManyDrives, TemplatesNameTheDisksOfDrives3AndOn) {
    const std::vector<std::string> plain = {"@D3", "Drive 3: @D3", "Drive 5 holds @D5 ....", "@D1 and @D4",
                                            "@D7 is no drive here"};
    const std::string ansi = "3:@D3\x1b[10C4:@D4\x1b[10Cx";
    struct Case {
        int drives;
        std::vector<std::string> plain;
        std::string ansi;
    };
    const Case cases[] = {
        {5,
         {"DISK 8", "Drive 3: DISK 8", "Drive 5 holds DISK 1..", "DISK 6", "DISK 9 no drive here"},
         "3:DISK 8\x1b[07C4:DISK 2\x1b[07Cx"},
        // With two drives they are as any other macro: drive 2's disk, or drive 1's on a line
        // that holds @D1; and only a line that ends in @D1 or @D2 loses what follows the macro.
        {2,
         {"DISK 9", "Drive 3: DISK 9", "Drive 5 holds DISK 9..", "DISK 6d @D4", "DISK 9 no drive here"},
         "3:DISK 9\x1b[07C4:DISK 9\x1b[07Cx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.drives) + " drives");
        World w;
        lay_out_ten_disks(w, c.drives);
        const std::vector<int> in_drives = {6, 9, 8, 2, 1};
        insert_disks(w, std::vector<int>(in_drives.begin(), in_drives.begin() + c.drives));
        w.write("C:\\VOLSWP\\cdin.asc", dos_lines(plain));
        w.write("C:\\VOLSWP\\cdin.ans", dos_lines({ansi}));

        run_to_end(w);
        EXPECT_EQ(w.read("C:\\RA\\TXT\\cdin.asc"), dos_lines(c.plain));
        EXPECT_EQ(w.read("C:\\RA\\TXT\\cdin.ans"), dos_lines({c.ansi}));
    }
}

}  // namespace
}  // namespace e2e
