#include "platform/os/monotonic_clock.h"
#include "probe/probe.h"
#include "screen/boxes.h"

namespace probe {

namespace {

constexpr int pause_box_top_row = 10;
constexpr int pause_box_width = 36;
constexpr double pause_seconds = 4;

}  // namespace

// Drawn over the found-disk box, which stays visible above it. The clock that only moves
// forward keeps the pause at 4 seconds across midnight.
void not_changed_pause(model::Ui& ui) {
    screen::text_box(ui.display, {pause_box_top_row, pause_box_width}, {"Disk in drive has not been changed"});
    screen::record(ui.display, screen::Event::pause);
    const double end = os::monotonic_seconds() + pause_seconds;
    for (double now = os::monotonic_seconds(); now < end; now = os::monotonic_seconds()) os::sleep_seconds(end - now);
}

}  // namespace probe
