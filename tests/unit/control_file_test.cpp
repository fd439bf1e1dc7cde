/*
 * These tests feed lines of a control file to the reader and check the tables it builds: disk
 * entries numbered from 1, drive roots by slot, and one header path. Lines are handled by their
 * keyword, and unknown ones are passed over. Bad input ends the reading with an exception, whose
 * type depends on the fault: a DOS error number, a bad group number with its line, or too many
 * entries. The last tests check the number and upper-case rules on their own.
 */
#include "rules/numbers.h"
#include "rules/text_rules.h"
#include "setup/read_control_file.h"

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/os/error_numbers.h"

namespace {

using model::ControlFile;
using setup::read_control_file;

// Gives nullopt when the lines are read without error. Only DosError is caught, so another
// exception, such as BadGroupNumber, leaves this function and fails the test that called it.
std::optional<os::ErrorNumber> error_of(const std::vector<std::string>& lines) {
    try {
        read_control_file(lines);
    } catch (const os::DosError& e) {
        return e.number;
    }
    return std::nullopt;
}

TEST(ControlFile, WorkedExampleGivesTheTables) {
    const ControlFile c = read_control_file({
        "; CD drives",
        "DRIVEPATH1 e:",
        "DRIVEPATH2 F:\\CD",
        "HDRPATH d:\\bbs\\hdr\\",
        "GROUP12 share\\index.txt@Shareware disk one",
        "AREA7 games\\files.lst@  Games collection",
        "group30 news\\readme.1st@News archive",
        "SPEED 4X",
        "AREA0 misc\\misc.txt@Never listed",
    });
    // Three of the four entry lines count, because AREA0 makes no entry. Entries are numbered by
    // their order in the file, not by group, so group 7 is entry 2.
    ASSERT_EQ(c.disk_count, 3);
    EXPECT_EQ(c.entry(1).group, 12);
    EXPECT_EQ(c.entry(1).probe_path, "SHARE\\INDEX.TXT");
    EXPECT_EQ(c.entry(1).description, "SHAREWARE DISK ONE");
    EXPECT_EQ(c.entry(2).group, 7);
    EXPECT_EQ(c.entry(2).probe_path, "GAMES\\FILES.LST");
    EXPECT_EQ(c.entry(2).description, "GAMES COLLECTION");
    EXPECT_EQ(c.entry(3).group, 30);
    EXPECT_EQ(c.entry(3).probe_path, "NEWS\\README.1ST");
    EXPECT_EQ(c.entry(3).description, "NEWS ARCHIVE");
    // Slots after the last entry stay blank up to the last one, 40, and may be looked up.
    for (int i : {4, 40}) {
        EXPECT_EQ(c.entry(i).group, 0) << i;
        EXPECT_EQ(c.entry(i).probe_path, "") << i;
    }
    EXPECT_EQ(model::description_of(c, 0), "");  // entry 0 is no disk
    EXPECT_EQ(c.drive_count, 2);
    EXPECT_EQ(c.drives[1], "E:\\");
    EXPECT_EQ(c.drives[2], "F:\\");
    EXPECT_EQ(c.hdrpath, "D:\\BBS\\HDR");
}

// One line and what entry 1 must hold after that line alone is read.
struct EntryCase {
    std::string line;
    int group;
    std::string probe_path;
    std::string description;
};

TEST(ControlFile, EntryLines) {
    // Just one blank after the number is dropped, so a second one becomes part of the probe path.
    // The first @ ends the path, and later ones belong to the description, which loses its leading
    // blanks but keeps its trailing ones. Halves round to the even number: 5.5 gives group 6, 4.5
    // gives group 4.
    const std::vector<EntryCase> cases = {
        {"AREA5 X\\Y.TXT@DISK", 5, "X\\Y.TXT", "DISK"},
        {"GROUP5 X\\Y.TXT@DISK", 5, "X\\Y.TXT", "DISK"},
        {"area5 x\\y.txt@disk", 5, "X\\Y.TXT", "DISK"},
        {"AREA5  X\\Y.TXT@DISK", 5, " X\\Y.TXT", "DISK"},
        {"AREA5.5 X@Y", 6, "X", "Y"},
        {"AREA4.5 X@Y", 4, "X", "Y"},
        {"AREA5 X@@TWO", 5, "X", "@TWO"},
        {"AREA5 X@", 5, "X", ""},
        {"AREA5 @DISK", 5, "", "DISK"},
        {"AREA5 X@   MY DISK  ", 5, "X", "MY DISK  "},
        {"AREA32767 X@Y", 32767, "X", "Y"},
        {"AREA32767.4 X@Y", 32767, "X", "Y"},
    };
    for (const auto& t : cases) {
        const ControlFile c = read_control_file({t.line});
        ASSERT_EQ(c.disk_count, 1) << t.line;
        EXPECT_EQ(c.entry(1).group, t.group) << t.line;
        EXPECT_EQ(c.entry(1).probe_path, t.probe_path) << t.line;
        EXPECT_EQ(c.entry(1).description, t.description) << t.line;
    }
}

TEST(ControlFile, LinesThatGiveNothing) {
    // A keyword counts only from the first column. An entry needs a number above zero before
    // rounding, so AREA-0.4 gives none. AREA and AREAS have no @ either, yet raise no error, since
    // the separator matters only for a line that makes an entry.
    for (const std::string line : {"AREA0 X@Y", "AREA-3 X@Y", "AREAS", "", " AREA5 X@Y", "; AREA5 X@Y", "SPEED 4X",
                                   "AREA", "GROUP", "AREA-0.4 X@Y", "GROUPAREA5 X@Y"}) {
        const ControlFile c = read_control_file({line});
        EXPECT_EQ(c.disk_count, 0) << line;
        EXPECT_EQ(c.drive_count, 0) << line;
        EXPECT_EQ(c.hdrpath, "") << line;
    }
    const ControlFile only_comments = read_control_file({"; one", ";two"});
    EXPECT_EQ(only_comments.disk_count, 0);
    EXPECT_EQ(only_comments.drive_count, 0);
}

TEST(ControlFile, AreaJustAboveZeroRoundsToGroupZeroButIsAnEntry) {
    // The test for an entry looks at the number before rounding.
    const ControlFile c = read_control_file({"AREA0.4 X@Y"});
    EXPECT_EQ(c.disk_count, 1);
    EXPECT_EQ(c.entry(1).group, 0);
}

// The slots list holds just the slots worth checking, as pairs of slot number and expected root.
struct DriveCase {
    std::vector<std::string> lines;
    int drive_count;
    std::vector<std::pair<int, std::string>> slots;
};

TEST(ControlFile, DriveLines) {
    const std::vector<DriveCase> cases = {
        {{"DRIVEPATH1 e:\\cdrom"}, 1, {{1, "E:\\"}}},
        {{"DRIVEPATH1e"}, 1, {{1, "E:\\"}}},
        {{"DRIVEPATH1=E:"}, 1, {{1, "=:\\"}}},
        {{"DRIVEPATH1"}, 1, {{1, ":\\"}}},
        {{"DRIVEPATH2 F:"}, 2, {{1, ":\\"}, {2, "F:\\"}}},
        {{"DRIVEPATH0 E:"}, 0, {{0, "E:"}, {1, ""}}},
        {{"DRIVEPATHX E:"}, 0, {{0, "E:"}, {1, ""}}},
        {{"DRIVEPATH1 E:", "DRIVEPATH1 G:"}, 1, {{1, "G:\\"}}},
        {{"DRIVEPATH2 F:", "DRIVEPATH1 E:"}, 2, {{1, "E:\\"}, {2, "F:\\"}}},
        {{"DRIVEPATH9 Z:", "DRIVEPATH1 E:"}, 9, {{1, "E:\\"}, {2, ":\\"}, {9, "Z:\\"}}},
    };
    for (const auto& t : cases) {
        const ControlFile c = read_control_file(t.lines);
        EXPECT_EQ(c.drive_count, t.drive_count) << t.lines.front();
        for (const auto& [slot, root] : t.slots) EXPECT_EQ(c.drives[slot], root) << t.lines.front() << " slot " << slot;
    }
}

TEST(ControlFile, HeaderPathLines) {
    // A value of one character gains a colon, and a trailing backslash is cut. The colon comes
    // first: a lone backslash becomes \: instead of being cut to nothing.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"HDRPATH D", "D:"},   {"HDRPATH D:\\", "D:"},           {"HDRPATH D:\\BBS\\HDR\\", "D:\\BBS\\HDR"},
        {"HDRPATH \\", "\\:"}, {"hdrpath   e:\\hdr", "E:\\HDR"}, {"HDRPATH", ""},
    };
    for (const auto& [line, value] : cases) EXPECT_EQ(read_control_file({line}).hdrpath, value) << line;
    EXPECT_EQ(read_control_file({"HDRPATH C:\\A", "HDRPATH D:\\B\\"}).hdrpath, "D:\\B");
}

