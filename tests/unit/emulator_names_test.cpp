// The names DOS inside Debian's dosbox shows for long host names and long ISO 9660 names. The
// directories here are ones the emulator listed, with their entries in the order the host
// gave them; the names are what its DIR showed.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/names/emulator_names.h"

namespace {

using Shown = std::vector<std::pair<std::string, std::string>>;  // host name, DOS name

// An empty DOS name: the emulator shows none.
void expect_shown(const Shown& directory, names::Emulator emulator = names::Emulator::dosbox_074) {
    names::EmulatorShortNames names(emulator);
    for (const auto& [host, dos_name] : directory) EXPECT_EQ(names.next(host).value_or(""), dos_name) << host;
}

TEST(EmulatorShortNames, NumbersLongNamesInTheDirectorysOrderByTheirFirstCharacters) {
    expect_shown({{"Collection Index 1995.txt", "COLLEC~1.TXT"},
                  {"Collectible.txt", "COLLEC~2.TXT"},
                  {"COLLECTOR.TXT.bak", "COLLEC~3.BAK"},
                  {"collection zz.txt", "COLLEC~4.TXT"},
                  {"Collec.tion", "COLLEC~5.TIO"},
                  {"Collection Index 1996.txt", "COLLEC~6.TXT"}});
}

TEST(EmulatorShortNames, WhichNamesAreLongAndTheirShortForms) {
    const std::pair<const char*, const char*> cases[] = {
        {"notes.txt", "NOTES.TXT"},
        {"a b.txt", "AB~1.TXT"},
        {"a.b.c", "A.B.C"},
        {"a..b", "A..B"},
        {"trail.", "TRAIL"},
        {"x y", "XY~1"},
        {".hidden", "HIDDEN~1"},
        {"..dots.txt", "DOTS~1.TXT"},
        {"12345678.1234", "123456~1.123"},
        {"verylongbase.x.y", "VERYLO~1.Y"},
        {"a.b c.txt", "A~1.TXT"},
        {"abcdefghi.t x", "ABCDEF~1.TX"},
        {"x+y.txt", "X+Y.TXT"},
        {"Long Directory Name", "LONGDI~1"},
        {"longfilename.text", "LONGFI~1.TEX"},
        {"readme.first.txt", "README~1.TXT"},
    };
    for (const auto& [host, shown] : cases) EXPECT_EQ(names::EmulatorShortNames().next(host), shown) << host;
}

TEST(EmulatorShortNames, FollowsTheEmulatorsSearchWhereItsNumbersRepeatOrSkip) {
    // Its search of the sorted short forms compares only so many characters: AB10 is taken
    // for one of AB1~1's, and ABCD10 is not found beside ABCD1~1.
    expect_shown({{"a b 7.txt", "AB7~1.TXT"},
                  {"a b 6.txt", "AB6~1.TXT"},
                  {"abc d8.txt", "ABCD8~1.TXT"},
                  {"abc d5.txt", "ABCD5~1.TXT"},
                  {"a b 4.txt", "AB4~1.TXT"},
                  {"a b 5.txt", "AB5~1.TXT"},
                  {"abc d9.txt", "ABCD9~1.TXT"},
                  {"abc d3.txt", "ABCD3~1.TXT"},
                  {"a b 11.txt", "AB11~1.TXT"},
                  {"abc d11.txt", "ABCD11~1.TXT"},
                  {"a b 2.txt", "AB2~1.TXT"},
                  {"abc d2.txt", "ABCD2~1.TXT"},
                  {"sub", "SUB"},
                  {"abc d4.txt", "ABCD4~1.TXT"},
                  {"abc d6.txt", "ABCD6~1.TXT"},
                  {"a b 1.txt", "AB1~1.TXT"},
                  {"a b 9.txt", "AB9~1.TXT"},
                  {"abcd.efgh", "ABCD~1.EFG"},
                  {"a b 3.txt", "AB3~1.TXT"},
                  {"abc d1.txt", "ABCD1~1.TXT"},
                  {"abc d7.txt", "ABCD7~1.TXT"},
                  {"a b 8.txt", "AB8~1.TXT"},
                  {"a b 10.txt", "AB10~2.TXT"},
                  {"abc d10.txt", "ABCD10~1.TXT"}});
    // After nine of one start the tenth is COLLE~10, which the search for the next ones does
    // not reach: they are COLLE~10 too.
    Shown tenth;
    for (int i = 1; i <= 9; ++i)
        tenth.emplace_back("Collection " + std::to_string(i) + ".txt", "COLLEC~" + std::to_string(i) + ".TXT");
    tenth.emplace_back("colle x.txt", "COLLEX~1.TXT");
    for (int i = 10; i <= 12; ++i) tenth.emplace_back("Collection " + std::to_string(i) + ".txt", "COLLE~10.TXT");
    expect_shown(tenth);
    // An 8.3 name that an earlier long name's short form already is gets one of its own.
    expect_shown({{"a b.txt", "AB~1.TXT"}, {"AB~1.TXT", "AB~1~2.TXT"}});
    // Only the whole name is matched: 8.3 names alike but for their last character keep theirs.
    expect_shown({{"FDB10001.HDR", "FDB10001.HDR"}, {"FDB10001.HDX", "FDB10001.HDX"}, {"FDB1.HDR", "FDB1.HDR"}});
}

// One directory, in the order the host gave its entries, and what each emulator's DIR listed
// for them: dosbox 0.74, dosbox-staging 0.82.2 and DOSBox-X 2026.08.02 as they listed it; the
// column of dosbox-staging 0.83 is 0.82's with each name first turned from UTF-8 into code page
// 437, a name that cannot be has none. Staging's DIR does not list a name with a dot first
// (none here); it is still opened by its short name. "." and ".." come where the host gave them.
TEST(EmulatorShortNames, EachEmulatorsDirListsAHostDirectoryItsOwnWay) {
    using names::Emulator;
    using Name = std::optional<std::string>;
    const Name none;
    const Emulator emulators[] = {Emulator::dosbox_074, Emulator::dosbox_staging_082, Emulator::dosbox_staging,
                                  Emulator::dosbox_x};
    const struct {
        std::string host;
        Name shown[4];
    } directory[] = {
        {"\xE6\x97\xA5\xE6\x9C\xAC.txt", {"\xE6\x97\xA5\xE6\x9C\xAC.TXT", "\xE6\x97\xA5\xE6\x9C\xAC.TXT", none, none}},
        {"a..b", {"A..B", "A..B", "A..B", "A~1.B"}},
        {"trail.", {"TRAIL", "TRAIL", "TRAIL", "TRAIL"}},
        {"..dots.txt", {"DOTS~1.TXT", none, none, "DOTS~1.TXT"}},
        {"readme.first.txt", {"README~1.TXT", "README~1.TXT", "README~1.TXT", "README~1.TXT"}},
        {"semi;colon;long.name", {"SEMI;C~1.NAM", "SEMI;C~1.NAM", "SEMI;C~1.NAM", "SEMI_C~1.NAM"}},
        {".hidden", {"HIDDEN~1", none, none, "HIDDEN~1"}},
        {"lt<gt>.x", {"LT<GT>.X", "LT<GT>.X", "LT<GT>.X", "LT_GT_~1.X"}},
        {"caf\xC3\xA9.txt", {"CAF\xC3\xA9.TXT", "CAF\xC3\xA9.TXT", "CAF\x82.TXT", "CAF\x82.TXT"}},
        {"na\xC3\xAFve", {"NA\xC3\xAFVE", "NA\xC3\xAFVE", "NA\x8BVE", "NA\x8BVE"}},
        {"p|q.txt", {"P|Q.TXT", "P|Q.TXT", "P|Q.TXT", "P_Q~1.TXT"}},
        {"Collection Index 1995.txt", {"COLLEC~1.TXT", "COLLEC~1.TXT", "COLLEC~1.TXT", "COLLEC~1.TXT"}},
        {"comma,x.txt", {"COMMA,X.TXT", "COMMA,X.TXT", "COMMA,X.TXT", "COMMA_~1.TXT"}},
        {"NOTES.TXT", {"NOTES.TXT", "NOTES.TXT", "NOTES.TXT", "NOTES.TXT"}},
        {"x.y.z.txt", {"X~1.TXT", "X~1.TXT", "X~1.TXT", "X~1.TXT"}},
        {".", {none, none, none, none}},
        {"a.b.c", {"A.B.C", "A.B.C", "A.B.C", "A~2.C"}},
        {"Collection 1996.txt", {"COLLEC~2.TXT", "COLLEC~2.TXT", "COLLEC~2.TXT", "COLLEC~2.TXT"}},
        {"q\"uote", {"Q\"UOTE", "Q\"UOTE", "Q\"UOTE", "Q_UOTE~1"}},
        {"lat\xE9.txt", {"LAT\xE9.TXT", "LAT\xE9.TXT", none, none}},
        {"a=b.txt", {"A=B.TXT", "A=B.TXT", "A=B.TXT", "A_B~3.TXT"}},
        {"mixed.Tx", {"MIXED.TX", "MIXED.TX", "MIXED.TX", "MIXED.TX"}},
        {"\xC3\x89"
         "clair.txt",
         {"\xC3\x89"
          "CLAIR.TXT",
          "\xC3\x89"
          "CLAIR.TXT",
          "\x90"
          "CLAIR.TXT",
          "\x90"
          "CLAIR.TXT"}},
        {".a.b", {".A.B", none, none, "A~3.B"}},
        {"Collection \xE2\x82\xAC 1995.txt", {"COLLEC~3.TXT", "COLLEC~3.TXT", none, none}},
        {"x+y.txt", {"X+Y.TXT", "X+Y.TXT", "X+Y.TXT", "X_Y~2.TXT"}},
        {"\xC3\xB1", {"\xC3\xB1", "\xC3\xB1", "\xA4", "\xA4"}},
        {"x y.txt", {"XY~2.TXT", "XY~2.TXT", "XY~2.TXT", "XY~1.TXT"}},
        {"col:on.txt", {"COL:ON.TXT", "COL:ON.TXT", "COL:ON.TXT", "COL_ON~1.TXT"}},
        {"notes.txt", {"NOTES~1.TXT", "NOTES~1.TXT", "NOTES~1.TXT", "NOTES~1.TXT"}},
        {"..", {none, none, none, none}},
        {"semi;c.txt", {"SEMI;C.TXT", "SEMI;C.TXT", "SEMI;C.TXT", "SEMI_C~2.TXT"}},
        {"a[1].txt", {"A[1].TXT", "A[1].TXT", "A[1].TXT", "A_1_~1.TXT"}},
        {"ab.", {"AB", "AB", "AB", "AB"}},
        {"a]b", {"A]B", "A]B", "A]B", "A_B~4"}},
        {"\xC2\xBD.txt", {"\xC2\xBD.TXT", "\xC2\xBD.TXT", "\xAB.TXT", "\xAB.TXT"}},
    };
    for (std::size_t column = 0; column < std::size(emulators); ++column) {
        SCOPED_TRACE(column);
        names::EmulatorShortNames short_names(emulators[column]);
        for (const auto& entry : directory) {
            Name listed = short_names.next(entry.host);
            if (!names::listed_by_dir(entry.host, emulators[column])) listed.reset();
            EXPECT_EQ(listed, entry.shown[column]) << entry.host;
        }
    }
}

TEST(EmulatorShortNames, AHiddenOrUnshownNameAndDosboxXsNumbers) {
    using names::Emulator;
    // Staging hides a name with a dot first from DIR but names it, and numbers it, as 0.74 does.
    names::EmulatorShortNames staging(Emulator::dosbox_staging);
    EXPECT_EQ(staging.next(".hidden"), "HIDDEN~1");
    EXPECT_EQ(staging.next(".hidden file"), "HIDDEN~2");
    EXPECT_FALSE(names::listed_by_dir(".hidden", Emulator::dosbox_staging_082));
    EXPECT_TRUE(names::listed_by_dir(".hidden", Emulator::dosbox_x));
    EXPECT_TRUE(names::listed_by_dir("hidden.", Emulator::dosbox_staging));
    // A name DOSBox-X cannot show takes no number: the next long one of its start is ~3, as it
    // listed them.
    expect_shown({{"Collection 3.txt", "COLLEC~1.TXT"},
                  {"Collection 4.txt", "COLLEC~2.TXT"},
                  {"Collection \xE2\x82\xAC 1.txt", ""},
                  {"Collection 2.txt", "COLLEC~3.TXT"}},
                 Emulator::dosbox_x);
    // DOSBox-X looks for an 8.3 name among the names so far with "." and ".." where the host
    // gave them, by a search that takes them for sorted: here it misses the earlier NOTES.TXT
    // and shows both by that name, as it showed X.TXT twice; 0.74 leaves them out and finds it.
    const Shown dots_between = {{"NOTES.TXT", "NOTES.TXT"}, {".", ""}, {"..", ""}, {"notes.txt", "NOTES.TXT"}};
    expect_shown(dots_between, Emulator::dosbox_x);
    expect_shown({{"NOTES.TXT", "NOTES.TXT"}, {".", ""}, {"..", ""}, {"notes.txt", "NOTES~1.TXT"}});
    // Alone, a.b.c is A~1.C, and the "~2" of a=b.txt is for the start they share, "A".
    expect_shown({{"a.b.c", "A~1.C"}, {"x+y.txt", "X_Y~1.TXT"}, {"a=b.txt", "A_B~2.TXT"}, {"a[1].txt", "A_1_~1.TXT"}},
                 Emulator::dosbox_x);
}

TEST(CodePage437Name, TurnsUtf8IntoTheCodePageOrGivesNone) {
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"plain.txt", "plain.txt"},
        {"\xC3\xA9\xC3\x89", "\x82\x90"},
        {"\xCE\xA9\xE2\x96\x91\xC2\xA0", "\xEA\xB0\xFF"},  // the last character of the page
        {"\xC3\x87", "\x80"},                              // and its first
        {"\xE2\x82\xAC", std::nullopt},                    // no euro sign in 437
        {"\xE9", std::nullopt},                            // Latin-1, no UTF-8
        {"\xC3", std::nullopt},                            // cut short
        {"\xC1\xA9", std::nullopt},                        // an overlong form
        {"\xED\xA0\x80", std::nullopt},                    // a surrogate
    };
    for (const auto& [utf8, page] : cases)
        EXPECT_EQ(names::code_page_437_name(utf8), page) << testing::PrintToString(utf8);
}

