// Boxes (geometry, both frame styles cell by cell, inner rows, the cleared interior, boxes too
// wide for the screen), the title header, the key wait and the message box on a display
// without a console.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/ui.h"
#include "screen/boxes.h"
#include "screen_cells.h"

namespace {

using screen::Display;

constexpr std::uint8_t grey_on_grey_black = 0x70;  // black on light grey
constexpr std::uint8_t white_on_grey = 0x7f;       // bright white on light grey

std::string cells_text(const Display& d, int row, int column, int n) {
    std::string s;
    for (int c = column; c < column + n; ++c) s += static_cast<char>(screen_test::cell_at(d, row, c).character);
    return s;
}

std::string row_text(const Display& d, int row) {
    std::string s = cells_text(d, row, 1, 80);
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

Display grey_screen() {
    Display d;
    screen::set_colours(d, screen::black, screen::light_grey);
    screen::clear_screen(d);
    return d;
}

// Fills the whole screen with 'X' in yellow on blue, so that every cell a box leaves alone
// and every cell it clears shows.
Display busy_screen() {
    Display d;
    screen::set_colours(d, 14, 1);
    for (int r = 1; r <= 24; ++r) {
        screen::locate(d, r, 1);
        screen::print(d, std::string(80, 'X'));
    }
    return d;
}

TEST(BoxGeometry, CentredByTheEvenNeighbour) {
    const struct {
        int width;
        int left;
    } cases[] = {{11, 34}, {13, 34}, {15, 32}, {16, 32}, {45, 18}, {60, 10}, {24, 28},
                 {36, 22}, {58, 11}, {78, 1},  {79, 1},  {80, 1},  {200, 1}, {0, 40}};
    for (const auto& c : cases) {
        EXPECT_EQ(screen::box_left_column(c.width), c.left) << "width " << c.width;
        Display d = grey_screen();
        const screen::BoxResult box = screen::draw_box(d, {7, c.width});
        EXPECT_EQ(box.text_column, c.left + 2) << "width " << c.width;
        EXPECT_EQ(screen_test::cell_at(d, 9, c.left).character, 192) << "width " << c.width;  // the bottom row
        EXPECT_EQ(screen_test::cell_at(d, 7, c.left).character, 218) << "width " << c.width;
    }
}

// The frame cell by cell: which cells take the first colour (F) and which the second (S).
TEST(BoxFrame, BothStylesCellByCell) {
    const struct {
        screen::FrameStyle style;
        std::uint8_t first;
        std::uint8_t second;
    } styles[] = {{screen::FrameStyle::normal, white_on_grey, grey_on_grey_black},
                  {screen::FrameStyle::inverted, grey_on_grey_black, white_on_grey}};
    const std::vector<std::string> characters = {"\xDA\xC4\xC4\xC4\xC4\xBF", "\xB3    \xB3", "\xB3    \xB3",
                                                 "\xC0\xC4\xC4\xC4\xC4\xD9"};
    const std::vector<std::string> colours = {"FFFFFS", "FFFFFS", "FFFFFS", "FSSSSS"};
    for (const auto& s : styles) {
        Display d = busy_screen();
        const screen::BoxResult box = screen::draw_box(d, {10, 4, 2, s.style});
        EXPECT_EQ(box.text_column, 40);
        EXPECT_EQ(screen_test::cell_at(d, 13, 38).character, 192);  // the bottom row
        for (int r = 0; r < 4; ++r) {
            EXPECT_EQ(cells_text(d, 10 + r, 38, 6), characters[r]) << "row " << 10 + r;
            for (int c = 0; c < 6; ++c)
                EXPECT_EQ(screen_test::cell_at(d, 10 + r, 38 + c).attribute, colours[r][c] == 'F' ? s.first : s.second)
                    << "row " << 10 + r << " column " << 38 + c;
            // The cells beside the box stay as they were.
            EXPECT_EQ(cells_text(d, 10 + r, 37, 1), "X");
            EXPECT_EQ(cells_text(d, 10 + r, 44, 1), "X");
            EXPECT_EQ(screen_test::cell_at(d, 10 + r, 44).attribute, 0x1e);
        }
        EXPECT_EQ(cells_text(d, 9, 38, 6), "XXXXXX");
        EXPECT_EQ(cells_text(d, 14, 38, 6), "XXXXXX");
        // The cursor after the bottom frame's end of line, the colours back to black on grey.
        EXPECT_EQ(d.row, 14);
        EXPECT_EQ(d.column, 1);
        EXPECT_EQ(d.foreground, screen::black);
        EXPECT_EQ(d.background, screen::light_grey);
    }
}

TEST(BoxFrame, ZeroInnerRowsDrawOne) {
    Display d = busy_screen();
    screen::draw_box(d, {4, 45, 0});
    EXPECT_EQ(cells_text(d, 5, 18, 47), "\xB3" + std::string(45, ' ') + "\xB3");
    EXPECT_EQ(cells_text(d, 6, 18, 1), "\xC0");
    EXPECT_EQ(cells_text(d, 7, 18, 1), "X");
}

TEST(BoxFrame, TheInteriorIsCleared) {
    Display d = busy_screen();
    screen::draw_box(d, {13, 60, 3});
    for (int r = 14; r <= 16; ++r) {
        EXPECT_EQ(cells_text(d, r, 11, 60), std::string(60, ' ')) << r;
        for (int c = 11; c <= 70; ++c)
            EXPECT_EQ(screen_test::cell_at(d, r, c).attribute, white_on_grey) << r << "," << c;
    }
}

// A box wider than the screen can show is drawn 78 wide from column 1: it stays whole.
TEST(BoxFrame, TooWideABoxFillsTheRowFromColumn1) {
    Display d = busy_screen();
    const screen::BoxResult box = screen::draw_box(d, {4, 95});
    EXPECT_EQ(box.text_column, 3);
    EXPECT_EQ(cells_text(d, 4, 1, 80), "\xDA" + std::string(78, '\xC4') + "\xBF");
    EXPECT_EQ(cells_text(d, 5, 1, 80), "\xB3" + std::string(78, ' ') + "\xB3");
    EXPECT_EQ(cells_text(d, 6, 1, 80), "\xC0" + std::string(78, '\xC4') + "\xD9");
    EXPECT_EQ(cells_text(d, 7, 1, 80), std::string(80, 'X'));  // the end of line wrapped nothing
    EXPECT_EQ(d.row, 7);
    EXPECT_EQ(d.column, 1);

    EXPECT_EQ(screen::fit_box_text(std::string(100, 'm')), std::string(76, 'm'));
    EXPECT_EQ(screen::fit_box_text("short"), "short");
}

TEST(TitleHeader, TitleOnly) {
    model::Ui ui{busy_screen(), {"", "Sysop Jo"}};  // a right part alone is never shown
    model::title_header(ui);
    const Display& d = ui.display;
    EXPECT_EQ(row_text(d, 1), std::string(31, ' ') + "\xDA" + std::string(16, '\xC4') + "\xBF");
    EXPECT_EQ(row_text(d, 2), std::string(31, ' ') + "\xB3 Volswp Utility \xB3");
    EXPECT_EQ(row_text(d, 3), std::string(31, ' ') + "\xC0" + std::string(16, '\xC4') + "\xD9");
    for (int r = 4; r <= 25; ++r) EXPECT_EQ(row_text(d, r), "") << r;
    EXPECT_EQ(screen_test::cell_at(d, 2, 34).attribute, grey_on_grey_black);
    EXPECT_EQ(screen_test::cell_at(d, 25, 80).attribute, grey_on_grey_black);
    EXPECT_EQ(d.row, 3);
    EXPECT_EQ(d.column, 1);
}

TEST(TitleHeader, WithTheHeaderLine) {
    const struct {
        const char* left;
        const char* right;
        int box_left;
        const char* line;
    } cases[] = {
        {"The CD Board", "Sysop Jo", 28, "The CD Board - Sysop Jo"},  // width 25
        {"ABC", "", 36, "ABC - "},                                    // width 8
    };
    for (const auto& c : cases) {
        model::Ui ui{grey_screen(), {c.left, c.right}};
        model::title_header(ui);
        const Display& d = ui.display;
        const int width = static_cast<int>(std::string(c.line).size()) + 2;
        EXPECT_EQ(cells_text(d, 4, c.box_left, width + 2), "\xDA" + std::string(width, '\xC4') + "\xBF");
        EXPECT_EQ(cells_text(d, 5, c.box_left + 2, width - 2), c.line);
        EXPECT_EQ(screen_test::cell_at(d, 5, c.box_left + 2).attribute, grey_on_grey_black);
        EXPECT_EQ(cells_text(d, 6, c.box_left, 1), "\xC0");
        EXPECT_EQ(d.row, 6);
        EXPECT_EQ(d.column, 1);
    }
}

TEST(TitleHeader, TooLongAHeaderLineIsCutToTheScreen) {
    model::Ui ui{grey_screen(), {std::string(70, 'L'), std::string(20, 'R')}};
    model::title_header(ui);
    const Display& d = ui.display;
    EXPECT_EQ(cells_text(d, 4, 1, 1), "\xDA");
    EXPECT_EQ(cells_text(d, 5, 1, 80), "\xB3 " + std::string(70, 'L') + " - " + std::string(3, 'R') + " \xB3");
    EXPECT_EQ(row_text(d, 7), "");
}

std::string temp_log() {
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/volswp-boxes-log-" + std::to_string(getpid());
}

std::vector<std::string> event_lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> events;
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("--- ", 0) == 0) events.push_back(line);
    return events;
}

