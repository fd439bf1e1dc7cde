#include "model/ui.h"

#include <utility>

#include "screen/boxes.h"

namespace model {

namespace {

constexpr std::string_view title_text = "Volswp Utility";
constexpr std::string_view header_separator = " - ";
constexpr int message_row = 4;

}  // namespace

void title_header(Ui& ui) {
    // A right part alone is never shown.
    const HeaderLine& line = ui.header_line;
    const std::string header =
        line.left.empty() ? std::string() : line.left + std::string(header_separator) + line.right;
    screen::title_header(ui.display, title_text, header);
}

void key_wait_or_end(Ui& ui, const std::string& stop_line) {
    if (!screen::key_wait(ui.display)) throw EndOfProgram{stop_line};
}

void message_box(Ui& ui, std::string_view text, std::string stop_line) {
    title_header(ui);
    screen::text_box(ui.display, screen::fitted_box(message_row, text), {text});
    screen::beep(ui.display);
    // A key or the end of input: the program ends either way.
    static_cast<void>(screen::key_wait(ui.display));
    throw EndOfProgram{std::move(stop_line)};
}

}  // namespace model
