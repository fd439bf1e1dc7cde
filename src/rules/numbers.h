#pragma once
// How numbers are read from text.

#include <string_view>

namespace rules {

// The leading number of a text: blanks, tabs and line feeds skipped, then an optional sign,
// digits and an optional decimal point with more digits; 0 when the text does not begin with
// a number.
double leading_number(std::string_view text);

// Nearest whole number, an exact half to the even neighbour.
double round_half_even(double);

}  // namespace rules
