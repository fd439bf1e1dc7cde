#pragma once
// Boards and screen checks shared by the set-up tests.

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "world.h"

namespace e2e::setup_tests {

inline constexpr std::string_view header_line = "The CD Board - Sysop Jo";  // the default Config
inline constexpr std::string_view set_up_texts[] = {
    "VOLSWP.CTL FILE MISSING",
    "RA enviroment not set in AUTOEXEC.BAT file",
    " missing",
    "Cannot find HDR files. Please define path in .CTL file",
    "HDR files not in path specified - Please reconfigure .CTL file",
    "Too many disk entries in VOLSWP.CTL - 40 at most",
    "Fatal error no.",
};

// A control file whose disk is in drive E:, so that a run goes on past set-up.
inline std::string good_control_file(std::string extra_line = {}) {
    std::vector<std::string> lines = {"; test board", "DRIVEPATH1 E:", "AREA12 SHARE\\INDEX.TXT@Shareware disk one"};
    if (!extra_line.empty()) lines.push_back(std::move(extra_line));
    return dos_lines(lines);
}

// A control file set-up must never read: it ends the run with the fatal error for a line
// without "@".
inline std::string decoy_control_file() { return dos_lines({"DRIVEPATH1 E:", "AREA12 NO SEPARATOR"}); }

inline Board good_board() {
    Board b;
    b.areas = {{12, "Shareware one", "E:\\SHARE\\"}, {30, "Other files", "C:\\FILES\\"}};
    b.control_file = good_control_file();
    return b;
}

// The default board with no disk of its one entry in any drive: the run goes no further than
// the probe, which writes nothing.
inline void lay_out_board_without_disk(World& w, const Board& b = good_board()) { lay_out(w, b); }

// The default board with the disk of its one entry in drive E:.
inline void lay_out_good_board(World& w, const Board& b = good_board()) {
    lay_out(w, b);
    w.write("E:\\SHARE\\INDEX.TXT", "index of the shareware disk\r\n");
}

inline bool shows(const Snapshot& s, std::string_view text) {
    for (int r = 1; r <= 25; ++r)
        if (s.row_text(r).find(text) != std::string::npos) return true;
    return false;
}

// Set-up passed: no set-up message on any screen, and the last screen carries the header line
// at row 5 (the default one's box is 25 wide: corner in column 28, text from column 30).
inline void expect_no_set_up_message(const RunResult& r) {
    ASSERT_FALSE(r.hung);
    ASSERT_FALSE(r.snapshots.empty()) << r.err;
    for (const auto& s : r.snapshots)
        for (std::string_view text : set_up_texts) ASSERT_FALSE(shows(s, text)) << s.picture();
    expect_exit_status_of_its_ending(r);
}

inline void expect_set_up_passed(const RunResult& r, std::string_view header = header_line, int text_column = 30) {
    expect_no_set_up_message(r);
    if (::testing::Test::HasFatalFailure()) return;
    EXPECT_EQ(r.last().text(5, text_column, static_cast<int>(header.size())), header) << r.last().picture();
}

// A framed one-row box with its top-left corner at (top, left) and inner width `width`, and the
// text at the box's text column.
inline void expect_box(const Snapshot& s, int top, int left, int width, std::string_view text) {
    EXPECT_EQ(s.text(top, left, 1), "┌") << s.picture();
    EXPECT_EQ(s.text(top, left + width + 1, 1), "┐") << s.picture();
    EXPECT_EQ(s.text(top + 2, left, 1), "└") << s.picture();
    EXPECT_EQ(s.text(top + 2, left + width + 1, 1), "┘") << s.picture();
    EXPECT_EQ(s.text(top + 1, left + 2, static_cast<int>(text.size())), text) << s.picture();
}

// The message box: text at row 5 in a box at row 4 whose left corner is at `left`, a beep, a
// key wait, the end.
inline void expect_message_box(const RunResult& r, int left, std::string_view text) {
    ASSERT_FALSE(r.hung);
    ASSERT_EQ(r.of("beep").size(), 1u) << r.events();
    ASSERT_EQ(r.of("key").size(), 1u) << r.events();
    EXPECT_LT(r.events().find("beep"), r.events().find("key")) << r.events();
    expect_box(r.of("beep").front(), 4, left, static_cast<int>(text.size()) + 2, text);
    expect_box(r.last(), 4, left, static_cast<int>(text.size()) + 2, text);
    EXPECT_EQ(r.last().text(21, 36, 9), "Hit a key") << r.last().picture();
    EXPECT_EQ(r.exit_code, 1);  // a message of set-up: nothing of the board is changed yet
}

}  // namespace e2e::setup_tests
