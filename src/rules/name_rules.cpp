/*
 * Converts and compares names byte by byte with fixed letter ranges instead of the locale, so
 * bytes above 127 pass unchanged and a converted name keeps its length.
 */
#include "rules/name_rules.h"

namespace rules {

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string upper_case(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = upper(c);
    return out;
}

std::string lower_case(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool same_name_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != upper(b[i])) return false;
    return true;
}

std::optional<std::string> choose_name(std::string_view wanted, const std::vector<std::string>& sorted_names) {
    std::optional<std::string> first_other_case;
    for (const auto& name : sorted_names) {
        if (name == wanted) return name;
        // Held back as a fallback, since the exact name may still follow: for "b" among "B" and
        // "b", the loop notes "B", goes on and returns "b".
        if (!first_other_case && same_name_ignoring_case(name, wanted)) first_other_case = name;
    }
    return first_other_case;
}

}  // namespace rules
