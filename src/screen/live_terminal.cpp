#include "screen/live_terminal.h"

#include <chrono>
#include <string>

#include "screen/display.h"

namespace screen {

namespace {

constexpr double redraw_interval_seconds = 1.0 / 60.0;

// The ANSI colour numbers of the 8 base colours, in the order of the attribute byte's.
constexpr int ansi_colour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

std::string select_graphic_rendition(std::uint8_t attribute) {
    const int fg = attribute & 0x0F;
    const int bg = attribute >> 4;
    const int fg_code = fg < 8 ? 30 + ansi_colour[fg] : 90 + ansi_colour[fg - 8];
    const int bg_code = bg < 8 ? 40 + ansi_colour[bg] : 100 + ansi_colour[bg - 8];
    return "\x1b[" + std::to_string(fg_code) + ";" + std::to_string(bg_code) + "m";
}

std::string move_to(int row, int column) { return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H"; }

}  // namespace

LiveTerminal::LiveTerminal(dos::Console& console) : console_(console), painter_([this] { paint(); }) {}

LiveTerminal::~LiveTerminal() { stop(); }

void LiveTerminal::update(const Cells& cells, int row, int column) {
    {
        std::lock_guard lock(mutex_);
        want_locked(cells, row, column);
        behind_ = true;
    }
    wake_.notify_one();
}

void LiveTerminal::draw_now(const Cells& cells, int row, int column) {
    std::lock_guard lock(mutex_);
    want_locked(cells, row, column);
    draw_locked();
}

void LiveTerminal::want_locked(const Cells& cells, int row, int column) {
    wanted_ = cells;
    wanted_row_ = row;
    wanted_column_ = column;
}

void LiveTerminal::bell() {
    // Under the lock: the bell never lands inside an escape sequence.
    std::lock_guard lock(mutex_);
    console_.bell();
}

void LiveTerminal::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    if (painter_.joinable()) painter_.join();
}

void LiveTerminal::paint() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return behind_ || stopping_; });
        if (stopping_) return;
        // At most one drawing an interval: the prints of the interval are drawn together.
        const double wait = last_drawn_ + redraw_interval_seconds - dos::monotonic_seconds();
        if (wait > 0 && wake_.wait_for(lock, std::chrono::duration<double>(wait), [&] { return stopping_; })) return;
        if (behind_) draw_locked();
    }
}

// Sends the cells that differ from what the terminal shows, then places its cursor; one write.
void LiveTerminal::draw_locked() {
    std::string out;
    if (!anything_shown_) out += "\x1b[0m\x1b[H\x1b[2J";
    int attribute_sent = -1;
    for (int r = 0; r < rows; ++r) {
        int first = -1, last = -1;
        for (int c = 0; c < columns; ++c) {
            const std::size_t i = cell_index(r + 1, c + 1);
            if (anything_shown_ && wanted_[i] == shown_[i]) continue;
            if (first < 0) first = c;
            last = c;
        }
        if (first < 0) continue;
        out += move_to(r + 1, first + 1);
        for (int c = first; c <= last; ++c) {
            const std::uint16_t cell = wanted_[cell_index(r + 1, c + 1)];
            const int attribute = cell >> 8;
            if (attribute != attribute_sent) {
                out += select_graphic_rendition(static_cast<std::uint8_t>(attribute));
                attribute_sent = attribute;
            }
            out += glyph(static_cast<std::uint8_t>(cell & 0xFF));
        }
    }
    out += move_to(wanted_row_, wanted_column_);
    console_.write(out);
    shown_ = wanted_;
    anything_shown_ = true;
    behind_ = false;
    last_drawn_ = dos::monotonic_seconds();
}

}  // namespace screen
