// The pure rules of DOS paths and command texts: splitting, dots, name choice, wildcards,
// 8.3 names, and the built-in interpreter's reading of a command text.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dos/dos_path.h"
#include "platform/os/error_numbers.h"
#include "platform/shell/command_text.h"

namespace {

using rules::Names;

// Checks, table by table, the rules that take DOS paths and command texts apart, without touching
// a disk. A path text becomes a drive, a rooted flag and names; dots are then resolved against a
// base directory, and names are chosen, matched or shortened. A command text becomes a word,
// arguments, switches and an output file. The helper here puts each name in brackets, so an empty
// list gives "" and the names A and B cannot pass for the one name AB.
std::string joined(const Names& names) {
    std::string s;
    for (const auto& n : names) s += "[" + n + "]";
    return s;
}

// The parser capitalises the drive letter but leaves the names as written: e:share/index.txt gives
// E and [share]. Both slashes separate, and a doubled or trailing one adds no empty name. "C:" is
// not rooted, "C:\" is. The . and .. steps stay in the list, to be resolved by apply_dots.
TEST(DosPathParse, SplitsDriveRootAndNames) {
    const struct {
        const char* text;
        char drive;  // 0: none
        bool rooted;
        const char* names;
    } cases[] = {
        {"E:\\SHARE\\INDEX.TXT", 'E', true, "[SHARE][INDEX.TXT]"},
        {"e:share/index.txt", 'E', false, "[share][index.txt]"},
        {"x.lax", 0, false, "[x.lax]"},
        {"\\RA\\FILES", 0, true, "[RA][FILES]"},
        {"/ra/files/", 0, true, "[ra][files]"},
        {"C:\\UTIL\\\\volswp.ctl", 'C', true, "[UTIL][volswp.ctl]"},  // two backslashes in a row
        {"C:", 'C', false, ""},
        {"C:\\", 'C', true, ""},
        {"..\\.\\a", 0, false, "[..][.][a]"},
        {"", 0, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const dos::DosPath p = dos::parse_dos_path(c.text);
        EXPECT_EQ(p.drive.value_or('\0'), c.drive);
        EXPECT_EQ(p.rooted, c.rooted);
        EXPECT_EQ(joined(p.names), c.names);
    }
}

TEST(DosPathParse, BadNamesGive64) {
    for (const char* text : {"1:\\x", "C:\\a:b", "C:\\a|b", "C:\\a<b", "C:\\a\"b", "C:\\a\tb", "FDB*.HDR", "a?c"}) {
        SCOPED_TRACE(text);
        try {
            dos::parse_dos_path(text);
            ADD_FAILURE() << "accepted";
        } catch (const os::DosError& e) {
            EXPECT_EQ(e.number, os::error::bad_file_name);
        }
    }
    // The same wildcard that is refused above passes once the caller asks for it.
    EXPECT_EQ(joined(dos::parse_dos_path("C:\\HDR\\FDB*.HDR", dos::Wildcards::allowed).names), "[HDR][FDB*.HDR]");
}

// A .. with nothing left to remove has no effect: from RA, the first of three empties the list,
// the other two do nothing, and X then gives [X].
TEST(DosPathDots, DotDotNeverClimbsAboveTheRoot) {
    const struct {
        Names base;
        Names names;
        const char* result;
    } cases[] = {
        {{"RA", "FILES"}, {"..", "TXT"}, "[RA][TXT]"},
        {{}, {"..", "..", "RA"}, "[RA]"},
        {{"RA"}, {"..", "..", "..", "X"}, "[X]"},
        {{"RA"}, {".", "FILES", "."}, "[RA][FILES]"},
        {{"A", "B"}, {"..", ".."}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(joined(dos::apply_dots(c.base, c.names)), c.result);
}

TEST(DosPathNames, ExactMatchWinsElseFirstInByteOrder) {
    const std::vector<std::string> names = {"ABC.TXT", "Abc.Txt", "abc.txt", "other"};
    EXPECT_EQ(rules::choose_name("abc.txt", names), "abc.txt");
    EXPECT_EQ(rules::choose_name("Abc.Txt", names), "Abc.Txt");
    // No name matches exactly, but three match with case ignored. ABC.TXT wins because B (66)
    // comes before b (98).
    EXPECT_EQ(rules::choose_name("aBC.txt", names), "ABC.TXT");
    EXPECT_EQ(rules::choose_name("OTHER", names), "other");
    EXPECT_FALSE(rules::choose_name("abc.tx", names));
    EXPECT_FALSE(rules::same_name_ignoring_case("\xe4", "\xc4"));  // only a to z fold
}

// A ? may stand for no character at the end of the name part, so FDB?.HDR takes FDB.HDR, but never
// for two, so FDB12.HDR fails. *.* takes a name without an extension, while FDB*.HDR insists on
// its own.
TEST(DosPathPattern, MatchesAsDosDoes) {
    const struct {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"FDB*.HDR", "FDB1.HDR", true},
        {"FDB*.HDR", "fdb12.hdr", true},
        {"FDB*.HDR", "FDB.HDR", true},
        {"FDB*.HDR", "XFDB1.HDR", false},
        {"FDB*.HDR", "FDB1.HDR.BAK", false},
        {"FDB*.HDR", "FDB1", false},
        {"*.*", "README", true},
        {"*", "notes.txt", true},
        {"volswp.ctl", "VOLSWP.CTL", true},
        {"volswp.ctl", "volswp.ctl.old", false},
        {"FDB?.HDR", "FDB1.HDR", true},
        {"FDB?.HDR", "FDB.HDR", true},
        {"FDB?.HDR", "FDB12.HDR", false},
        {"A?C", "abc", true},
        {"*.TXT", "notes.txt", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dos::matches_pattern(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

// The result has 12 characters: eight for the name, a blank, three for the extension. A name that
// does not fit is cut so that it, the ~ and the number fill eight: number 2 leaves six letters
// (LONG_F~2), number 12 leaves five (ABCDE~12). Blanks and a leading dot are dropped, and the last
// dot starts the extension.
TEST(DosPathListingName, EightThreeAndShortForms) {
    const struct {
        const char* name;
        int number;
        const char* shown;
    } cases[] = {
        {"FDB1.HDR", 1, "FDB1     HDR"},
        {"fdb12.hdr", 1, "FDB12    HDR"},
        {"README", 1, "README      "},
        {"volswp-e2e.tmp", 1, "VOLSWP~1 TMP"},
        {"long_filename.html", 2, "LONG_F~2 HTM"},
        {"a b.txt", 1, "AB~1     TXT"},
        {"archive.tar.gz", 1, "ARCHIV~1 GZ "},
        {".profile", 1, "PROFIL~1    "},
        {"abcdefghij", 12, "ABCDE~12    "},
    };
    for (const auto& c : cases) EXPECT_EQ(dos::dir_listing_name(c.name, c.number), c.shown) << c.name;
    EXPECT_EQ(dos::full_dos_path('c', {}), "C:\\");
    EXPECT_EQ(dos::full_dos_path('C', {"srv", "Ra"}), "C:\\SRV\\RA");
}

// "E:\" and the names with their backslashes: 80 characters in all is the most DOS opens.
TEST(DosPathLength, EightyCharactersDriveAndNameIncluded) {
    // Builds one-letter directories, which count two characters each with their backslash, and a
    // last name of the given length: 3 + 2 * names + last in all.
    const auto path_of = [](std::size_t names, std::size_t last) {
        rules::Names out(names, "A");
        out.emplace_back(last, 'P');
        return out;
    };
    EXPECT_TRUE(dos::fits_dos_path({}));
    EXPECT_TRUE(dos::fits_dos_path(path_of(0, 77)));   // E:\ and 77
    EXPECT_FALSE(dos::fits_dos_path(path_of(0, 78)));  // 81
    EXPECT_TRUE(dos::fits_dos_path(path_of(36, 5)));   // 3 + 36 * 2 + 5 = 80
    EXPECT_FALSE(dos::fits_dos_path(path_of(36, 6)));
    EXPECT_FALSE(dos::fits_dos_path(path_of(1000, 5)));
}

// A switch needs no blank before it: C:\volswp.ctl/s gives the argument and S. Words and switches
// are capitalised, arguments are not. Pipes and & have no meaning here and stay in the text, and
// of two > signs the first stays in the word.
TEST(CommandTextParse, SplitsAtTheLastGreaterThan) {
    const struct {
        const char* text;
        const char* word;
        std::vector<std::string> arguments;
        std::vector<std::string> switches;
        const char* output;  // nullptr: none
    } cases[] = {
        {"set>x.lax", "SET", {}, {}, "x.lax"},
        {"cd>drv", "CD", {}, {}, "drv"},
        {"attrib C:\\volswp.ctl/s>where.ctl", "ATTRIB", {"C:\\volswp.ctl"}, {"S"}, "where.ctl"},
        {"DIR C:\\RA\\FILES\\HDR\\FDB*.HDR>x.lax", "DIR", {"C:\\RA\\FILES\\HDR\\FDB*.HDR"}, {}, "x.lax"},
        {"  vol  E: > x.lax ", "VOL", {"E:"}, {}, "x.lax"},
        {"cd\\", "CD", {"\\"}, {}, nullptr},
        {"dir/w /p", "DIR", {}, {"W", "P"}, nullptr},
        {"cd>a>b", "CD>A", {}, {}, "b"},
        {"set|del *.*>out", "SET|DEL", {"*.*"}, {}, "out"},
        {"vol E: & del x>y", "VOL", {"E:", "&", "del", "x"}, {}, "y"},
        {"set>", "SET", {}, {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const shell::CommandText t = shell::parse_command_text(c.text);
        EXPECT_EQ(t.word, c.word);
        EXPECT_EQ(t.arguments, c.arguments);
        EXPECT_EQ(t.switches, c.switches);
        // "set>" has an output file with an empty name, which is not the same as having none, so
        // the two are checked apart.
        if (c.output) EXPECT_EQ(t.output_file.value_or("(none)"), c.output);
        else EXPECT_FALSE(t.output_file);
    }
}

}  // namespace
