#pragma once
// The drive letters, A: to Z:, and the variables that give a letter its drive and its label.

#include <string>
#include <string_view>

namespace dos {

inline constexpr int drive_letters = 26;

inline constexpr std::string_view drive_variable_prefix = "VOLSWP_DRIVE_";
inline constexpr std::string_view label_variable_prefix = "VOLSWP_LABEL_";

// The variable that names the host path of a letter's drive: VOLSWP_DRIVE_E for E.
inline std::string drive_variable(char letter) { return std::string(drive_variable_prefix) + letter; }

// The variable that gives a letter's drive its volume label: VOLSWP_LABEL_E for E.
inline std::string label_variable(char letter) { return std::string(label_variable_prefix) + letter; }

}  // namespace dos