TEST(ControlFile, MalformedLinesFailWithTheirErrorNumbers) {
    // A group must fit a signed 16-bit number after rounding: 32767.5 rounds to 32768 and
    // overflows, while 32767.4 is accepted above. An entry without @ is an illegal function call,
    // even when good entries come before it.
    const std::vector<std::pair<std::vector<std::string>, os::ErrorNumber>> cases = {
        {{"AREA5 X\\Y.TXT"}, os::error::illegal_function_call},
        {{"DRIVEPATH"}, os::error::illegal_function_call},
        {{"AREA32768 X@Y"}, os::error::overflow},
        {{"AREA32767.5 X@Y"}, os::error::overflow},
        {{"GROUP99999999999 X@Y"}, os::error::overflow},
        {{"AREA5 X@Y", "AREA6 NO SEPARATOR"}, os::error::illegal_function_call},
    };
    for (const auto& [lines, number] : cases) EXPECT_EQ(error_of(lines), number) << lines.back();
}

// A number that would read as 0 by accident (group 0 is the board's local areas) stops the
// reading, naming the line; a 0 written as such is read as before.
TEST(ControlFile, AGroupNumberThatWouldReadAsZeroByAccidentIsRefused) {
    // There are two faults: the keyword is followed by a blank, tab, plus sign or point where a
    // digit should be, or the number is followed by something other than a blank, the end of the
    // line included. AREA5E2 is of the second kind, as the number stops at the E.
    const struct {
        std::string line;
        std::string fault;
    } cases[] = {
        {"GROUP 20 WINDOWS_\\COLLECTI.TXT@CICA", "no group number right after GROUP"},
        {"AREA 5 X\\Y.TXT@DISK", "no group number right after AREA"},
        {"AREA\t5 X@Y", "no group number right after AREA"},
        {"AREA+5 X@Y", "no group number right after AREA"},
        {"AREA.5 X@Y", "no group number right after AREA"},
        {"AREA12SHARE.ID@SHAREWARE", "no blank after the group number of AREA"},
        {"AREA5X@MY DISK", "no blank after the group number of AREA"},
        {"GROUP5\tX@Y", "no blank after the group number of GROUP"},
        {"AREA5E2 X@Y", "no blank after the group number of AREA"},
        {"GROUP7", "no blank after the group number of GROUP"},
    };
    for (const auto& c : cases) {
        try {
            read_control_file({"; disks", "DRIVEPATH1 E:", c.line});
            ADD_FAILURE() << c.line << " was read";
        } catch (const setup::BadGroupNumber& bad) {
            EXPECT_EQ(setup::bad_group_number_line(bad), "VOLSWP.CTL line 3: " + c.fault) << c.line;
        }
    }
    // A point after a digit is still part of the number, so fractions pass this check.
    EXPECT_EQ(read_control_file({"AREA0.4 X@Y", "AREA5.5 X@Y"}).disk_count, 2);
}

