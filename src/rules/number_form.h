#pragma once
// How a number is written, on the screen and in disks.vsw alike.

#include <string>

namespace rules {

// A sign position (blank or "-"), the decimal digits, one trailing blank: 12 gives " 12 ".
std::string number_form(long long);

}  // namespace rules
