/*
 * Turns text into doubles with two readers of different strictness, and rounds. leading_number
 * passes over blanks and converts the digits in one call, while number_field_value starts at the
 * first byte and adds digit by digit. Both ignore what follows the number.
 */
#include "rules/numbers.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "rules/text_rules.h"

namespace rules {

double leading_number(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;

    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';

    // from_chars takes no plus sign, so it gets the digits alone and the sign is put back at the
    // end.
    const std::size_t start = i;
    std::size_t digits = 0;
    while (i < text.size() && is_digit(text[i])) ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && is_digit(text[i])) ++i, ++digits;
    }
    // A lone sign or point is no number: "-." gives 0.
    if (digits == 0) return 0;

    double value = 0;
    const auto read = std::from_chars(text.data() + start, text.data() + i, value, std::chars_format::fixed);
    if (read.ec == std::errc::result_out_of_range) value = std::numeric_limits<double>::infinity();
    return negative ? -value : value;
}

double round_half_even(double value) {
    if (!std::isfinite(value)) return value;
    const double floor = std::floor(value);
    const double fraction = value - floor;
    if (fraction < 0.5) return floor;
    if (fraction > 0.5) return floor + 1;
    // Exact halves: 2.5 gives 2 and 3.5 gives 4; -2.5 has the odd floor -3 and gives -2.
    return std::fmod(floor, 2) == 0 ? floor : floor + 1;
}

double number_field_value(std::string_view text) {
    std::size_t i = 0;
    double sign = 1;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) sign = text[i++] == '-' ? -1 : 1;
    double value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) value = value * 10 + (text[i] - '0');
    if (i < text.size() && text[i] == '.') {
        double scale = 0.1;
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, scale /= 10)
            value += (text[i] - '0') * scale;
    }
    return sign * value;
}

}  // namespace rules
