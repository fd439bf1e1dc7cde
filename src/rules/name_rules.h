#pragma once
// How DOS matches the names on a drive: the letters a to z regardless of case, every other
// byte as it is. Directory listings, images and devices all find their names by these rules.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rules {

using Names = std::vector<std::string>;  // directory names from a drive's root, then a file name

char upper(char c);  // letters a to z only
std::string upper_case(std::string_view);
std::string lower_case(std::string_view);  // letters A to Z only
bool same_name_ignoring_case(std::string_view, std::string_view);

// The name a directory entry is opened by: the exact name when present, else the first name in
// byte order that differs from `wanted` only in case. `sorted_names` is in byte order.
std::optional<std::string> choose_name(std::string_view wanted, const std::vector<std::string>& sorted_names);

}  // namespace rules