// Without a keyboard no key can come, as at the end of input.
TEST(KeyWait, DrawsTheBoxRecordsTheWaitAndEndsWithoutAKeyboard) {
    const std::string log = temp_log();
    std::remove(log.c_str());
    Display d = busy_screen();
    d.log = os::HostLog::open(log);
    EXPECT_FALSE(screen::key_wait(d));
    EXPECT_EQ(cells_text(d, 20, 34, 13), "\xDA" + std::string(11, '\xC4') + "\xBF");
    EXPECT_EQ(cells_text(d, 21, 34, 13), "\xB3 Hit a key \xB3");
    EXPECT_EQ(cells_text(d, 22, 34, 13), "\xC0" + std::string(11, '\xC4') + "\xD9");
    EXPECT_EQ(screen_test::cell_at(d, 21, 36).attribute, grey_on_grey_black);
    EXPECT_EQ(screen_test::cell_at(d, 21, 45).attribute, white_on_grey);  // the cleared interior
    EXPECT_EQ(event_lines(log), std::vector<std::string>{"--- key 22,1 ---"});
    std::remove(log.c_str());
}

TEST(MessageBox, TitleHeaderTextBeepKeyWaitEnd) {
    const std::string log = temp_log();
    std::remove(log.c_str());
    model::Ui ui{busy_screen(), {"Some Very Long Board Name Here", "Sysop"}};  // header box: columns 20 to 61
    ui.display.log = os::HostLog::open(log);
    EXPECT_THROW(model::message_box(ui, "Gone"), model::EndOfProgram);
    const Display& d = ui.display;

    EXPECT_EQ(cells_text(d, 2, 34, 14), "Volswp Utility");
    // The message box (width 6, columns 37 to 44) lies over the header line's box, whose
    // cells outside it stay.
    EXPECT_EQ(cells_text(d, 4, 20, 42),
              "\xDA" + std::string(16, '\xC4') + "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xBF" + std::string(16, '\xC4') + "\xBF");
    EXPECT_EQ(cells_text(d, 5, 20, 17), "\xB3 Some Very Long ");
    EXPECT_EQ(cells_text(d, 5, 37, 8), "\xB3 Gone \xB3");
    EXPECT_EQ(cells_text(d, 5, 45, 17), "me Here - Sysop \xB3");
    EXPECT_EQ(cells_text(d, 21, 36, 9), "Hit a key");
    EXPECT_EQ(event_lines(log), (std::vector<std::string>{"--- beep 6,1 ---", "--- key 22,1 ---"}));
    std::remove(log.c_str());
}

}  // namespace
