/*
 * Keeps the text screen as a grid of character and colour cells with a cursor, and passes it on to
 * whatever shows it. The printing functions change the grid first and then hand a packed copy to
 * the live terminal, if the console is one. At events such as a key wait or the exit, record draws
 * the terminal at once, appends a snapshot to the log if there is one, and for some events writes
 * a plain picture to a console that is no terminal. Characters stay code page 437 bytes in the
 * grid and become Unicode only on the way out. finish comes last, since it stops the live terminal
 * and restores the console's modes.
 */
#include "screen/display.h"

#include <algorithm>

#include "screen/live_terminal.h"

namespace screen {

namespace {

// Code page 437 as Unicode code points: the standard glyphs, the control codes included (a
// byte from a board file is always a glyph), with 0 shown as a blank.
constexpr char16_t code_page_437[256] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 0-7
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 8-15
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 16-23
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 24-31
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 32-39
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 40-47
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 48-55
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 56-63
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 64-71
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 72-79
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 80-87
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 88-95
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 96-103
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 104-111
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 112-119
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 120-127
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 128-135
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 136-143
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 144-151
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 152-159
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // 160-167
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // 168-175
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // 176-183
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // 184-191
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // 192-199
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // 200-207
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // 208-215
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // 216-223
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // 224-231
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // 232-239
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // 240-247
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // 248-255
};

std::uint8_t current_attribute(const Display& d) {
    // Background in the high four bits, foreground in the low four: foreground 15 on background 7
    // gives 127, or 0x7F. The masks keep a larger colour number from spilling into the other half.
    return static_cast<std::uint8_t>((d.background & 0x0F) * 16 + (d.foreground & 0x0F));
}

// One to three bytes are enough, as a char16_t from the table is never a surrogate. 0x00E9 becomes
// C3 A9, and 0x2502 becomes E2 94 82.
void append_utf8(std::string& out, char16_t code_point) {
    const unsigned c = code_point;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void scroll_up(Display& d) {
    // Copying forwards is right for this overlap because the target starts before the source. The
    // freed last row takes the colours in force now, not those of the row above it.
    std::copy(d.cells.begin() + columns, d.cells.end(), d.cells.begin());
    std::fill(d.cells.end() - columns, d.cells.end(), Cell{' ', current_attribute(d)});
}

void next_row(Display& d) {
    // The row never passes the last one: there the picture moves up and the cursor stays.
    if (d.row == rows) scroll_up(d);
    else ++d.row;
}

void end_of_line(Display& d) {
    // A line that exactly fills the row has its wrap still pending; dropping it here makes the
    // line end move down one row, not two.
    d.wrap_pending = false;
    d.column = 1;
    next_row(d);
}

void put_glyph(Display& d, std::uint8_t character) {
    // The wrap waits for the next character. Of 81 characters printed from column 1, 80 fill the
    // row with the cursor still at column 80, and the 81st goes to column 1 of the next row. So a
    // character in the bottom-right cell does not scroll the screen by itself.
    if (d.wrap_pending) end_of_line(d);
    d.cells[cell_index(d.row, d.column)] = Cell{character, current_attribute(d)};
    if (d.column == columns) d.wrap_pending = true;
    else ++d.column;
}

void put_text(Display& d, std::string_view text) {
    // The cast keeps bytes above 127 from turning negative where char is signed. No byte is
    // treated as a control code: a newline in the text takes a cell as a glyph, and rows end
    // through print_line.
    for (char ch : text) put_glyph(d, static_cast<std::uint8_t>(ch));
}

// --- the live terminal ---

LiveTerminal* live_terminal(Display& d) {
    // Null means there is no terminal to paint, and callers then skip the live drawing.
    if (!d.console || !d.console->is_terminal()) return nullptr;
    // Made at the first use and kept in the display, so later calls reach the same painter.
    if (!d.live) d.live = std::make_shared<LiveTerminal>(*d.console);
    return d.live.get();
}

LiveTerminal::Cells packed_cells(const Display& d) {
    LiveTerminal::Cells packed;
    for (std::size_t i = 0; i < packed.size(); ++i)
        packed[i] = static_cast<std::uint16_t>(d.cells[i].character | d.cells[i].attribute << 8);
    return packed;
}

// After a change of the cell model: the painter draws it soon.
void screen_changed(Display& d) {
    if (LiveTerminal* live = live_terminal(d)) live->update(packed_cells(d), d.row, d.column);
}

void draw_terminal(Display& d) {
    if (LiveTerminal* live = live_terminal(d)) live->draw_now(packed_cells(d), d.row, d.column);
}

const char* event_name(Event e) {
    switch (e) {
    case Event::key: return "key";
    case Event::pause: return "pause";
    case Event::pass: return "pass";
    case Event::beep: return "beep";
    case Event::exit: return "exit";
    }
    // Reached only by a value that is none of the enumerators.
    return "exit";
}

// These events mark a stop where a reader of redirected output needs the screen; at a pass or a
// beep nothing is written there.
bool shows_plain_picture(Event e) { return e == Event::key || e == Event::pause || e == Event::exit; }

std::string row_glyphs(const Display& d, int row) {
    std::string line;
    // One glyph a cell, but up to three bytes each, so the string's length is not its width in
    // columns.
    for (int c = 1; c <= columns; ++c) append_utf8(line, code_page_437[d.cells[cell_index(row, c)].character]);
    return line;
}

}  // namespace

// --- the cell model ---

void set_colours(Display& d, std::uint8_t foreground, std::uint8_t background) {
    d.foreground = foreground;
    d.background = background;
}

void clear_screen(Display& d) {
    d.cells.fill(Cell{' ', current_attribute(d)});
    d.row = 1;
    d.column = 1;
    d.wrap_pending = false;
    screen_changed(d);
}

void locate(Display& d, int row, int column) {
    // A position outside the screen is moved to the nearest edge rather than refused: row 0
    // becomes row 1.
    d.row = std::clamp(row, 1, rows);
    d.column = std::clamp(column, 1, columns);
    // Without this, a row filled just before would make the next character wrap away from the
    // position asked for.
    d.wrap_pending = false;
    screen_changed(d);
}

void print(Display& d, std::string_view text) {
    put_text(d, text);
    screen_changed(d);
}

void print_line(Display& d, std::string_view text) {
    put_text(d, text);
    end_of_line(d);
    screen_changed(d);
}

// --- what the screen looks like outside the program ---

std::string glyph(std::uint8_t character) {
    std::string g;
    append_utf8(g, code_page_437[character]);
    return g;
}

// A heading with the event and the cursor, then the rows as glyphs, then the same rows as
// attributes with two hex digits a cell. A key event with the cursor at row 22, column 1 starts
// with "--- key 22,1 ---". Trailing blanks stay, so columns can be counted.
std::string snapshot(const Display& d, Event e) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string s =
        "--- " + std::string(event_name(e)) + " " + std::to_string(d.row) + "," + std::to_string(d.column) + " ---\n";
    for (int r = 1; r <= rows; ++r) s += row_glyphs(d, r) + "\n";
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= columns; ++c) {
            const std::uint8_t a = d.cells[cell_index(r, c)].attribute;
            s += hex[a >> 4];
            s += hex[a & 0x0F];
        }
        s += "\n";
    }
    return s;
}