TEST(ControlFile, FortyEntriesFitAndAFortyFirstIsRefused) {
    std::vector<std::string> lines;
    for (int i = 1; i <= 40; ++i) lines.push_back("AREA" + std::to_string(i) + " P" + std::to_string(i) + "@D");
    const ControlFile c = read_control_file(lines);
    EXPECT_EQ(c.disk_count, 40);
    EXPECT_EQ(c.entry(40).group, 40);
    EXPECT_EQ(c.entry(40).probe_path, "P40");

    // With the table full, lines that make no entry must still be read without being refused; only
    // a real 41st entry throws.
    lines.push_back("; a comment does not count");
    lines.push_back("AREA0 NOT@COUNTED");
    EXPECT_EQ(read_control_file(lines).disk_count, 40);

    lines.push_back("GROUP41 P41@D");
    EXPECT_THROW(read_control_file(lines), setup::TooManyDiskEntries);
}

TEST(ControlFile, EntryNumbersFollowTheOrderOfEntryLines) {
    // The drive line between the two entries uses up no entry number.
    const ControlFile c = read_control_file({"AREA2 B@SECOND", "DRIVEPATH1 E:", "GROUP1 A@FIRST"});
    EXPECT_EQ(c.entry(1).description, "SECOND");
    EXPECT_EQ(c.entry(2).description, "FIRST");
}

