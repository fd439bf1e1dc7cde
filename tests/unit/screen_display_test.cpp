// The 80 x 25 cell model, the code page 437 glyphs, the screen log snapshot and the plain
// picture.
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "screen/display.h"
#include "screen_cells.h"

namespace {

using screen::Display;

// The characters of n cells from (row, column) as code page 437 bytes.
std::string cells_text(const Display& d, int row, int column, int n) {
    // A run that passes column 80 carries on into the next row, because cell_at turns row and
    // column into one flat index. Past the last cell, at() throws. The result holds raw cell
    // bytes, not UTF-8, and keeps zero bytes, so compare it with a string of explicit length when
    // a NUL is expected.
    std::string s;
    for (int c = column; c < column + n; ++c) s += static_cast<char>(screen_test::cell_at(d, row, c).character);
    return s;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

// Code points in a UTF-8 line.
std::size_t code_points(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char b : s)
        if ((b & 0xC0) != 0x80) ++n;
    return n;
}

std::string temp_path(const std::string& name) {
    // An empty TMPDIR is treated like an unset one. The process id in the name keeps test
    // processes running side by side off each other's file.
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/" + name + "-" + std::to_string(getpid());
}

std::string read_file(const std::string& path) {
    // A file that cannot be opened reads as an empty string, so a missing log shows up as a failed
    // comparison.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(Glyphs, CodePage437ToUtf8) {
    const struct {
        int code;
        const char* utf8;
    } cases[] = {
        {0, " "},        {32, " "},       {65, "A"},       {126, "~"},      {1, "\u263A"},   {10, "\u25D9"},
        {13, "\u266A"},  {26, "\u2192"},  {127, "\u2302"}, {128, "\u00C7"}, {176, "\u2591"}, {179, "\u2502"},
        {191, "\u2510"}, {192, "\u2514"}, {196, "\u2500"}, {217, "\u2518"}, {218, "\u250C"}, {219, "\u2588"},
        {225, "\u00DF"}, {254, "\u25A0"}, {255, "\u00A0"},
    };
    for (const auto& c : cases) EXPECT_EQ(screen::glyph(static_cast<std::uint8_t>(c.code)), c.utf8) << c.code;
}

TEST(Glyphs, EveryByteIsOneCharacterAndNoLineBreak) {
    // The counter is an int because an 8-bit one would wrap from 255 to 0 and the loop would never
    // end.
    for (int b = 0; b < 256; ++b) {
        const std::string g = screen::glyph(static_cast<std::uint8_t>(b));
        EXPECT_EQ(code_points(g), 1u) << b;
        // Pictures are split at line ends by lines_of, so a glyph containing one would break a row
        // in two.
        EXPECT_EQ(g.find('\n'), std::string::npos) << b;
        EXPECT_EQ(g.find('\r'), std::string::npos) << b;
    }
}

TEST(CellModel, PrintUsesTheColoursAndMovesTheCursor) {
    Display d;
    screen::set_colours(d, 4, 1);
    screen::locate(d, 3, 10);
    screen::print(d, "AB");
    // The background is in the high four bits and the foreground in the low four: 1 * 16 + 4 =
    // 0x14.
    EXPECT_EQ(screen_test::cell_at(d, 3, 10).attribute, 0x14);
    EXPECT_EQ(cells_text(d, 3, 10, 2), "AB");
    EXPECT_EQ(d.row, 3);
    EXPECT_EQ(d.column, 12);
    screen::print_line(d, "C");
    EXPECT_EQ(d.row, 4);
    EXPECT_EQ(d.column, 1);
}

TEST(CellModel, ClearScreenFillsWithTheCurrentColours) {
    Display d;
    screen::locate(d, 9, 9);
    screen::print(d, "junk");
    screen::set_colours(d, screen::black, screen::light_grey);
    screen::clear_screen(d);
    for (int r = 1; r <= screen::rows; ++r)
        for (int c = 1; c <= screen::columns; ++c) {
            ASSERT_EQ(screen_test::cell_at(d, r, c).character, ' ');
            ASSERT_EQ(screen_test::cell_at(d, r, c).attribute, 0x70);
        }
    EXPECT_EQ(d.row, 1);
    EXPECT_EQ(d.column, 1);
}

TEST(CellModel, ControlBytesAreGlyphsAndDoNotMoveTheCursor) {
    Display d;
    screen::locate(d, 3, 1);
    // The length is given because the literal holds a zero byte; without it the string would stop
    // after four characters. Six glyphs from column 1 leave the cursor at column 7.
    screen::print(d, std::string("\r\n\t\b\0\x1b", 6));
    EXPECT_EQ(d.row, 3);
    EXPECT_EQ(d.column, 7);
    EXPECT_EQ(cells_text(d, 3, 1, 6), std::string("\r\n\t\b\0\x1b", 6));
}

TEST(CellModel, WritingPastColumn80Wraps) {
    Display d;
    screen::locate(d, 1, 78);
    screen::print(d, "ABCDE");
    EXPECT_EQ(cells_text(d, 1, 78, 3), "ABC");
    EXPECT_EQ(cells_text(d, 2, 1, 2), "DE");
    EXPECT_EQ(d.row, 2);
    EXPECT_EQ(d.column, 3);
}

TEST(CellModel, AFullRowThenAnEndOfLineMovesOnOneRow) {
    Display d;
    screen::locate(d, 5, 1);
    screen::print(d, std::string(80, 'x'));
    // After the 80th glyph the cursor stays on column 80 of the same row. If the wrap happened at
    // once, the end of line that follows would move down a second time and leave row 6 empty.
    EXPECT_EQ(d.row, 5);
    EXPECT_EQ(d.column, 80);
    screen::print_line(d, "");
    EXPECT_EQ(d.row, 6);
    EXPECT_EQ(d.column, 1);
    EXPECT_EQ(cells_text(d, 6, 1, 1), " ");
}

TEST(CellModel, AnEndOfLineOnRow25Scrolls) {
    Display d;
    for (int r = 1; r <= screen::rows; ++r) {
        screen::locate(d, r, 1);
        // Rows 1 to 25 get the letters A to Y, so the first column tells which row ended up where.
        screen::print(d, std::string(1, static_cast<char>('A' + r - 1)));
    }
    // The colours change after the rows are filled, so that the attribute of the row scrolled in
    // can be told from the old ones: 1 * 16 + 15 = 0x1f.
    screen::set_colours(d, screen::bright_white, 1);
    screen::locate(d, 25, 2);
    screen::print_line(d, "z");
    EXPECT_EQ(cells_text(d, 1, 1, 1), "B");    // row 1 went off the top
    EXPECT_EQ(cells_text(d, 24, 1, 2), "Yz");  // row 25 moved up
    EXPECT_EQ(cells_text(d, 25, 1, 80), std::string(80, ' '));
    EXPECT_EQ(screen_test::cell_at(d, 25, 1).attribute, 0x1f);  // the new row in the current colours
    EXPECT_EQ(d.row, 25);
    EXPECT_EQ(d.column, 1);
}

TEST(CellModel, WritingAtTheLastCellScrollsOnlyWithTheNextGlyph) {
    Display d;
    screen::locate(d, 1, 1);
    screen::print(d, "top");
    screen::locate(d, 25, 80);
    screen::print(d, "A");
    EXPECT_EQ(cells_text(d, 1, 1, 3), "top");
    EXPECT_EQ(d.row, 25);
    EXPECT_EQ(d.column, 80);
    // The wrap left pending by "A" is carried out now: the screen scrolls, "A" moves up to row 24
    // and "B" lands in column 1 of row 25.
    screen::print(d, "B");
    EXPECT_EQ(cells_text(d, 24, 80, 1), "A");
    EXPECT_EQ(cells_text(d, 25, 1, 1), "B");
    EXPECT_EQ(cells_text(d, 1, 1, 3), "   ");
}

TEST(Snapshot, HeaderRowsOfGlyphsAndRowsOfHexAttributes) {
    Display d;
    screen::set_colours(d, 1, 2);
    screen::locate(d, 2, 34);
    screen::print(d, std::string("Volswp\0\xC4", 8));
    screen::set_colours(d, screen::bright_white, screen::light_grey);
    screen::locate(d, 25, 80);
    screen::print(d, "\xDA");
    screen::locate(d, 22, 1);

    const std::vector<std::string> lines = lines_of(screen::snapshot(d, screen::Event::key));
    // One header, 25 rows of glyphs and 25 rows of attributes.
    ASSERT_EQ(lines.size(), 51u);
    EXPECT_EQ(lines[0], "--- key 22,1 ---");
    for (int r = 1; r <= 25; ++r) EXPECT_EQ(code_points(lines[r]), 80u) << r;
    // The eight bytes fill columns 34 to 41, giving 33 + 8 + 39 = 80 characters. The zero byte is
    // shown as a space.
    EXPECT_EQ(lines[2], std::string(33, ' ') + "Volswp \u2500" + std::string(39, ' '));
    EXPECT_EQ(lines[25], std::string(79, ' ') + "\u250C");
    for (int r = 26; r <= 50; ++r) {
        ASSERT_EQ(lines[r].size(), 160u) << r;
        EXPECT_EQ(lines[r].find_first_not_of("0123456789abcdef"), std::string::npos) << r;
    }
    std::string grey_row;
    for (int c = 0; c < 80; ++c) grey_row += "70";
    EXPECT_EQ(lines[26], grey_row);
    EXPECT_EQ(lines[27].substr(64, 20),
              "7021212121212121"
              "2170");
    EXPECT_EQ(lines[50].substr(156), "707f");
}

TEST(Snapshot, EventNames) {
    Display d;
    const struct {
        screen::Event event;
        const char* header;
    } cases[] = {{screen::Event::key, "--- key 1,1 ---"},
                 {screen::Event::pause, "--- pause 1,1 ---"},
                 {screen::Event::pass, "--- pass 1,1 ---"},
                 {screen::Event::beep, "--- beep 1,1 ---"},
                 {screen::Event::exit, "--- exit 1,1 ---"}};
    for (const auto& c : cases) EXPECT_EQ(lines_of(screen::snapshot(d, c.event))[0], c.header);
}

TEST(Snapshot, RecordAppendsToTheLogAtOnce) {
    const std::string path = temp_path("volswp-screen-log");
    // The log is appended to, so a file left by an earlier run with the same process id would
    // spoil the comparisons.
    std::remove(path.c_str());
    {
        Display d;
        d.log = os::HostLog::open(path);
        ASSERT_TRUE(d.log);
        screen::locate(d, 7, 7);
        screen::record(d, screen::Event::pass);
        const std::string first = screen::snapshot(d, screen::Event::pass);
        EXPECT_EQ(read_file(path), first);  // readable while the program still runs
        screen::print(d, "x");
        screen::beep(d);
        EXPECT_EQ(read_file(path), first + screen::snapshot(d, screen::Event::beep));
    }
    {
        // A second run appends to what the first left.
        Display d;
        d.log = os::HostLog::open(path);
        screen::finish(d);
        EXPECT_EQ(lines_of(read_file(path)).size(), 3u * 51u);
        // Two earlier snapshots of 51 lines fill indexes 0 to 101, so the third header is at 102.
        EXPECT_EQ(lines_of(read_file(path))[102], "--- exit 1,1 ---");
    }
    std::remove(path.c_str());
}

TEST(PlainPicture, RowsWithTrailingBlanksCut) {
    Display d;
    screen::set_colours(d, screen::black, screen::light_grey);
    screen::clear_screen(d);
    screen::locate(d, 2, 3);
    // The zero byte between the letters comes out as a space and is kept, while the two printed
    // blanks at the end are cut like untouched cells.
    screen::print(d, std::string("a\0b  ", 5));
    screen::locate(d, 25, 79);
    screen::print(d, "\xB0");
    const std::vector<std::string> lines = lines_of(screen::plain_picture(d));
    ASSERT_EQ(lines.size(), 25u);
    // A blank row becomes an empty line instead of being dropped, which keeps the count at 25.
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], "  a b");
    EXPECT_EQ(lines[24], std::string(78, ' ') + "\u2591");
}

}  // namespace
