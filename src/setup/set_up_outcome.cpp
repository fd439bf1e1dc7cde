#include "setup/set_up_outcome.h"

#include "platform/os/error_numbers.h"
#include "platform/shell/dos_idioms.h"
#include "screen/boxes.h"

namespace setup {

namespace {

constexpr int quiet_end_row = 10;  // where the cursor is left when a quiet box ends the run

}  // namespace

void draw_stop(model::Ui& ui, const Stop& stop) {
    if (!stop.quiet) model::message_box(ui, stop.text, stop.stop_line);
    // These boxes end the run without a beep or a key: the sysop reads them on the way out.
    model::title_header(ui);
    screen::text_box(ui.display, {stop.quiet->top_row, stop.quiet->width}, {stop.text}, screen::After::text);
    screen::locate(ui.display, quiet_end_row, 1);
    throw model::EndOfProgram{stop.stop_line};
}

void CommandOutput::for_each_line(std::string_view command, std::string_view scratch,
                                  const std::function<void(const std::string&)>& line) const {
    if (!in_memory_) return shell::for_each_captured_line(host_, command, scratch, line);
    for (const std::string& l : shell::built_in_output(host_, command)) line(l);
}

std::vector<std::string> CommandOutput::lines(std::string_view command, std::string_view scratch) const {
    if (!in_memory_) return shell::capture_command(host_, command, scratch);
    return shell::built_in_output(host_, command);
}

std::string CommandOutput::first_line(std::string_view command, std::string_view scratch) const {
    if (!in_memory_) return shell::capture_first_line(host_, command, scratch);
    const std::vector<std::string> lines = shell::built_in_output(host_, command);
    if (lines.empty()) throw os::DosError{os::error::input_past_end};
    return lines.front();
}

}  // namespace setup
