#pragma once
// Drawing the screen on a terminal while the program runs. Prints only hand the painter the
// cell model; the painter sends the cells that changed at most about 60 times a second, and
// also the last picture of a burst of prints, so that the terminal shows what the program
// drew while it waits for a slow drive or command. Events draw at once.

#include <array>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "platform/os/console.h"
#include "screen/display.h"

namespace screen {

using PackedCells = std::array<std::uint16_t, cell_count>;  // character | attribute << 8

// One drawing for a terminal of the given size: the cells that differ from `shown` (all of
// them when `whole`, after clearing the terminal), each row placed by an absolute cursor
// position and cut at the terminal's last column, so that nothing ever wraps. A terminal
// smaller than 80 x 25 gets the part of the picture that fits and, on its last row (or on row
// 26 when only the width is short), a one-line notice of the size needed. Without UTF-8 the
// characters go in their nearest ASCII forms.
struct Drawing {
    const PackedCells& wanted;
    const PackedCells& shown;
    bool whole = true;
    int row = 1, column = 1;  // where the cursor is left, inside the part shown
    os::TerminalSize size{rows, columns};
    bool utf8 = true;
};
std::string terminal_drawing(const Drawing&);

class LiveTerminal {
public:
    using Cells = PackedCells;

    explicit LiveTerminal(os::Console&);
    ~LiveTerminal();
    LiveTerminal(const LiveTerminal&) = delete;
    LiveTerminal& operator=(const LiveTerminal&) = delete;

    // The picture the terminal should show soon.
    void update(const Cells&, int row, int column);
    // The picture the terminal shows before this returns.
    void draw_now(const Cells&, int row, int column);
    void bell();
    // Ends the painter; the terminal keeps what it shows. A resize (SIGWINCH) meanwhile is
    // answered by drawing the whole picture again.
    void stop();

private:
    void paint();
    void want_locked(const Cells&, int row, int column);
    void draw_locked();

    os::Console& console_;
    std::mutex mutex_;
    std::condition_variable wake_;
    Cells wanted_{};
    int wanted_row_ = 1, wanted_column_ = 1;
    Cells shown_{};
    bool anything_shown_ = false;
    os::TerminalSize shown_size_{};
    bool behind_ = false;
    bool stopping_ = false;
    double last_drawn_ = 0;
    std::thread painter_;
};

}  // namespace screen
