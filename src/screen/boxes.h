#pragma once
// Framed, centred boxes and the screens built from them.

#include <initializer_list>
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

// Where the cursor is left after a text box's last line: behind the text, or at column 1 of the
// next row, as a line ended by an end of line leaves it.
enum class After { text, line_end };

// The box, then its lines one under another from the row below the top frame, at the text
// column, each cut to what a one-line box holds.
BoxResult text_box(Display&, BoxRequest, std::initializer_list<std::string_view> lines, After = After::line_end);

// A one-line box at top_row sized to the text: its (cut) length + 2.
BoxRequest fitted_box(int top_row, std::string_view text);

// Clears the screen in the screen colours, draws the title box with the title and, when the
// header line is not empty, a box with the header line under it.
void title_header(Display&, std::string_view title, std::string_view header_line);

// The title header, the text in a box fitted to it at row 4 (over the header line), the beep,
// and the key wait, whether or not a key can come.
void message_screen(Display&, std::string_view title, std::string_view header_line, std::string_view text);

// The "Hit a key" box; discards keys already waiting, then waits for one. False when no key
// can come: no console, or its input has ended.
[[nodiscard]] bool key_wait(Display&);

}  // namespace screen
