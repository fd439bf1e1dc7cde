#include "probe/probe.h"
#include "screen/boxes.h"

namespace {

constexpr int empty_box_top_row = 4;
constexpr int empty_box_width = 45;

}  // namespace

void empty_drive_handling(RunState& rs) {
    screen::title_header(rs.display);
    const screen::BoxResult box = screen::draw_box(rs.display, {empty_box_top_row, empty_box_width});
    screen::locate(rs.display, empty_box_top_row + 1, box.text_column);
    screen::print_line(rs.display, "NO DISK IN CD-ROM DRIVE OR CD-ROM NOT READY");
    screen::beep(rs.display);
    screen::key_wait(rs.display);
}
