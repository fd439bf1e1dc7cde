/*
 * Formats a whole number through its unsigned magnitude, so that even the lowest long long needs
 * no overflowing negation.
 */
#include "rules/number_form.h"

namespace rules {

std::string number_form(long long n) {
    const unsigned long long magnitude =
        n < 0 ? 0ULL - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
    const std::string digits = std::to_string(magnitude);
    return (n < 0 ? "-" : " ") + digits + " ";
}

}  // namespace rules
