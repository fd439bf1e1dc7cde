#include "screen/boxes.h"

#include <algorithm>
#include <string>

namespace screen {

namespace {

constexpr std::uint8_t light_frame = bright_white;
constexpr std::uint8_t dark_frame = black;

constexpr char top_left = static_cast<char>(218);
constexpr char top_right = static_cast<char>(191);
constexpr char side = static_cast<char>(179);
constexpr char bottom_left = static_cast<char>(192);
constexpr char bottom_right = static_cast<char>(217);
constexpr char rule = static_cast<char>(196);

constexpr std::string_view title_text = "Volswp Utility";
constexpr std::string_view header_separator = " - ";
constexpr int title_row = 1;
constexpr int header_line_row = 4;
constexpr int message_row = 4;
constexpr int key_wait_row = 20;
constexpr int key_wait_width = 11;
constexpr int key_wait_text_column = 36;
constexpr std::string_view key_wait_text = "Hit a key";

int drawn_width(int inner_width) { return std::clamp(inner_width, 0, widest_box); }

void use_screen_colours(Display& d) { set_colours(d, black, light_grey); }

// A one-line box at top_row sized text + 2, with the text at its text column.
void text_box(Display& d, int top_row, std::string_view text) {
    const std::string_view shown = fit_box_text(text);
    const BoxResult box = draw_box(d, {top_row, static_cast<int>(shown.size()) + 2});
    locate(d, top_row + 1, box.text_column);
    print_line(d, shown);
}

void discard_waiting_keys(Display& d) {
    if (!d.console) return;
    while (d.console->key_waiting())
        if (!d.console->read_key()) return;
}

}  // namespace

int box_left_column(int inner_width) {
    const int room = columns - drawn_width(inner_width);
    // room / 2, an exact half going to the even neighbour.
    int left = room / 2;
    if (room % 2 != 0 && left % 2 != 0) ++left;
    return std::max(left, 1);
}

std::string_view fit_box_text(std::string_view text) {
    return text.substr(0, std::min(text.size(), static_cast<std::size_t>(longest_box_text)));
}

// The cells of the top frame, the left side and the bottom-left corner take the first colour,
// the rest of the frame the second; the interior is cleared in the first colour.
BoxResult draw_box(Display& d, BoxRequest request) {
    const bool normal = request.style == FrameStyle::normal;
    const std::uint8_t first = normal ? light_frame : dark_frame;
    const std::uint8_t second = normal ? dark_frame : light_frame;
    const int width = drawn_width(request.inner_width);
    const int inner_rows = std::max(request.inner_rows, 1);
    const int left = box_left_column(request.inner_width);
    const std::string horizontal(static_cast<std::size_t>(width), rule);
    const std::string blank(static_cast<std::size_t>(width), ' ');

    locate(d, request.top_row, left);
    set_colours(d, first, light_grey);
    print(d, top_left + horizontal);
    set_colours(d, second, light_grey);
    print(d, std::string(1, top_right));

    for (int r = 1; r <= inner_rows; ++r) {
        locate(d, request.top_row + r, left);
        set_colours(d, first, light_grey);
        print(d, side + blank);
        set_colours(d, second, light_grey);
        print(d, std::string(1, side));
    }

    const int bottom_row = request.top_row + inner_rows + 1;
    locate(d, bottom_row, left);
    set_colours(d, first, light_grey);
    print(d, std::string(1, bottom_left));
    set_colours(d, second, light_grey);
    print_line(d, horizontal + bottom_right);

    use_screen_colours(d);
    return {left + 2, bottom_row};
}

void title_header(Display& d) {
    use_screen_colours(d);
    clear_screen(d);
    const BoxResult title = draw_box(d, {title_row, static_cast<int>(title_text.size()) + 2});
    locate(d, title_row + 1, title.text_column);
    print_line(d, title_text);
    // A right part alone is never shown.
    if (d.header_left.empty()) return;
    text_box(d, header_line_row, d.header_left + std::string(header_separator) + d.header_right);
}

void key_wait(Display& d) {
    draw_box(d, {key_wait_row, key_wait_width});
    // Keys typed before the wait began do not end it.
    discard_waiting_keys(d);
    locate(d, key_wait_row + 1, key_wait_text_column);
    print_line(d, key_wait_text);
    record(d, Event::key);
    // Without a keyboard (no console, or its input has ended) nothing can end the wait: the
    // program ends here, so a script without keys never hangs.
    if (!d.console || !d.console->read_key()) throw EndOfProgram{};
}

void message_box(Display& d, std::string_view text) {
    title_header(d);
    text_box(d, message_row, text);
    beep(d);
    key_wait(d);
    throw EndOfProgram{};
}

}  // namespace screen
