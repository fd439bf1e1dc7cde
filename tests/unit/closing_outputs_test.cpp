#include "outputs/closing_report.h"
#include "outputs/markers.h"
#include "rules/number_form.h"

#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(MarkerName, FirstEightCharactersOfTheDescription) {
    struct Case {
        std::string system_directory, description, name;
    };
    const std::vector<Case> cases = {
        {"C:\\RA", "CD/ROM VOL 2", "C:\\RA\\CD_ROM_V.cd"},
        {"C:\\RA", "GAMES", "C:\\RA\\GAMES.cd"},
        {"C:\\RA", "SHAREWARE 1994", "C:\\RA\\SHAREWAR.cd"},
        {"C:\\RA", "", "C:\\RA\\.cd"},  // entry 0: no description
        // The system directory stays as it is written.
        {"C:\\MY BBS\\RA", "DISK 1", "C:\\MY BBS\\RA\\DISK_1.cd"},
        {"C:/RA", "A/B", "C:/RA\\A_B.cd"},
        // The description cannot lead the marker out of the system directory.
        {"C:\\RA", "..\\..\\AUTOEXEC", "C:\\RA\\.._.._AU.cd"},
        {"C:\\RA", "D:\\DISK", "C:\\RA\\D__DISK.cd"},
        {"C:\\RA", "A:B", "C:\\RA\\A_B.cd"},
        {"C:\\RA", "X.Y*", "C:\\RA\\X.Y*.cd"},  // other characters stay as written
    };
    for (const Case& c : cases)
        EXPECT_EQ(outputs::marker_name(c.system_directory, c.description), c.name) << c.description;
}

TEST(NumberForm, SignPositionDigitsTrailingBlank) {
    EXPECT_EQ(rules::number_form(12), " 12 ");
    EXPECT_EQ(rules::number_form(0), " 0 ");
    EXPECT_EQ(rules::number_form(-7), "-7 ");
    EXPECT_EQ(rules::number_form(LLONG_MIN), "-9223372036854775808 ");
}

TEST(TotalForm, StaysInsideTheTotalsBox) {
    struct Case {
        long long total;
        std::string form;
    };
    const std::vector<Case> cases = {
        {0, " 0 "},
        {12, " 12 "},
        {9'999'999, " 9999999 "},
        {10'000'000, " 10000K "},
        {10'000'999, " 10000K "},  // whole thousands: never more than there are
        {123'456'789, " 123456K "},
        {999'999'999, " 999999K "},
        {1'000'000'000, " 1000M "},
        {999'999'999'999, " 999999M "},
        {1'000'000'000'000, " 1000G "},
        {LLONG_MAX, " 9223P "},
        {-10'000'000, "-10000K "},
        {LLONG_MIN, "-9223P "},
    };
    // Label (35 characters) from column 20: the form may take columns 55 to 63.
    constexpr std::size_t room = 63 - 55 + 1;
    for (const Case& c : cases) {
        EXPECT_EQ(outputs::total_form(c.total), c.form) << c.total;
        EXPECT_LE(outputs::total_form(c.total).size(), room) << c.total;
    }
}

}  // namespace
