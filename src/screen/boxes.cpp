/*
 * Draws framed boxes and the screens made of them through the Display's cursor and colours.
 * draw_box sizes and centres the frame, then hands back the column where text starts; text_box
 * fills in the lines, and the title, message and key screens are text boxes at fixed rows.
 * draw_box leaves the screen colours set, which the text printed after it relies on.
 */
#include "screen/boxes.h"

#include <algorithm>
#include <string>

namespace screen {

namespace {

constexpr std::uint8_t light_frame = bright_white;
constexpr std::uint8_t dark_frame = black;

// Code page 437 numbers of the single-line frame, cast because they lie above 127, beyond a signed
// char.
constexpr char top_left = static_cast<char>(218);
constexpr char top_right = static_cast<char>(191);
constexpr char side = static_cast<char>(179);
constexpr char bottom_left = static_cast<char>(192);
constexpr char bottom_right = static_cast<char>(217);
constexpr char rule = static_cast<char>(196);

// A one-line box takes three rows: the title fills rows 1 to 3, so the header line's box starts at
// row 4.
constexpr int title_row = 1;
constexpr int header_line_row = 4;
constexpr int message_row = 4;
constexpr int key_wait_row = 20;
// The nine characters of the text plus a blank on either side.
constexpr int key_wait_width = 11;
constexpr std::string_view key_wait_text = "Hit a key";

// draw_box turns this width into string lengths, where a negative number would become an enormous
// one.
int drawn_width(int inner_width) { return std::clamp(inner_width, 0, widest_box); }

void use_screen_colours(Display& d) { set_colours(d, black, light_grey); }

}  // namespace

int box_left_column(int inner_width) {
    const int room = columns - drawn_width(inner_width);
    // room / 2, an exact half going to the even neighbour.
    int left = room / 2;
    // Inner width 11 leaves room 69, half 34.5, and stays at 34; width 13 leaves 67, half 33.5,
    // and moves up from 33 to 34.
    if (room % 2 != 0 && left % 2 != 0) ++left;
    return std::max(left, 1);
}

std::string_view fit_box_text(std::string_view text) {
    // The result points into the caller's text, which must outlive it.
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
    // Ends the line, so the cursor goes to column 1 below the box; a bottom frame on row 25
    // therefore scrolls the screen.
    print_line(d, horizontal + bottom_right);

    use_screen_colours(d);
    // One column for the frame and one blank: a box of inner width 11 has its frame at column 34
    // and its text from column 36.
    return {left + 2};
}

// The caller gives enough inner rows and width for the lines: nothing here compares them with the
// box, and a longer list would run over the bottom frame.
BoxResult text_box(Display& d, BoxRequest request, std::initializer_list<std::string_view> lines, After after) {
    const BoxResult box = draw_box(d, request);
    int row = request.top_row;
    std::size_t left = lines.size();
    for (const std::string_view line : lines) {
        locate(d, ++row, box.text_column);
        // left reaches 0 on the last line, the only one that After::text affects.
        if (--left == 0 && after == After::text) print(d, fit_box_text(line));
        else print_line(d, fit_box_text(line));
    }
    return box;
}

BoxRequest fitted_box(int top_row, std::string_view text) {
    return {top_row, static_cast<int>(fit_box_text(text).size()) + 2};
}

void title_header(Display& d, std::string_view title, std::string_view header_line) {
    // Comes before the clearing, which fills the screen with the current background.
    use_screen_colours(d);
    clear_screen(d);
    text_box(d, fitted_box(title_row, title), {title});
    if (!header_line.empty()) text_box(d, fitted_box(header_line_row, header_line), {header_line});
}

void message_screen(Display& d, std::string_view title, std::string_view header_line, std::string_view text) {
    title_header(d, title, header_line);
    text_box(d, fitted_box(message_row, text), {text});
    // Sounds before the key wait, which can block.
    beep(d);
    // A key or the end of input: the caller ends the program either way.
    static_cast<void>(key_wait(d));
}

bool key_wait(Display& d) {
    text_box(d, {key_wait_row, key_wait_width}, {key_wait_text});
    // Keys typed before the wait began do not end it.
    if (d.console) d.console->discard_waiting_keys();
    // Draws the terminal and logs the screen before read_key blocks, so the box is visible during
    // the wait. Without a console the event is still recorded and the result is false at once.
    record(d, Event::key);
    return d.console && d.console->read_key();
}

}  // namespace screen
