/*
 * Draws the empty-drive screen, beeps and returns once the key wait does.
 */
#include "probe/probe.h"
#include "screen/boxes.h"

namespace probe {

namespace {

constexpr int empty_box_top_row = 4;
// The 43 characters of the message and two more columns.
constexpr int empty_box_width = 45;

}  // namespace

void empty_drive_handling(model::Ui& ui, const std::string& stop_line) {
    model::title_header(ui);
    screen::text_box(ui.display, {empty_box_top_row, empty_box_width}, {"NO DISK IN CD-ROM DRIVE OR CD-ROM NOT READY"});
    screen::beep(ui.display);
    model::key_wait_or_end(ui, stop_line);
}

}  // namespace probe
