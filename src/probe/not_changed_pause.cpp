#include "platform/os/console.h"
#include "probe/probe.h"
#include "screen/boxes.h"

namespace {

constexpr int pause_box_top_row = 10;
constexpr int pause_box_width = 36;
constexpr int pause_text_column = 24;
constexpr double pause_seconds = 4;

}  // namespace

// Drawn over the found-disk box, which stays visible above it. The clock that only moves
// forward keeps the pause at 4 seconds across midnight.
void not_changed_pause(RunState& rs) {
    screen::draw_box(rs.display, {pause_box_top_row, pause_box_width});
    screen::locate(rs.display, pause_box_top_row + 1, pause_text_column);
    screen::print_line(rs.display, "Disk in drive has not been changed");
    screen::record(rs.display, screen::Event::pause);
    const double end = dos::monotonic_seconds() + pause_seconds;
    for (double now = dos::monotonic_seconds(); now < end; now = dos::monotonic_seconds())
        dos::sleep_seconds(end - now);
}
