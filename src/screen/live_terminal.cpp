#include "screen/live_terminal.h"

#include <algorithm>
#include <chrono>
#include <string>

#include "platform/os/monotonic_clock.h"
#include "screen/display.h"

namespace screen {

namespace {

constexpr double redraw_interval_seconds = 1.0 / 60.0;
// How often a painter with nothing to draw looks whether the terminal was resized.
constexpr auto resize_check_interval = std::chrono::milliseconds(50);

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

std::string size_notice(const os::TerminalSize& size) {
    return "volswp needs an 80 x 25 terminal; this one is " + std::to_string(size.columns) + " x " +
           std::to_string(size.rows);
}

// The rows and columns of the picture the terminal can show, and the row of the size notice
// (0 for none).
struct VisibleArea {
    int rows;
    int columns;
    int notice_row;
};

VisibleArea visible_area(const os::TerminalSize& size) {
    VisibleArea area{std::min(rows, size.rows), std::min(columns, size.columns), 0};
    if (size.rows >= rows && size.columns >= columns) return area;
    area.notice_row = size.rows > rows ? rows + 1 : size.rows;
    area.rows = std::min(area.rows, area.notice_row - 1);
    return area;
}

void append_row(std::string& out, const Drawing& d, int row, int last_column, int& attribute_sent) {
    int first = -1, last = -1;
    for (int c = 1; c <= last_column; ++c) {
        const std::size_t i = cell_index(row, c);
        if (!d.whole && d.wanted[i] == d.shown[i]) continue;
        if (first < 0) first = c;
        last = c;
    }
    if (first < 0) return;
    out += move_to(row, first);
    for (int c = first; c <= last; ++c) {
        const std::uint16_t cell = d.wanted[cell_index(row, c)];
        const int attribute = cell >> 8;
        if (attribute != attribute_sent) {
            out += select_graphic_rendition(static_cast<std::uint8_t>(attribute));
            attribute_sent = attribute;
        }
        const auto character = static_cast<std::uint8_t>(cell & 0xFF);
        if (d.utf8) out += glyph(character);
        else out += ascii_glyph(character);
    }
}

}  // namespace

std::string terminal_drawing(const Drawing& d) {
    const VisibleArea area = visible_area(d.size);
    std::string out;
    if (d.whole) out += "\x1b[0m\x1b[H\x1b[2J";
    int attribute_sent = -1;
    for (int r = 1; r <= area.rows; ++r) append_row(out, d, r, area.columns, attribute_sent);
    if (d.whole && area.notice_row > 0) {
        const std::string notice = size_notice(d.size).substr(0, static_cast<std::size_t>(d.size.columns));
        out += move_to(area.notice_row, 1) + "\x1b[0m" + notice;
    }
    out += move_to(std::clamp(d.row, 1, std::max(area.rows, 1)), std::clamp(d.column, 1, std::max(area.columns, 1)));
    return out;
}

LiveTerminal::LiveTerminal(os::Console& console) : console_(console), painter_([this] { paint(); }) {}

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
        wake_.wait_for(lock, resize_check_interval, [&] { return behind_ || stopping_; });
        if (stopping_) return;
        if (console_.take_resize() && anything_shown_) {
            anything_shown_ = false;
            draw_locked();
            continue;
        }
        if (!behind_) continue;
        // At most one drawing an interval: the prints of the interval are drawn together.
        const double wait = last_drawn_ + redraw_interval_seconds - os::monotonic_seconds();
        if (wait > 0 && wake_.wait_for(lock, std::chrono::duration<double>(wait), [&] { return stopping_; })) return;
        if (behind_) draw_locked();
    }
}

// Sends the cells that differ from what the terminal shows, then places its cursor; one write.
// A terminal whose size changed since the last drawing is drawn whole.
void LiveTerminal::draw_locked() {
    const os::TerminalSize size = console_.size().value_or(os::TerminalSize{rows, columns});
    const bool whole = !anything_shown_ || size.rows != shown_size_.rows || size.columns != shown_size_.columns;
    console_.write(terminal_drawing({wanted_, shown_, whole, wanted_row_, wanted_column_, size, console_.is_utf8()}));
    shown_ = wanted_;
    shown_size_ = size;
    anything_shown_ = true;
    behind_ = false;
    last_drawn_ = os::monotonic_seconds();
}

}  // namespace screen