TEST(LeadingNumber, Table) {
    // The longest number at the start counts, and text without one gives 0. Blanks, tabs and line
    // feeds are skipped first, but a carriage return is not. A sign must touch its digits, and
    // exponents and hex are not understood: 5E2 gives 5 and 0x10 gives 0.
    const std::vector<std::pair<std::string, double>> cases = {
        {"5", 5},       {"12 rest", 12}, {"  \t\n7x", 7},  {"+3", 3},  {"-3", -3},  {"5.5", 5.5},
        {"5.", 5},      {".5", 0.5},     {"-.25", -0.25},  {"5E2", 5}, {"5e2", 5},  {"0x10", 0},
        {"", 0},        {"abc", 0},      {"-", 0},         {".", 0},   {" - 5", 0}, {"\r5", 0},
        {"1.2.3", 1.2}, {"007", 7},      {"32768", 32768}, {"1,5", 1},
    };
    for (const auto& [text, value] : cases) EXPECT_DOUBLE_EQ(rules::leading_number(text), value) << '"' << text << '"';
}

TEST(RoundHalfEven, Table) {
    // Ties go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4, and negative values mirror
    // this. A result of -0.0 for -0.5 would pass as well, since it compares equal to 0.
    const std::vector<std::pair<double, double>> cases = {
        {0.5, 0},   {1.5, 2}, {2.5, 2},         {3.5, 4},           {-0.5, 0},       {-1.5, -2},
        {-2.5, -2}, {2.4, 2}, {2.6, 3},         {-2.6, -3},         {4.5, 4},        {5.5, 6},
        {0, 0},     {40, 40}, {32767.5, 32768}, {-32768.5, -32768}, {0.49999999, 0},
    };
    for (const auto& [value, rounded] : cases) EXPECT_EQ(rules::round_half_even(value), rounded) << value;
}

TEST(UpperCase, OnlyAToZChange) {
    EXPECT_EQ(rules::upper_case("ra=c:\\bbs"), "RA=C:\\BBS");
    // The characters next to the letter ranges, { after z, ` before a and @ before A, must stay,
    // as must bytes above 127, whatever letters a code page gives them.
    EXPECT_EQ(rules::upper_case("\x82\xE9 z{}`@"), "\x82\xE9 Z{}`@");
}

}  // namespace
