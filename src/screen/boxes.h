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

// Left column of a box: (80 - inner width) / 2, an exact half going to the even neighbour.
int box_left_column(int inner_width);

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
