#pragma once
// The program's screens: what the title header and a message show (the program's title, the
// board's header line) and the end of the program after a message; screen/ draws them.

#include <string>
#include <string_view>

#include "screen/display.h"

namespace model {

// The two CONFIG.RA texts the title header shows as "left - right".
struct HeaderLine {
    std::string left;
    std::string right;
};

struct Ui {
    screen::Display display;
    HeaderLine header_line;  // empty until set-up has read CONFIG.RA
};

// Thrown where the program ends before the closing report (a message box, a key wait at the
// end of input, a box that ends the run); the run catches it and exits with 1, or 2 when the
// board has been changed. A stop carries the line naming its cause, written last to standard
// error once the terminal is restored.
struct EndOfProgram {
    std::string stop_line{};
};

// Clears the screen, draws the title box and, when the header line's left part is not empty,
// the header-line box under it.
void title_header(Ui&);

// The key wait; at the end of input nothing can end it, so the program ends there (with the
// stop line, when the wait follows a stop's message) and a script without keys never hangs.
void key_wait_or_end(Ui&, const std::string& stop_line = {});

// Title header, the text in a box at row 4, beep, key wait, end of the program, with the line
// naming the cause of the stop when it is one.
[[noreturn]] void message_box(Ui&, std::string_view text, std::string stop_line = {});

}  // namespace model
