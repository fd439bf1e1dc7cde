// Where one key from a terminal ends: a whole escape sequence or UTF-8 character is one key.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/os/standard_streams.h"
#include "platform/os/terminal_text.h"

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
    for (const auto& c : cases) EXPECT_EQ(os::terminal_key_length(c.bytes), c.length) << c.bytes;
}

// What reaches standard output and standard error: text a terminal shows and does not obey.
TEST(VisibleText, ControlsAndBytesThatAreNoUtf8AreShownAsHex) {
    const struct {
        std::string text, shown;
    } cases[] = {
        {"C:\\RA\\FILES.RA line 3", "C:\\RA\\FILES.RA line 3"},
        {"area 1 A\ntotal: 9\n", "area 1 A\\x0atotal: 9\\x0a"},  // a line feed makes no line
        {"DOS line\r\nCR alone\rover", "DOS line\\x0d\\x0aCR alone\\x0dover"},
        {"\x1b]0;OWNED\x07\x1b[2J", "\\x1b]0;OWNED\\x07\\x1b[2J"},
        {std::string("\0\t\r\x7f", 4), "\\x00\\x09\\x0d\\x7f"},
        {"A\x9b"
         "1m",
         "A\\x9b1m"},  // a raw C1 byte
        {"\xc2\x9b"
         "1m \xc2\x85",
         "\\xc2\\x9b1m \\xc2\\x85"},  // C1 controls written as UTF-8
        {"\xc2\xa0 \xc3\xa9t\xc3\xa9 \xe2\x94\x8c \xf0\x9f\x92\xbf",
         "\xc2\xa0 \xc3\xa9t\xc3\xa9 \xe2\x94\x8c \xf0\x9f\x92\xbf"},
        {"\xc0\xaf \xe0\x80\xaf", "\\xc0\\xaf \\xe0\\x80\\xaf"},                    // overlong forms
        {"\xed\xa0\x80 \xf4\x90\x80\x80", "\\xed\\xa0\\x80 \\xf4\\x90\\x80\\x80"},  // a surrogate, past U+10FFFF
        {"\xe2\x94 cut", "\\xe2\\x94 cut"},                                         // a character cut short
        {"end \xc3", "end \\xc3"},
    };
    for (const auto& c : cases) EXPECT_EQ(os::visible_text(c.text), c.shown) << c.text;
}

// Only the end of each line the program writes is a raw line feed: a field from outside that
// holds one, even at its very end, cannot make a line of its own.
TEST(VisibleText, EachLineEndsOnceAndItsOwnLineFeedsAreShown) {
    const struct {
        std::vector<std::string> lines;
        std::string written;
    } cases[] = {
        {{}, ""},
        {{""}, "\n"},
        {{"area 1 X\ntotal: 0 areas", "total: 1 areas"}, "area 1 X\\x0atotal: 0 areas\ntotal: 1 areas\n"},
        {{"volswp: stop\n", "end"}, "volswp: stop\nend\n"},  // its end given, not doubled
        {{"name\n\n"}, "name\\x0a\n"},                       // a field's line feed before the end
        {{"\n"}, "\n"},
        {{"CR\r\n"}, "CR\\x0d\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(os::visible_lines(c.lines), c.written) << testing::PrintToString(c.lines);
    EXPECT_EQ(os::lines_of("Usage: a\n       b\n"), (std::vector<std::string>{"Usage: a", "       b"}));
    EXPECT_EQ(os::lines_of("a\n\nlast"), (std::vector<std::string>{"a", "", "last"}));
    EXPECT_TRUE(os::lines_of("").empty());
}

}  // namespace
