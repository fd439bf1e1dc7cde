// Which disk is in a drive: the probe over the disk entries, and the volume-label step for a
// disk that no entry knows.
#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "board_support.h"
#include "world.h"

namespace e2e {
namespace {

// The control files built here list the disks in the order A, B, C, and the cases lean on that
// order. Disk B's probe file lies in a subdirectory, so the probe must also open a path with a
// backslash in it.
const Disk disk_a{5, "DISKA.ID", "DISK A"};
const Disk disk_b{7, "SUB\\DISKB.ID", "DISK B"};
const Disk disk_c{9, "DISKC.ID", "DISK C"};

// The three areas stay the same whichever disks are passed in, so a board can have areas whose
// disk has no entry in the control file.
Board three_area_board(const std::vector<Disk>& disks, int drives) {
    Board b;
    b.areas = {{5, "On disk A"}, {7, "On disk B"}, {9, "On disk C"}};
    b.control_file = control_for(disks, drives);
    return b;
}

TEST(Probe, EachDriveTakesTheFirstEntryWhoseProbeFileOpens) {
    struct Case {
        const char* name;
        // Called once the board is laid out, to put this case's disks into its drives.
        std::function<void(World&)> disks;
        std::vector<std::string> found;  // drive 1's, then drive 2's
    };
    const Case cases[] = {
        {"the lowest entry wins",
         [](World& w) {
             // Disk C goes in before disk B, yet B is expected: entry 2 comes before entry 3, so
             // the order of entries decides and not the order in which files reached the drive.
             insert_disk(w, 'E', disk_c);
             insert_disk(w, 'E', disk_b);
             insert_disk(w, 'F', disk_c);
         },
         {"CD-Rom in drive E: is DISK B", "CD-Rom in drive F: is DISK C"}},
        {"a probe file of length 0 opens",
         [](World& w) {
             // The probe asks whether the file opens, not what it holds, so an empty file must
             // count as found.
             insert_disk(w, 'E', disk_a, "");
             insert_disk(w, 'F', disk_b, "");
         },
         {"CD-Rom in drive E: is DISK A", "CD-Rom in drive F: is DISK B"}},
        {"a directory at a probe path on drive 1 is passed over",
         [](World& w) {
             // The directory sits at entry 1's path on drive 1, so the probe goes on to entry 3
             // there. On drive 2 the same thing ends the probe, as
             // ADirectoryAtAProbePathOnDrive2EndsItsProbeAtOnce checks.
             w.mkdir("E:\\DISKA.ID");
             insert_disk(w, 'E', disk_c);
             insert_disk(w, 'F', disk_a);
         },
         {"CD-Rom in drive E: is DISK C", "CD-Rom in drive F: is DISK A"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        lay_out(w, three_area_board({disk_a, disk_b, disk_c}, 2));
        c.disks(w);
        const RunResult r = run_to_end(w);
        EXPECT_EQ(found_disks(r), c.found) << r.events();
    }
}

TEST(Probe, Entry40IsFoundInEitherDrive) {
    std::vector<Disk> disks;
    // Entry n has group n, so disks[39] below is entry 40, the last one, reached after 39 probe
    // files that are not there.
    for (int n = 1; n <= 40; ++n) {
        const std::string number = std::to_string(n);
        disks.push_back({n, "D" + number + ".ID", "DISK " + number});
    }
    World w;
    Board b;
    b.areas = {{40, "Area of disk 40"}, {39, "Area of disk 39"}};
    b.control_file = control_for(disks, 2);
    lay_out(w, b);
    insert_disk(w, 'E', disks[39]);
    insert_disk(w, 'F', disks[39]);
    // Area 1 belongs to disk 40, which is in both drives, and ends on F, the drive whose pass
    // comes last. Area 2 belongs to disk 39, which is in neither, and ends offline on E.
    BoardExpectation expect(w);
    expect.letter(1, 'F');
    expect.online(1);
    expect.letter(2, 'E');
    expect.offline(2);

    const RunResult r = run_to_end(w);
    expect.check(w);
    EXPECT_EQ(found_disks(r),
              (std::vector<std::string>{"CD-Rom in drive E: is DISK 40", "CD-Rom in drive F: is DISK 40"}));
    // The box is the description + 24 wide: 31 for "DISK 40", columns 24 to 56.
    const Snapshot s = r.of("pass").at(0);
    // An inner width of 31 and the two frame characters make 33 columns, 24 to 56. The text starts
    // after the frame and one blank, at column 26, and is 22 + 7 = 29 characters long.
    EXPECT_EQ(s.text(7, 24, 1), "┌");
    EXPECT_EQ(s.text(7, 56, 1), "┐");
    EXPECT_EQ(s.text(8, 26, 29), "CD-Rom in drive E: is DISK 40");
}

TEST(Probe, AFoundDiskBoxWiderThanTheScreenKeepsItsTextInsideTheFrame) {
    const Disk long_disk{5, "DISKA.ID", "SHAREWARE " + std::string(50, 'X')};  // box 84 wide
    World w;
    lay_out(w, three_area_board({long_disk}, 1));
    insert_disk(w, 'E', long_disk);

    const RunResult r = run_to_end(w);
    const Snapshot s = r.of("pass").at(0);
    // Drawn 78 wide from column 1; the text is cut to the 76 columns inside its blanks.
    const std::string text = "CD-Rom in drive E: is " + long_disk.description;
    // The text is 22 + 60 = 82 characters, so the last 6 are lost. Frame, blank, 76 characters,
    // blank and frame fill the 80 columns exactly.
    EXPECT_EQ(s.text(8, 1, 80), "│ " + text.substr(0, 76) + " │") << s.picture();
    std::string bottom = "└";
    // The line character takes several bytes in UTF-8, so the string is built by appending it 78
    // times; the std::string fill constructor repeats just a single char.
    for (int i = 0; i < 78; ++i) bottom += "─";
    EXPECT_EQ(s.text(9, 1, 80), bottom + "┘") << s.picture();
}

// The box of the volume-label step, or of "UNKNOWN DISK IN CD-ROM DRIVE", as the key wait
// found it.
struct LabelScreen {
    std::string row_5, row_6;
    // Stays 0 when row 4 has no top right corner, which matches no expected column.
    int right_frame_column = 0;
};

LabelScreen label_screen(const Snapshot& s) {
    LabelScreen l;
    l.row_5 = s.row_text(5);
    l.row_6 = s.row_text(6);
    // Scanning from the right finds the outermost corner on the box's top row.
    for (int c = 80; c >= 1; --c)
        if (s.text(4, c, 1) == "┐") {
            l.right_frame_column = c;
            break;
        }
    return l;
}

TEST(VolumeLabel, AnUnknownDiskIsReportedByTheLabelOfItsLineOrAsUnknown) {
    struct Case {
        const char* name;
        std::string vol_output;
        std::string row_5, row_6;  // the box's rows without their frame
        int right_frame_column;
    };
    // This text also marks the cases without a label: the loop compares row_5 with it to choose
    // the expected events.
    const std::string unknown = "UNKNOWN DISK IN CD-ROM DRIVE";
    // The label is what follows the first 22 characters of the line, so " Volume in drive E has no
    // label" gives " no label" with its blank. The inner width is the label plus 26, but at least
    // 31: "MyDisk" gives 32 and moves the right frame from column 56 to 57. The 60 letters are cut
    // to 52, as 24 + 52 fills the 76 text columns.
    const Case cases[] = {
        {"a 24-character line shows its last two characters, in a box of width 31",
         " Volume in drive E is AB\r\n Volume Serial Number is 1234-ABCD\r\n", "Disk in CD-Rom Drive is AB",
         "This is not a recognised disk", 56},
        {"a 23-character line is no label", " Volume in drive E is A\r\n", unknown, "", 56},
        {"no line with the prefix", " Invalid drive specification\r\n", unknown, "", 56},
        {"no output at all", "", unknown, "", 56},
        {"the prefix in any case, the label in its own; lines before it are passed over",
         "\r\nVolume in drive E is WRONG\r\n vOLUME in DRIVE e iS MyDisk\r\n Volume in drive E is LATER\r\n",
         "Disk in CD-Rom Drive is MyDisk", "This is not a recognised disk", 57},
        {"the rest of the line, whatever it is", " Volume in drive E has no label\r\n",
         "Disk in CD-Rom Drive is  no label", "This is not a recognised disk", 58},
        {"a label too long for the screen is cut inside the frame",
         " Volume in drive E is " + std::string(60, 'L') + "\r\n", "Disk in CD-Rom Drive is " + std::string(52, 'L'),
         "This is not a recognised disk", 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        lay_out(w, three_area_board({disk_a, disk_b}, 2));
        insert_disk(w, 'E', disk_c);  // no entry knows it
        vol_prints(w, c.vol_output);
        const BoardExpectation unchanged(w);

        // One key is supplied, enough for the single key wait expected in both kinds of box.
        const RunResult r = run_to_end(w, [] {
            RunOptions o;
            o.keys = {"x"};
            return o;
        }());
        unchanged.check(w);
        const bool labelled = c.row_5 != unknown;
        // The label box beeps before and after its key wait; the message box beeps once.
        EXPECT_EQ(event_names(r), labelled ? "beep key beep exit" : "beep key exit") << r.events();
        const auto keys = r.of("key");
        // An assertion and not an expectation, because keys[0] is read next. A failure here leaves
        // the test, so the cases after it do not run.
        ASSERT_EQ(keys.size(), 1u);
        const LabelScreen l = label_screen(keys[0]);
        // The blank added to the expected text proves that the label ends there: a 53rd letter in
        // the last case would fail.
        EXPECT_NE(l.row_5.find(c.row_5 + " "), std::string::npos) << keys[0].picture();
        if (labelled) {
            EXPECT_NE(l.row_6.find(c.row_6), std::string::npos) << keys[0].picture();
        }
        EXPECT_EQ(l.right_frame_column, c.right_frame_column) << keys[0].picture();
        EXPECT_FALSE(w.exists("C:\\x.lax"));
    }
}

TEST(VolumeLabel, TheBuiltInVolFindsTheDrivesLabel) {
    World w;
    lay_out(w, three_area_board({disk_a, disk_b}, 1));
    insert_disk(w, 'E', disk_c);
    // No output is set with vol_prints here; the label comes from the environment variable named
    // after the drive letter.
    w.env["VOLSWP_LABEL_E"] = "Library_7";
    const RunResult r = run_to_end(w, [] {
        RunOptions o;
        o.keys = {"x"};
        return o;
    }());
    const auto keys = r.of("key");
    ASSERT_EQ(keys.size(), 1u) << r.events();
    // Width 9 + 26 = 35: columns 22 to 58, text from column 24.
    EXPECT_EQ(keys[0].text(5, 24, 33), "Disk in CD-Rom Drive is Library_7");
    EXPECT_EQ(keys[0].text(6, 24, 29), "This is not a recognised disk");
    EXPECT_EQ(keys[0].text(4, 22, 1), "┌");
    EXPECT_EQ(keys[0].text(7, 58, 1), "┘");
}

TEST(VolumeLabel, ADirectoryAtAProbePathOnDrive2EndsItsProbeAtOnce) {
    // Entry 2's probe file is on drive 2, but the directory at entry 1's path stops the probe,
    // and the run, before drive 1's pass.
    World w;
    lay_out(w, three_area_board({disk_a, disk_b}, 2));
    // Drive 1 holds a disk that its probe would find, so the absence of a pass event below shows
    // that drive 2's probe stopped the run first.
    insert_disk(w, 'E', disk_a);
    w.mkdir("F:\\DISKA.ID");
    insert_disk(w, 'F', disk_b);
    w.env["VOLSWP_LABEL_F"] = "SECOND";
    const BoardExpectation unchanged(w);

    RunOptions o;
    o.keys = {"x"};
    const RunResult r = run_to_end(w, o);
    EXPECT_EQ(r.exit_code, 1);
    unchanged.check(w);
    EXPECT_TRUE(r.of("pass").empty()) << r.events();
    const auto keys = r.of("key");
    ASSERT_EQ(keys.size(), 1u) << r.events();
    // The six letters of SECOND make the box 6 + 26 = 32 wide, so its text starts at column 26 and
    // is 24 + 6 = 30 characters long.
    EXPECT_EQ(keys[0].text(5, 26, 30), "Disk in CD-Rom Drive is SECOND");
}

TEST(VolumeLabel, NoEntryAtAllTriesAll40AndAsksForTheLabel) {
    World w;
    lay_out(w, three_area_board({}, 1));
    // Disk A's probe file is in the drive, but the control file lists no disk, so nothing can
    // match it.
    insert_disk(w, 'E', disk_a);
    w.env["VOLSWP_LABEL_E"] = "NOTHING";
    const BoardExpectation unchanged(w);
    RunOptions o;
    o.keys = {"x"};
    const RunResult r = run_to_end(w, o);
    unchanged.check(w);
    const auto keys = r.of("key");
    ASSERT_EQ(keys.size(), 1u) << r.events();
    EXPECT_NE(keys[0].row_text(5).find("Disk in CD-Rom Drive is NOTHING"), std::string::npos) << keys[0].picture();
}

}  // namespace
}  // namespace e2e
