#pragma once
// Framed, centred boxes and the screens built from them.

#include <string_view>

#include "screen/display.h"

namespace screen {

enum class FrameStyle { normal, inverted };

struct BoxRequest {
    int top_row;
    int inner_width;
    int inner_rows = 1;  // 0 counts as 1
    FrameStyle style = FrameStyle::normal;
};

struct BoxResult {
    int text_column;  // left column + 2
    int bottom_row;   // top row + inner rows + 1
};

// The screen holds a box of at most 78 inner columns (its frame then fills columns 1 to 80).
// A wider request is drawn 78 wide from column 1; a negative one as 0 wide.
inline constexpr int widest_box = columns - 2;
// The longest text a one-line box (text length + 2) holds with a blank on either side.
inline constexpr int longest_box_text = widest_box - 2;

// Left column of a box: (80 - inner width) / 2, an exact half going to the even neighbour;
// 1 for a box wider than 78.
int box_left_column(int inner_width);

// The text cut to what a one-line text box holds (its first 76 characters), for callers that
// size the box as text length + 2.
std::string_view fit_box_text(std::string_view text);

BoxResult draw_box(Display&, BoxRequest);

// Clears the screen, draws the title box and, when the header line's left part is not empty,
// the header-line box under it.
void title_header(Display&);

// The "Hit a key" box; discards keys already waiting, then waits for one. At the end of input
// the program ends (throws EndOfProgram).
void key_wait(Display&);

// Title header, the text in a box at row 4, beep, key wait, end of the program.
[[noreturn]] void message_box(Display&, std::string_view text);

}  // namespace screen
