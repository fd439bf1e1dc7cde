// The live screen on terminals of every kind: any window size (and a change of it mid-run)
// shows a whole picture that never wraps, a terminal that cannot place the cursor or a locale
// without UTF-8 gets a picture it can show, the command interpreter's messages stay out of
// the picture, and keys typed while the program was busy do not reach the shell.
#include <gtest/gtest.h>

#include <algorithm>

#include "outputs_fixture.h"
#include "terminal_run.h"

namespace e2e {
namespace {

// Row r of a snapshot as a terminal `columns` wide shows it.
std::string visible_row(const Snapshot& s, int r, int columns) {
    std::string line;
    for (int c = 1; c <= std::min(columns, 80); ++c) line += s.glyphs[r - 1][c - 1];
    line.erase(line.find_last_not_of(' ') + 1);
    return line;
}

TEST(TerminalScreen, EveryWindowSizeShowsTheWholePictureOrThePartThatFitsAndNeverWraps) {
    const struct {
        int rows, columns;          // at the start
        int new_rows, new_columns;  // after a resize at the key wait (0: none)
        int picture_rows;           // rows of the picture shown at the end
        int notice_row;             // 0: no notice
    } cases[] = {
        {25, 80, 0, 0, 25, 0},    {20, 60, 0, 0, 19, 20},   {30, 60, 0, 0, 25, 26},
        {25, 80, 20, 60, 19, 20}, {20, 60, 30, 100, 25, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.columns) + " x " + std::to_string(c.rows) + " then " +
                     std::to_string(c.new_columns) + " x " + std::to_string(c.new_rows));
        World w;
        TerminalRun run(w, {"/V"}, {.rows = c.rows, .columns = c.columns});
        ASSERT_TRUE(run.wait_for_key_wait());
        std::size_t resized_at = 0;
        int rows = c.rows, columns = c.columns;
        if (c.new_rows > 0) {
            ASSERT_TRUE(run.pump_until([&] { return run.output.find("Version 1.6a") != std::string::npos; }));
            resized_at = run.output.size();
            run.resize(c.new_rows, c.new_columns);
            rows = c.new_rows, columns = c.new_columns;
            ASSERT_TRUE(run.pump_until([&] { return run.output.find("\x1b[2J", resized_at) != std::string::npos; }));
        }
        run.type("k");
        int status = 0;
        ASSERT_TRUE(run.wait_for_end(status));

        // A resized terminal is taken to have lost what it showed: only what came after
        // the resize may make the picture.
        TerminalScreen terminal(rows, columns);
        terminal.feed(std::string_view(run.output).substr(resized_at));
        EXPECT_EQ(terminal.wraps, 0);
        const std::vector<Snapshot> log = read_screen_log(w.screen_log());
        ASSERT_FALSE(log.empty());
        for (int r = 1; r <= c.picture_rows; ++r)
            EXPECT_EQ(terminal.row(r), visible_row(log.back(), r, columns)) << "row " << r;
        if (c.notice_row > 0) {
            EXPECT_NE(terminal.row(c.notice_row).find("needs an 80 x 25 terminal"), std::string::npos)
                << terminal.row(c.notice_row);
        }
    }
}

TEST(TerminalScreen, ATerminalThatCannotPlaceTheCursorGetsPlainPictures) {
    for (const char* term : {"dumb", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(term ? term : "TERM unset");
        World w;
        TerminalRun run(w, {"/V"}, {.term = term});
        ASSERT_TRUE(run.wait_for_key_wait());
        run.type("k");
        int status = 0;
        ASSERT_TRUE(run.wait_for_end(status));
        EXPECT_EQ(run.output.find('\x1b'), std::string::npos);
        EXPECT_NE(run.output.find("Version 1.6a - Feb 16 1995"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("\u250C\u2500\u2500"), std::string::npos);  // the locale is UTF-8
    }
}

TEST(TerminalScreen, ALocaleWithoutUtf8GetsTheNearestAsciiForms) {
    for (const char* lang : {"C", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(lang ? lang : "LANG unset");
        World w;
        TerminalRun run(w, {"/V"}, {.lang = lang});
        ASSERT_TRUE(run.wait_for_key_wait());
        run.type("k");
        int status = 0;
        ASSERT_TRUE(run.wait_for_end(status));
        EXPECT_TRUE(std::none_of(run.output.begin(), run.output.end(), [](char ch) { return ch & 0x80; }));
        EXPECT_NE(run.output.find("+--"), std::string::npos);
        EXPECT_NE(run.output.find("\x1b[97;47m"), std::string::npos);  // still in colour
        // The screen log keeps its glyphs whatever the locale.
        EXPECT_EQ(read_screen_log(w.screen_log()).back().glyphs[0][31], "\u250C");
    }
}

TEST(TerminalScreen, TheCommandInterpretersMessagesComeAfterThePicture) {
    World w;  // no control file anywhere: the search of the drive finds none and says so
    TerminalRun run(w, {});
    ASSERT_TRUE(run.wait_for_key_wait());
    run.type("k");
    int status = 0;
    ASSERT_TRUE(run.wait_for_end(status));
    const std::size_t message = run.output.find("File not found - C:\\VOLSWP.CTL");
    ASSERT_NE(message, std::string::npos) << run.output;
    const std::size_t restored = run.output.rfind("\x1b[0m");
    ASSERT_NE(restored, std::string::npos);
    EXPECT_GT(message, restored);
    TerminalScreen terminal(25, 80);
    terminal.feed(std::string_view(run.output).substr(0, restored));
    for (int r = 1; r <= 25; ++r) EXPECT_EQ(terminal.row(r).find("File not found"), std::string::npos) << r;
}

TEST(TerminalScreen, KeysTypedDuringAPauseDoNotReachTheShell) {
    World w;
    outputs::lay_out_small_board(w);
    w.write("C:\\VOLSWP\\disks.vsw", disk_state(3, 2));  // drive 2 not changed: its pause
    TerminalRun run(w, {"/FAST"}, {.drives = "CEF"});
    ASSERT_TRUE(run.wait_for_log("--- pause "));
    run.type("dir\r");
    int status = 0;
    ASSERT_TRUE(run.wait_for_end(status));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(run.unread_input(), 0);
}

}  // namespace
}  // namespace e2e