std::string plain_picture(const Display& d) {
    std::string picture;
    for (int r = 1; r <= rows; ++r) {
        std::string line = row_glyphs(d, r);
        // In a row of blanks nothing is found, and npos + 1 wraps to 0, so the whole line is
        // erased and an empty one is written.
        line.erase(line.find_last_not_of(' ') + 1);
        picture += line + "\n";
    }
    return picture;
}

// --- events ---

void record(Display& d, Event e) {
    // Drawn at once rather than left to the painter, as a caller may block on a key straight
    // after.
    draw_terminal(d);
    if (d.log) d.log->append(snapshot(d, e));
    if (d.console && !d.console->is_terminal() && shows_plain_picture(e)) d.console->write(plain_picture(d));
}

void beep(Display& d) {
    // With a live terminal the bell goes through it; otherwise the console rings its own, and with
    // no console just the event is recorded.
    if (LiveTerminal* live = live_terminal(d)) live->bell();
    else if (d.console) d.console->bell();
    record(d, Event::beep);
}

void finish(Display& d) {
    // The last picture is recorded while the live terminal still runs, as the draw goes through
    // it; stopping it next keeps its output ahead of the colour reset below.
    record(d, Event::exit);
    if (d.live) d.live->stop();
    if (!d.console) return;
    // The picture stays on the terminal and the cursor where the program left it; only the
    // terminal's own colours come back for whatever runs next.
    if (d.console->is_terminal()) d.console->write("\x1b[0m");
    // Done for a console that is no terminal too, and after the last write to it.
    d.console->restore_modes();
}

}  // namespace screen
