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

void expect_shown(const Shown& directory) {
    names::EmulatorShortNames names;
    for (const auto& [host, dos_name] : directory) EXPECT_EQ(names.next(host), dos_name) << host;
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
