#include "outputs/templates.h"

#include <charconv>

#include "platform/dos/dos_path.h"
#include "rules/numbers.h"

namespace outputs {

namespace {

// A macro is "@D" and the character after it: three characters of the line give way.
constexpr std::size_t macro_length = 3;
constexpr char escape = 27;
// A cursor-forward count stands within the first six characters behind a macro
// (ESC "[" up to three digits "C"): the "C" is at most at index 5.
constexpr std::size_t last_cursor_forward_index = 5;
constexpr std::size_t count_start = 2;  // behind ESC "["

bool is_macro_at(std::string_view text, std::size_t i) {
    return i + 1 < text.size() && text[i] == '@' && rules::upper(text[i + 1]) == 'D';
}

std::size_t find_macro(std::string_view text, std::size_t from = 0) {
    for (std::size_t i = from; i + 1 < text.size(); ++i)
        if (is_macro_at(text, i)) return i;
    return std::string_view::npos;
}

bool is_drive_macro_at(std::string_view text, std::size_t i, char drive) {
    return is_macro_at(text, i) && i + 2 < text.size() && text[i + 2] == drive;
}

// The drive a macro's digit names on its own: 3 up to the last drive, on a board of more than two.
int own_drive_of_macro(std::string_view text, std::size_t i, DriveDescriptions drives) {
    constexpr int first_own = 3;
    if (drives.size() < first_own || i + 2 >= text.size()) return 0;
    const int digit = text[i + 2] - '0';
    return digit >= first_own && digit <= static_cast<int>(drives.size()) ? digit : 0;
}

bool ends_in_drive_macro(std::string_view line, DriveDescriptions drives) {
    if (line.size() < macro_length) return false;
    const std::size_t last = line.size() - macro_length;
    return is_drive_macro_at(line, last, '1') || is_drive_macro_at(line, last, '2') ||
           (is_macro_at(line, last) && own_drive_of_macro(line, last, drives) != 0);
}

// Where the last "@D1" of the text begins, or npos.
std::size_t last_drive_1_macro(std::string_view text) {
    for (std::size_t i = text.size(); i-- > 0;)
        if (is_drive_macro_at(text, i, '1')) return i;
    return std::string_view::npos;
}

// For the macro at p: the drive its own digit names, else drive 1's description when the text
// holds "@D1" anywhere, else drive 2's: so "@D2", a bare "@D" and "@Dx" all stand for drive 2.
std::string_view chosen_description(std::string_view text, std::size_t p, DriveDescriptions drives) {
    if (const int own = own_drive_of_macro(text, p, drives)) return drives[static_cast<std::size_t>(own - 1)];
    for (std::size_t i = 0; i < text.size(); ++i)
        if (is_drive_macro_at(text, i, '1')) return drives[0];
    return drives[1];
}

// A final byte of an escape sequence that begins ESC "[".
bool is_final_byte(char c) { return c >= 0x40 && c <= 0x7E; }

// A count in the form the board's display files have always carried, which sysops' templates
// are laid out for: at most seven significant digits, no trailing zeros and no "0" before the
// decimal point, so 3.28 is "3.28" and 0.5 is ".5".
// A count text of at most three characters keeps every count between 0.01 and 1002, which
// never needs an exponent.
std::string count_text(double v) {
    constexpr int significant_digits = 7;
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(v), std::chars_format::general,
                                      significant_digits);
    std::string text(buffer, result.ptr);
    if (text.starts_with("0.")) text.erase(0, 1);
    return text;
}

// A cursor-forward sequence right behind a replaced macro moves the cursor by as many columns
// less as the description is longer than the macro, never less than one. The count keeps its
// number of digits (leading zeros make it up); a count that needs more digits than it had
// gets them, so that the text behind it still lands in its column. Returns how many characters
// of `rest` the corrected sequence stands for (0 when `rest` begins with no such sequence),
// with the corrected characters in `corrected`.
std::size_t corrected_cursor_forward(std::string_view rest, std::size_t description_length, std::string& corrected) {
    if (rest.size() < count_start || rest[0] != escape || rest[1] != '[') return 0;
    std::size_t final = count_start;
    while (final < rest.size() && final <= last_cursor_forward_index && !is_final_byte(rest[final])) ++final;
    if (final == rest.size() || final > last_cursor_forward_index) return 0;
    if (rules::upper(rest[final]) != 'C') return 0;  // another sequence: a colour, say

    const std::size_t digits = final - count_start;
    if (digits == 0) return 0;  // ESC "[C": one column, and no digits to change
    double v = rules::leading_number(rest.substr(count_start, digits)) -
               (static_cast<double>(description_length) - static_cast<double>(macro_length));
    if (v <= 0) v = 1;
    std::string count = count_text(v);
    if (count.size() < digits) count.insert(0, digits - count.size(), '0');
    corrected = std::string(rest.substr(0, count_start)) + count;
    return final;
}

}  // namespace

std::string plain_line(std::string_view line, DriveDescriptions drives) {
    const std::size_t p = find_macro(line);
    if (p == std::string_view::npos) return std::string(line);
    const std::string_view description = chosen_description(line, p, drives);
    if (line.size() == macro_length) return std::string(description);

    std::string out(line.substr(0, p));
    out += description;
    // Written over the line from the macro on; what the description leaves of the line follows.
    if (!ends_in_drive_macro(line, drives) && p + description.size() < line.size())
        out += line.substr(p + description.size());
    return out;
}

std::string ansi_line(std::string_view line, DriveDescriptions drives) {
    // One pass over the template line. What a replacement puts in never holds the next macro
    // (descriptions are passed over, a corrected count is digits), so every question about
    // the line from a macro on is a question about the template from that macro on.
    const std::size_t last_1 = last_drive_1_macro(line);
    const auto description_at = [&](std::size_t p) {
        if (const int own = own_drive_of_macro(line, p, drives)) return drives[static_cast<std::size_t>(own - 1)];
        // The macros still to come decide which description this one gets.
        return last_1 != std::string_view::npos && last_1 >= p ? drives[0] : drives[1];
    };

    std::size_t p = find_macro(line);
    if (p == std::string_view::npos) return std::string(line);
    if (p == 0) {
        // A line that begins with a macro: no further macro, no cursor fix-up.
        std::string out(description_at(0));
        if (line.size() > macro_length) out += line.substr(macro_length);
        return out;
    }
    const bool ends_in_macro = ends_in_drive_macro(line, drives);
    std::string out;
    out.reserve(line.size());
    std::size_t copied = 0;  // the template up to here is in `out`
    std::string corrected;
    for (; p != std::string_view::npos; p = find_macro(line, copied)) {
        const std::string_view description = description_at(p);
        out += line.substr(copied, p - copied);
        out += description;
        if (ends_in_macro || p + macro_length > line.size()) return out;

        copied = p + macro_length;
        const std::size_t replaced = corrected_cursor_forward(line.substr(copied), description.size(), corrected);
        if (replaced > 0) {
            out += corrected;
            copied += replaced;
        }
    }
    out += line.substr(copied);
    return out;
}

}  // namespace outputs
