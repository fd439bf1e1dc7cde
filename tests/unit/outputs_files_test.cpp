// The files a run leaves at its end, on a board in memory: the marker files in the system
// directory, the display files made from the templates, and disks.id and disks.vsw with the
// mark of an unfinished run before them where a later /FAST run could be misled.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "memory_board.h"
#include "model/disk_state.h"
#include "outputs/closing_report.h"
#include "outputs/display_files.h"
#include "outputs/markers.h"

namespace {

using board_test::MemoryBoard;

// Entries 1 to 4, and CD drives E: to the drive count.
std::vector<std::string> control_lines(int drives) {
    std::vector<std::string> lines = {"AREA5 DISKA.ID@DISK A", "AREA7 DISKB.ID@DISK B",
                                      "AREA9 DISKC.ID@SIMTEL MSDOS 1995", "AREA11 DISKD.ID@DISK D"};
    for (int d = 1; d <= drives; ++d)
        lines.push_back("DRIVEPATH" + std::to_string(d) + " " + std::string(1, static_cast<char>('D' + d)) + ":");
    return lines;
}

model::PerDrive<int> disks(const std::vector<int>& entries) {
    model::PerDrive<int> out;
    for (std::size_t d = 0; d < entries.size(); ++d) out[static_cast<int>(d) + 1] = entries[d];
    return out;
}

// The marker files in C:\RA and what each holds.
std::map<std::string, std::string> markers(const MemoryBoard& b) {
    std::map<std::string, std::string> out;
    for (const std::string& name : b.c().entries("RA"))
        if (name.ends_with(".cd") || name.ends_with(".CD")) out[name] = b.c().contents("RA/" + name).value_or("(none)");
    return out;
}

TEST(MarkerFiles, TheRecordedDisksMarkersGoAndTheMarkersOfTheDisksNowAreWritten) {
    using Markers = std::map<std::string, std::string>;
    const struct {
        const char* what;
        int drives;
        std::vector<int> recorded, now;
        Markers before, after;
    } cases[] = {
        {"a first run: no disk recorded, no marker", 3, {0, 0, 0}, {1, 2, 3}, {}, {}},
        {"the same disks",
         3,
         {1, 2, 3},
         {1, 2, 3},
         {{"DISK_A.cd", "old"}, {"DISK_B.cd", "old"}, {"SIMTEL_M.cd", "old"}},
         {{"DISK_A.cd", "DISK A\r\n"}, {"DISK_B.cd", "DISK B\r\n"}, {"SIMTEL_M.cd", "SIMTEL MSDOS 1995\r\n"}}},
        {"another disk in drive 1",
         3,
         {1, 2, 3},
         {4, 2, 3},
         {{"DISK_A.cd", "old"}, {"DISK_B.cd", "old"}, {"SIMTEL_M.cd", "old"}},
         {{"DISK_B.cd", "DISK B\r\n"}, {"DISK_D.cd", "DISK D\r\n"}, {"SIMTEL_M.cd", "SIMTEL MSDOS 1995\r\n"}}},
        // Drive 2's old marker is the one drive 1 has just written: it stands.
        {"drives 1 and 2 exchanged their disks",
         2,
         {1, 2},
         {2, 1},
         {{"DISK_A.cd", "old"}, {"DISK_B.cd", "old"}},
         {{"DISK_A.cd", "DISK A\r\n"}, {"DISK_B.cd", "DISK B\r\n"}}},
        {"a drive without a recorded disk is passed over", 3, {0, 2, 0}, {1, 2, 3}, {}, {{"DISK_B.cd", "DISK B\r\n"}}},
        {"an old marker that is not there",
         2,
         {1, 2},
         {4, 2},
         {},
         {{"DISK_B.cd", "DISK B\r\n"}, {"DISK_D.cd", "DISK D\r\n"}}},
        {"an old marker in another case", 2, {1, 0}, {4, 0}, {{"disk_a.CD", "old"}}, {{"DISK_D.cd", "DISK D\r\n"}}},
        // A board of one drive keeps drive 2's number as it was, and its marker.
        {"one drive served, two recorded",
         1,
         {1, 2, 3},
         {1, 2, 3},
         {},
         {{"DISK_A.cd", "DISK A\r\n"}, {"DISK_B.cd", "DISK B\r\n"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryBoard b(control_lines(c.drives));
        for (const auto& [name, text] : c.before) b.c().file("RA/" + name, text);
        outputs::marker_file_step(b.host(), b.installation, disks(c.recorded), disks(c.now));
        EXPECT_EQ(markers(b), c.after);
    }
}

// Which display files a run makes: both from their templates, the ANSI one only behind a plain
// one, none over a template that is its own display file. Each line of a template gives a line
// ended by CR LF, with the descriptions of the disks now in the drives.
TEST(DisplayFiles, EachIsMadeWholeFromItsTemplateOrLeftAsItWas) {
    const std::string plain = "@D1\r\n@D2\r\nno macro\r\n@D3";
    const std::string ansi = "A: @D1 B: @D2 <\r\n";
    const struct {
        const char* what;
        std::optional<std::string> plain_template, ansi_template;
        std::string text_directory;
        std::optional<std::string> plain_made, ansi_made;  // in C:\RA\TXT
    } cases[] = {
        {"both templates", plain, ansi, "C:\\RA\\TXT\\", "DISK A\r\nDISK B\r\nno macro\r\nSIMTEL MSDOS 1995\r\n",
         "A: DISK A B: DISK B <\r\n"},
        {"no plain template: neither", std::nullopt, ansi, "C:\\RA\\TXT\\", "old", "old"},
        {"an empty plain template counts as none", "", ansi, "C:\\RA\\TXT\\", "old", "old"},
        {"no ANSI template: the old ANSI file stays", plain, std::nullopt, "C:\\RA\\TXT\\",
         "DISK A\r\nDISK B\r\nno macro\r\nSIMTEL MSDOS 1995\r\n", "old"},
        {"the templates are their own display files", plain, ansi, "C:\\HOME\\", "old", "old"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryBoard b(control_lines(3));
        b.installation.text_directory = c.text_directory;
        b.c().file("RA/TXT/cdin.asc", "old").file("RA/TXT/cdin.ans", "old");
        if (c.plain_template) b.c().file("HOME/cdin.asc", *c.plain_template);
        if (c.ansi_template) b.c().file("HOME/cdin.ans", *c.ansi_template);
        outputs::display_files(b.host(), b.installation, disks({1, 2, 3}));
        EXPECT_EQ(b.c().contents("RA/TXT/cdin.asc"), c.plain_made);
        EXPECT_EQ(b.c().contents("RA/TXT/cdin.ans"), c.ansi_made);
        EXPECT_EQ(b.c().contents("HOME/cdin.asc"), c.plain_template);
        EXPECT_EQ(b.c().contents("HOME/cdin.ans"), c.ansi_template);
    }
}

// The closing report's files in their order: markers, display files, disks.id, disks.vsw. When
// the disks.vsw found records other disks than those now in the drives and the disks.id beside
// it does not say it was written for this control file, the mark of an unfinished run comes
// first, so that a run cut off between the two files never leaves those disks trusted.
TEST(ClosingReport, DisksIdComesJustBeforeDisksVswAndTheMarkBeforeBothWhereItMustStand) {
    // One number a drive, each in its 14-column print zone.
    const auto recorded = [](int drive_1, int drive_2) {
        return " " + std::to_string(drive_1) + std::string(13, ' ') + std::to_string(drive_2) + " \r\n";
    };
    const std::string now_text = recorded(1, 2);
    const std::string id_for_this_board = model::disks_id_text(MemoryBoard(control_lines(2)).installation.control);
    const struct {
        const char* what;
        std::optional<std::string> disks_vsw, disks_id;
        std::vector<std::string> replaced;
    } cases[] = {
        {"a first run",
         std::nullopt,
         std::nullopt,
         {"replace RA/TXT/cdin.asc", "replace HOME/disks.id", "replace HOME/disks.vsw"}},
        {"the same disks recorded",
         now_text,
         std::nullopt,
         {"replace RA/DISK_A.cd", "replace RA/DISK_B.cd", "replace RA/TXT/cdin.asc", "replace HOME/disks.id",
          "replace HOME/disks.vsw"}},
        {"other disks, no disks.id",
         recorded(2, 1),
         std::nullopt,
         {"replace RA/DISK_A.cd", "replace RA/DISK_B.cd", "replace RA/TXT/cdin.asc", "replace HOME/disks.vsw",
          "replace HOME/disks.id", "replace HOME/disks.vsw"}},
        {"other disks, a disks.id for another control file",
         recorded(3, 2),
         "volswp disks.id 1\r\nx\r\n",
         {"replace RA/DISK_A.cd", "replace RA/DISK_B.cd", "replace RA/TXT/cdin.asc", "replace HOME/disks.vsw",
          "replace HOME/disks.id", "replace HOME/disks.vsw"}},
        {"other disks, the disks.id of this control file",
         recorded(3, 2),
         id_for_this_board,
         {"replace RA/DISK_A.cd", "replace RA/DISK_B.cd", "replace RA/TXT/cdin.asc", "replace HOME/disks.id",
          "replace HOME/disks.vsw"}},
        {"other disks, already marked unfinished",
         recorded(3, 2) + "unfinished\r\n",
         std::nullopt,
         {"replace RA/DISK_A.cd", "replace RA/DISK_B.cd", "replace RA/TXT/cdin.asc", "replace HOME/disks.id",
          "replace HOME/disks.vsw"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryBoard b(control_lines(2));
        b.c().file("HOME/cdin.asc", "@D1\r\n");
        if (c.disks_vsw) b.c().file("HOME/disks.vsw", *c.disks_vsw);
        if (c.disks_id) b.c().file("HOME/disks.id", *c.disks_id);
        outputs::closing_report(b.host(), b.ui, b.installation, disks({1, 2}));
        EXPECT_EQ(b.c().journal(), c.replaced);
        EXPECT_EQ(b.c().contents("HOME/disks.vsw"), now_text);
        EXPECT_EQ(b.c().contents("HOME/disks.id"), id_for_this_board);
    }
}

}  // namespace
