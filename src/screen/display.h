#pragma once
// The 80 x 25 text screen: a cell model (code page 437 character and attribute per cell, a
// cursor, the current colours) that is drawn on the console and snapshotted into the screen
// log. The boxes, the title header and the key wait are built on it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/os/console.h"
#include "platform/os/host_log.h"

namespace screen {

inline constexpr int columns = 80;
inline constexpr int rows = 25;
inline constexpr std::size_t cell_count = static_cast<std::size_t>(columns) * rows;

// The index of the cell at row and column (both from 1) in the cells, row by row.
inline std::size_t cell_index(int row, int column) {
    return static_cast<std::size_t>(row - 1) * columns + static_cast<std::size_t>(column - 1);
}

inline constexpr std::uint8_t black = 0;
inline constexpr std::uint8_t light_grey = 7;
inline constexpr std::uint8_t bright_white = 15;

struct Cell {
    std::uint8_t character = ' ';              // code page 437
    std::uint8_t attribute = light_grey * 16;  // background * 16 + foreground
};

class LiveTerminal;  // the picture on a terminal, drawn while the program runs

struct Display {
    std::array<Cell, cell_count> cells{};
    int row = 1;     // cursor, from 1
    int column = 1;  // cursor, from 1
    // A glyph was written in column 80: the next glyph goes to column 1 of the next row (and
    // scrolls on row 25), while an end of line only moves on one row, as on DOS.
    bool wrap_pending = false;
    std::uint8_t foreground = black;
    std::uint8_t background = light_grey;

    std::optional<os::Console> console;  // absent in unit tests
    std::optional<os::HostLog> log;      // VOLSWP_SCREEN_LOG
    // Started with the first drawing when the console is a terminal; declared after the
    // console, so that it stops before the console goes.
    std::shared_ptr<LiveTerminal> live;
};

// --- the cell model ---
void set_colours(Display&, std::uint8_t foreground, std::uint8_t background);
void clear_screen(Display&);  // whole screen in the background, cursor 1,1
void locate(Display&, int row, int column);
// Writes code page 437 bytes at the cursor in the current colours; past column 80 the text
// wraps, past row 25 the screen scrolls. Every byte is a glyph: none moves the cursor.
void print(Display&, std::string_view text);
// print, then an end of line: cursor to column 1 of the next row (scrolling on row 25).
void print_line(Display&, std::string_view text);

// --- what the screen looks like outside the program ---
// The standard code page 437 glyph of a byte as UTF-8; 0 is shown as a blank.
std::string glyph(std::uint8_t character);
// The nearest ASCII form of a code page 437 character, for a terminal without UTF-8: frames
// as + - |, accented letters without their accents, symbols by a look-alike.
char ascii_glyph(std::uint8_t character);
enum class Event { key, pause, pass, beep, exit };
// One screen log entry: "--- EVENT ROW,COL ---", 25 rows of 80 glyphs, 25 rows of 160
// lower-case hex digits (each cell's attribute byte), every line ending with a line feed.
std::string snapshot(const Display&, Event);
// The screen as plain text: 25 rows of glyphs, trailing blanks cut.
std::string plain_picture(const Display&);

// --- events: draw the console, append a snapshot to the screen log ---
// Draws the terminal, appends the snapshot, and, when standard output is not a terminal,
// prints the plain picture at a key wait, a pause and the end.
void record(Display&, Event);
void beep(Display&);  // the bell, and a beep snapshot
// The program's end: the exit snapshot, the final picture, the console's modes restored.
void finish(Display&);

}  // namespace screen
