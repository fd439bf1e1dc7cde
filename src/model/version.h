#pragma once

namespace model {

// The version this program shows on its version screen and in its credits: the one boards and
// the scripts that call it already know and test for, so it stays fixed across builds; the
// credits add that this is the Linux rebuild, and --version the build's own version.
inline constexpr const char* version_text = "1.6a - Feb 16 1995";

}  // namespace model
