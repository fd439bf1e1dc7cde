/*
 * Adds the program title and the board's header line to what screen/ draws, and ends the program
 * by throwing EndOfProgram, so callers are unwound rather than returned to.
 */
#include "model/ui.h"

#include <utility>

#include "screen/boxes.h"

namespace model {

namespace {

constexpr std::string_view title_text = "Volswp Utility";
constexpr std::string_view header_separator = " - ";

// A right part alone is never shown.
std::string header_text(const HeaderLine& line) {
    return line.left.empty() ? std::string() : line.left + std::string(header_separator) + line.right;
}

}  // namespace

void title_header(Ui& ui) { screen::title_header(ui.display, title_text, header_text(ui.header_line)); }

void key_wait_or_end(Ui& ui, const std::string& stop_line) {
    if (!screen::key_wait(ui.display)) throw EndOfProgram{stop_line};
}

void message_box(Ui& ui, std::string_view text, std::string stop_line) {
    screen::message_screen(ui.display, title_text, header_text(ui.header_line), text);
    // Thrown only after the message screen returns, so the text has been shown before the run
    // ends.
    throw EndOfProgram{std::move(stop_line)};
}

}  // namespace model
