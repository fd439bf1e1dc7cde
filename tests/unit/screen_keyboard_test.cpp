// Where one key from a terminal ends: a whole escape sequence or UTF-8 character is one key.
#include <string>

#include <gtest/gtest.h>

#include "platform/os/console.h"

namespace {

TEST(TerminalKeys, LengthOfTheFirstKey) {
    const struct {
        std::string bytes;
        std::size_t length;
    } cases[] = {
        {"a", 1},
        {"ab", 1},
        {"\r", 1},
        {std::string(1, '\0'), 1},
        {"\x1b[A", 3},  // arrow up
        {"\x1b[Axyz", 3},
        {"\x1b[15~", 5},   // F5
        {"\x1b[1;5C", 6},  // Ctrl+arrow right
        {"\x1bOP", 3},     // F1 (application mode)
        {"\x1b[[A", 4},    // F1 on the Linux console
        {"\x1b"
         "a",
         2},  // Alt+a
        {"\x1b\x1b", 2},
        {"\xc3\xa9!", 2},  // é
        {"\xe2\x94\x80", 3},
        {"\xf0\x9f\x98\x80", 4},
        {"\xc3"
         "a",
         1},  // a broken character is a byte on its own
        {"\xff", 1},
        // Not complete yet: more bytes may be on their way.
        {"", 0},
        {"\x1b", 0},
        {"\x1b[", 0},
        {"\x1b[1;5", 0},
        {"\x1bO", 0},
        {"\xe2\x94", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(dos::terminal_key_length(c.bytes), c.length) << c.bytes;
}

}  // namespace
