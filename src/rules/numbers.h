#pragma once
// How numbers are read from text.

#include <string_view>

namespace rules {

// The number a text begins with, as the control file's numbers and a template's cursor-forward
// counts are read: blanks, tabs and line feeds skipped, then an optional sign, digits and an
// optional decimal point with more digits; 0 when the text does not begin with a number.
double leading_number(std::string_view text);

// Nearest whole number, an exact half to the even neighbour.
double round_half_even(double);

// The value of a number field read from a data file (disks.vsw): an optional sign, digits and an
// optional decimal point with more digits, read from the field's first byte on; nothing is
// skipped, so "7x" gives 7 while " 7x" and "abc" give 0.
double number_field_value(std::string_view field);

}  // namespace rules
