#pragma once
// The scratch files the commands' output is caught in, in the current directory.

#include <string_view>

namespace model {

inline constexpr std::string_view scratch_file = "x.lax";             // set, subst, DIR, vol
inline constexpr std::string_view current_drive_file = "drv";         // cd
inline constexpr std::string_view control_search_file = "where.ctl";  // attrib ... /s

}  // namespace model
