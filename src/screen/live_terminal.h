#pragma once
// Drawing the screen on a terminal while the program runs. Prints only hand the painter the
// cell model; the painter sends the cells that changed at most about 60 times a second, and
// also the last picture of a burst of prints, so that the terminal shows what the program
// drew while it waits for a slow drive or command. Events draw at once.

#include <array>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/os/console.h"
#include "screen/display.h"

namespace screen {

class LiveTerminal {
public:
    using Cells = std::array<std::uint16_t, cell_count>;  // character | attribute << 8

    explicit LiveTerminal(dos::Console&);
    ~LiveTerminal();
    LiveTerminal(const LiveTerminal&) = delete;
    LiveTerminal& operator=(const LiveTerminal&) = delete;

    // The picture the terminal should show soon.
    void update(const Cells&, int row, int column);
    // The picture the terminal shows before this returns.
    void draw_now(const Cells&, int row, int column);
    void bell();
    // Ends the painter; the terminal keeps what it shows.
    void stop();

private:
    void paint();
    void want_locked(const Cells&, int row, int column);
    void draw_locked();

    dos::Console& console_;
    std::mutex mutex_;
    std::condition_variable wake_;
    Cells wanted_{};
    int wanted_row_ = 1, wanted_column_ = 1;
    Cells shown_{};
    bool anything_shown_ = false;
    bool behind_ = false;
    bool stopping_ = false;
    double last_drawn_ = 0;
    std::thread painter_;
};

}  // namespace screen
