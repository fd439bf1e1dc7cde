// The last screen of a run: the totals box after a full update, the credits box, the cursor
// where the command prompt goes on.

#include <gtest/gtest.h>

#include "outputs_fixture.h"

namespace e2e {
namespace {

using namespace outputs;

constexpr std::uint8_t light_frame = 0x7F;  // bright white on grey
constexpr std::uint8_t dark_frame = 0x70;   // black on grey

void expect_box(const Snapshot& s, int top, int left, int width, int inner_rows) {
    const int bottom = top + inner_rows + 1, right = left + width + 1;
    std::string rule;
    for (int i = 0; i < width; ++i) rule += "─";
    EXPECT_EQ(s.text(top, left, width + 2), "┌" + rule + "┐") << s.picture();
    EXPECT_EQ(s.text(bottom, left, width + 2), "└" + rule + "┘") << s.picture();
    for (int row = top + 1; row < bottom; ++row) {
        EXPECT_EQ(s.text(row, left, 1), "│") << "row " << row;
        EXPECT_EQ(s.text(row, right, 1), "│") << "row " << row;
    }
    EXPECT_EQ(s.attribute(top, left), light_frame);
    EXPECT_EQ(s.attribute(top, right), dark_frame);
    EXPECT_EQ(s.attribute(bottom, left), light_frame);
    EXPECT_EQ(s.attribute(bottom, right), dark_frame);
}

// Between the frames of a box: the text from its text column, blanks up to the right frame.
std::string inner(const std::string& text, int width) {
    std::string s = " " + text;
    s.resize(static_cast<std::size_t>(width), ' ');
    return s;
}

void expect_credits(const Snapshot& s) {
    expect_box(s, 13, 10, 60, 3);
    EXPECT_EQ(s.text(14, 11, 60), inner("Volswp Utility 1.6a - Feb 16 1995, rebuilt for Linux", 60));
    EXPECT_EQ(s.text(15, 11, 60), inner("CD-ROM file areas now point at the drives of their disks", 60));
    EXPECT_EQ(s.text(16, 11, 60), inner("The sysop's guide: man volswp, or README.md", 60));
    EXPECT_EQ(s.row, 21);
    EXPECT_EQ(s.column, 1);
    for (int row = 18; row <= 25; ++row) EXPECT_EQ(s.row_text(row), "") << "row " << row;
}

TEST(OutputsScreen, TotalsAndCreditsAfterAFullUpdate) {
    World w;
    lay_out_small_board(w);
    const RunResult r = run_to_end(w);
    const Snapshot& s = r.last();
    EXPECT_EQ(r.events().substr(r.events().rfind(", ") + 2), "exit 21,1") << r.events();
    expect_box(s, 8, 18, 45, 2);
    EXPECT_EQ(s.text(9, 19, 45), inner("Total number of areas on CD-Roms :  3 ", 45));
    EXPECT_EQ(s.text(10, 19, 45), inner("Total number of files on CD-Roms :  13 ", 45));
    EXPECT_EQ(s.row_text(12), "");
    expect_credits(s);
}

TEST(OutputsScreen, FastModeShowsNoTotalsBox) {
    World w;
    lay_out_small_board(w);
    const RunResult r = run_to_end(w, fast_run());  // no disks.vsw: full updates all the same
    const Snapshot& s = r.last();
    for (int row = 7; row <= 12; ++row) EXPECT_EQ(s.row_text(row), "") << s.picture();
    expect_credits(s);
}

// After drive 2's not-changed pause the credits box is drawn over the screen as it stands.
TEST(OutputsScreen, CreditsOverTheNotChangedPauseOfDriveTwo) {
    World w;
    lay_out_small_board(w);
    w.write("C:\\VOLSWP\\disks.vsw", disk_state(3, 2));  // drive 1 changed, drive 2 not
    const RunResult r = run_to_end(w, fast_run());
    ASSERT_EQ(r.of("pause").size(), 1u) << r.events();
    const Snapshot pause = r.of("pause").front();
    const Snapshot& s = r.last();
    for (int row = 1; row <= 12; ++row) EXPECT_EQ(s.row_text(row), pause.row_text(row)) << "row " << row;
    EXPECT_NE(s.row_text(8).find("CD-Rom in drive F: is UTILS 2"), std::string::npos) << s.picture();
    EXPECT_NE(s.row_text(11).find("Disk in drive has not been changed"), std::string::npos) << s.picture();
    expect_credits(s);
}

}  // namespace
}  // namespace e2e
