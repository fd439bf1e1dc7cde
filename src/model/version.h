#pragma once

namespace model {

// The version the original program showed, kept so that boards and callers see the one they
// know; the credits add that this is the Linux rebuild.
inline constexpr const char* version_text = "1.6a - Feb 16 1995";

}  // namespace model
