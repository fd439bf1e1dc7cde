#include "outputs/templates.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The rules with the descriptions of a board of two drives.
std::string plain_line(std::string_view line, std::string_view drive_1, std::string_view drive_2) {
    const std::array<std::string_view, 2> drives{drive_1, drive_2};
    return outputs::plain_line(line, drives);
}

std::string ansi_line(std::string_view line, std::string_view drive_1, std::string_view drive_2) {
    const std::array<std::string_view, 2> drives{drive_1, drive_2};
    return outputs::ansi_line(line, drives);
}

const std::string esc = "\x1b";

struct Row {
    std::string line;
    std::string written;
};

// GAMES 1 is the disk in drive 1, UTILS 2 the disk in drive 2.
void expect_rows(std::string (*rule)(std::string_view, std::string_view, std::string_view),
                 const std::vector<Row>& rows) {
    for (const Row& r : rows) EXPECT_EQ(rule(r.line, "GAMES 1", "UTILS 2"), r.written) << "template line: " << r.line;
}

TEST(PlainTemplate, WorkedExamples) {
    expect_rows(plain_line, {
                                {"Drive 1 holds @D1" + std::string(8, ' ') + "!",
                                 "Drive 1 holds GAMES 1" + std::string(4, ' ') + "!"},
                                {"In drive 2: @D2", "In drive 2: UTILS 2"},
                                {"@d1", "GAMES 1"},
                                {"Disk @D2 here", "Disk UTILS 2e"},
                                // The description runs past the end of the line: it is written whole.
                                {"[@D1]", "[GAMES 1"},
                            });
}

TEST(PlainTemplate, OnlyTheFirstMacroAndTheLineKeepsItsLength) {
    expect_rows(plain_line, {
                                {"no macro here " + esc + "[5C", "no macro here " + esc + "[5C"},
                                {"", ""},
                                {"x@D", "UTILS 2"},  // three characters: the description alone
                                {"@D1 and @D2 here, long enough", "GAMES 1 @D2 here, long enough"},
                                {"@D2 then @d1 later.....", "GAMES 1n @d1 later....."},  // "@D1" anywhere picks drive 1
                                {"A @Dx" + std::string(10, '.'), "A UTILS 2" + std::string(6, '.')},
                                {"Ends @D2", "Ends UTILS 2"},
                                {"Ends @d", "Ends UTILS 2"},  // last two characters, description too long
                                {"Ends @D3", "Ends UTILS 2"},
                                {"Fits @D2xxxx", "Fits UTILS 2"},  // n = 0: nothing of the line is left
                            });
}

TEST(AnsiTemplate, WorkedExamples) {
    expect_rows(ansi_line, {
                               {"Disk: @D1" + esc + "[10Cx", "Disk: GAMES 1" + esc + "[06Cx"},
                               {"@D2" + esc + "[5Cx", "UTILS 2" + esc + "[5Cx"},
                               {"A @D1 B @D2", "A GAMES 1"},
                               {"A @D2 B @D1 C", "A GAMES 1 B GAMES 1 C"},
                               {"Disk: @d" + esc + "[2Cz", "Disk: UTILS 2[2Cz"},
                               // A colour change behind the macro stays as it is.
                               {"X @D1" + esc + "[0m", "X GAMES 1" + esc + "[0m"},
                           });
}

TEST(AnsiTemplate, LinesThatCannotHoldAWholeMacro) {
    expect_rows(ansi_line, {
                               {"@D", "UTILS 2"},
                               {"@d", "UTILS 2"},
                               {"ab @D", "ab UTILS 2"},
                               {"@D1", "GAMES 1"},
                               {"@", "@"},
                               {"x", "x"},
                               {"", ""},
                           });
}

TEST(AnsiTemplate, EscapeSequencesBehindAMacro) {
    expect_rows(ansi_line,
                {
                    {"1:@D1" + esc + "[20C2:@D2" + esc + "[20Cx", "1:GAMES 1" + esc + "[16C2:UTILS 2" + esc + "[16Cx"},
                    {"A@D1" + esc + "[0;37mCD", "AGAMES 1" + esc + "[0;37mCD"},  // a C after another sequence
                    {"A@D1" + esc + "[1mC", "AGAMES 1" + esc + "[1mC"},
                    {"A@D1" + esc + "[12", "AGAMES 1" + esc + "[12"},          // no final byte at all
                    {"A@D1" + esc + "[C", "AGAMES 1" + esc + "[C"},            // no count: nothing to shorten
                    {"A@D1" + esc + "[1234Cx", "AGAMES 1" + esc + "[1234Cx"},  // C beyond the sixth character
                    {"A@D1" + esc + "[5c!", "AGAMES 1" + esc + "[1c!"},        // small c, never below 1
                    {"A@D1 " + esc + "[10C", "AGAMES 1 " + esc + "[10C"},      // not right behind the macro
                    {"A@D1" + esc + "[010Cx", "AGAMES 1" + esc + "[006Cx"},    // the count keeps its width
                    {"A@D1" + esc + "[100Cx", "AGAMES 1" + esc + "[096Cx"},
                    {"A@D1" + esc + "[ 9Cx", "AGAMES 1" + esc + "[05Cx"},
                    {"A@D1" + esc + "[;;Cx", "AGAMES 1" + esc + "[01Cx"},    // no number counts as 0
                    {"A@D1" + esc + "[5.3Cx", "AGAMES 1" + esc + "[1.3Cx"},  // a count of columns, not 1.2999...
                    {"A@D1" + esc + "[4.6Cx", "AGAMES 1" + esc + "[0.6Cx"},  // ".6", one zero makes up the width
                });
}

TEST(AnsiTemplate, CursorForwardFollowsTheDescriptionLength) {
    const std::string cd_line = "1:@D1" + esc + "[20C2:@D2" + esc + "[20Cx";
    EXPECT_EQ(ansi_line(cd_line, "CD ONE", "CD TWO"), "1:CD ONE" + esc + "[17C2:CD TWO" + esc + "[17Cx");

    const std::string eight = "A@D2" + esc + "[8Cx";
    EXPECT_EQ(ansi_line(eight, "", std::string(20, 'L')), "A" + std::string(20, 'L') + esc + "[1Cx");
    EXPECT_EQ(ansi_line(eight, "", "AB"), "AAB" + esc + "[9Cx");
    // A shorter description makes the count grow; an extra digit is added rather than lost.
    EXPECT_EQ(ansi_line("A@D2" + esc + "[9Cx", "", "A"), "AA" + esc + "[11Cx");
    EXPECT_EQ(ansi_line("A@D2" + esc + "[7Cx", "", ""), "A" + esc + "[10Cx");
}

TEST(AnsiTemplate, ADescriptionHoldingTheMacroIsNotReplacedAgain) {
    EXPECT_EQ(ansi_line("A @D1 B", "X@D1Y", "Z"), "A X@D1Y B");
    EXPECT_EQ(ansi_line("A @D1 B @D2 C", "@D", "@d2"), "A @D B @d2 C");
    EXPECT_EQ(ansi_line("@D1 then @D2.", "@D2@D1", "Q"), "@D2@D1 then @D2.");  // line begins with a macro
    EXPECT_EQ(ansi_line("x @D2 y @D2 z", "ONE", "@D1"), "x @D1 y @D1 z");
}

}  // namespace