TEST(EmulatorIsoName, EachEmulatorCutsALongNameItsOwnWay) {
    // 0.74 cuts the part before the first dot to 8 and the whole to 12; dosbox-staging (0.82
    // and 0.83 alike) and DOSBox-X with its long names off cut what follows that dot to 3 and
    // a name without a dot to 8. Both columns are what each emulator's DIR listed.
    using names::Emulator;
    const struct {
        const char* plain;
        const char* dosbox_074;
        const char* staging;  // and DOSBox-X
    } cases[] = {
        {"COLLECTION_INDEX_1995.TXT", "COLLECTI.TXT", "COLLECTI.TXT"},
        {"LONGFILENAME.TEXT", "LONGFILE.TEX", "LONGFILE.TEX"},
        {"LONG_DIRECTORY_NAME", "LONG_DIRECTO", "LONG_DIR"},
        {"readme.first.txt", "readme.first", "readme.fir"},
        {"README_FIRST.TXT", "README_F.TXT", "README_F.TXT"},
        {"ABCDEFGHIJ.K", "ABCDEFGH.K", "ABCDEFGH.K"},
        {"A.LONGEXTENSION", "A.LONGEXTENS", "A.LON"},
        {"NOEXTENSION", "NOEXTENSION", "NOEXTENS"},
        {"SHORT.TXT", "SHORT.TXT", "SHORT.TXT"},
        {"SHORT", "SHORT", "SHORT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plain);
        EXPECT_EQ(names::emulator_iso_name(c.plain), c.dosbox_074);
        EXPECT_EQ(names::emulator_iso_name(c.plain, Emulator::dosbox_074), c.dosbox_074);
        for (const Emulator e : {Emulator::dosbox_staging_082, Emulator::dosbox_staging, Emulator::dosbox_x})
            EXPECT_EQ(names::emulator_iso_name(c.plain, e), c.staging);
    }
}

TEST(EmulatorIsoName, DosboxXsLongNamesOnNumberShortNamesByTheirPlaceInTheDirectory) {
    // What DOSBox-X 2026.08.02 listed with lfn = true for images of genisoimage -l
    // -relaxed-filenames and -iso-level 4 (several dots, "+" and small letters from level 4).
    const struct {
        const char* plain;
        std::size_t index;
        std::optional<std::string> shown;
    } cases[] = {
        {"A B.TXT", 3, "A_B~3.TXT"},
        {"ABCDEFGHIJ.K", 4, "ABCDEF~4.K"},
        {"COLLECTION_INDEX_1995.TXT", 5, "COLLEC~5.TXT"},
        {"LONGFILENAME.TEXT", 6, "LONGFI~6.TEX"},
        {"LONG_DIRECTORY_NAME", 7, "LONG_D~7"},
        {"README_FIRST000.TXT", 10, "READM~10.TXT"},
        {"readme.first.txt", 11, "READM~11.TXT"},
        {"a b.txt", 10, "A_B~10.TXT"},
        {"INNER_FILE_NAME.DATA", 3, "INNER_~3.DAT"},
        {"a.b.c", 3, "AB~3.C"},
        {"x+y.txt", 5, "X_Y~5.TXT"},
        {"SHORT.TXT", 9, std::nullopt},
        {"short.txt", 4, std::nullopt},
        {"NOEXT", 4, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(names::indexed_iso_short_name(c.plain, c.index), c.shown) << c.plain;
}

}  // namespace
