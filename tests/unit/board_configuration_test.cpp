/*
 * These tests pin down how header and text directories are worked out from a board's
 * configuration. A base string is first turned into a full directory plus a key, and a key of that
 * kind is then compared with lines of drive substitutions, which may move the directory to another
 * drive. The last tests cut the strings such work starts from out of a raw configuration image,
 * where each is a length byte followed by its text. Positions in that image count from 1.
 */
#include "setup/board_configuration.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using setup::header_directory_from_base;
using setup::substitute_header_directory;

TEST(HeaderDirectory, FixUpsOfTheHeaderBase) {
    struct Case {
        std::string base, match_key, directory;
    };
    const std::vector<Case> cases = {
        {"C:\\RA\\FILES\\", "C:\\RA\\FILES", "C:\\RA\\FILES\\HDR"},
        {"\\RA\\FILES", "\\RA\\FILES", "C:\\RA\\FILES\\HDR"},
        {"FILES", "\\FILES", "C:\\FILES\\HDR"},
        {"D:\\CD\\HDR\\", "D:\\CD\\HDR", "D:\\CD\\HDR"},
        {"d:\\cd\\hdr", "d:\\cd\\hdr", "d:\\cd\\hdr"},
        {"C:\\RA\\FILES\\\\", "C:\\RA\\FILES\\", "C:\\RA\\FILES\\\\HDR"},  // only one backslash goes
        {"", "\\", "C:\\\\HDR"},
    };
    for (const auto& t : cases) {
        const auto h = header_directory_from_base(t.base, "C:\\RA");
        EXPECT_EQ(h.subst_match_key, t.match_key) << t.base;
        EXPECT_EQ(h.directory, t.directory) << t.base;
    }
    // Only the drive is taken from the system directory: E:\BBS lends its E: and nothing of \BBS.
    EXPECT_EQ(header_directory_from_base("\\FILES", "E:\\BBS").directory, "E:\\FILES\\HDR");
}

// Unlike the header base, a text directory without a leading backslash gets none: TXT becomes
// E:TXT, relative to the current directory of that drive.
TEST(HeaderDirectory, TextDirectoryGainsTheSystemDrive) {
    EXPECT_EQ(setup::text_directory_on_drive("C:\\RA\\TXT\\", "C:\\RA"), "C:\\RA\\TXT\\");
    EXPECT_EQ(setup::text_directory_on_drive("\\RA\\TXT\\", "C:\\RA"), "C:\\RA\\TXT\\");
    EXPECT_EQ(setup::text_directory_on_drive("D:TXT", "C:\\RA"), "D:TXT");
    EXPECT_EQ(setup::text_directory_on_drive("TXT", "E:\\RA"), "E:TXT");
}

TEST(HeaderDirectory, SubstLines) {
    struct Case {
        std::string line, key;
        std::optional<std::string> directory;
    };
    // A match yields the line's drive plus \HDR. When the line itself ends in \HDR beyond the key,
    // the drive already stands for the header directory, so the bare F: comes back. No match gives
    // nullopt, not an empty string.
    const std::vector<Case> cases = {
        {"E: => C:\\RA\\FILES", "C:\\RA\\FILES", "E:\\HDR"},
        {"F: => C:\\RA\\FILES\\HDR", "C:\\RA\\FILES", "F:"},
        {"E: => D:\\RA\\FILES", "\\RA\\FILES", "E:\\HDR"},
        {"G: => C:\\OTHER", "C:\\RA\\FILES", std::nullopt},
        {"e: => c:\\ra\\files", "C:\\RA\\FILES", "e:\\HDR"},          // case ignored in the match
        {"F: => C:\\RA\\FILES\\hdr", "C:\\RA\\FILES", std::nullopt},  // lower-case \hdr is not cut
        {"F: => C:\\RA\\FILES\\hdr", "C:\\RA\\FILES\\HDR", "F:\\HDR"},
        {"E: => C:\\RA\\FILES", "d:\\cd\\hdr", std::nullopt},
        {"", "C:\\RA\\FILES", std::nullopt},
        {"E: => C:\\XRA\\FILES", "RA\\FILES", "E:\\HDR"},  // only the end of the line is compared
    };
    for (const auto& t : cases) EXPECT_EQ(substitute_header_directory(t.line, t.key), t.directory) << t.line;
}

TEST(HeaderDirectory, CountsDirLinesNamingHeaderFiles) {
    int count = 0;
    for (const char* line :
         {" Volume in drive C is BOARD", "", " Directory of C:\\RA\\FILES\\HDR", "FDB1     HDR       194",
          "FDB2     HDR", "fdb3     hdr", " FDB4 HDR", "FDBX     HDR", "FD", "        3 file(s)"})
        count += setup::names_header_file(line) ? 1 : 0;
    EXPECT_EQ(count, 3);
}

std::vector<std::uint8_t> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }

std::string with_field(std::string config, std::size_t position, const std::string& text) {
    config[position - 1] = static_cast<char>(text.size());
    config.replace(position, text.size(), text);
    return config;
}

TEST(BoardFields, FourStringsByPosition) {
    // The filler is not zero, so a field read from a wrong position comes back as a run of x
    // instead of passing as empty.
    std::string config(4000, 'x');
    config = with_field(config, 813, "\\RA\\TXT\\");
    config = with_field(config, 1259, "The CD Board");
    config = with_field(config, 2504, "");
    config = with_field(config, 3090, "C:\\RA\\FILES\\");
    const auto f = setup::board_fields(bytes_of(config));
    EXPECT_EQ(f.text_directory, "\\RA\\TXT\\");
    EXPECT_EQ(f.header_left, "The CD Board");
    EXPECT_EQ(f.header_right, "");
    EXPECT_EQ(f.header_base, "C:\\RA\\FILES\\");
}

TEST(BoardFields, BytesPastTheEndReadAsZero) {
    // Ends inside the header base: its length byte is there, its text is cut short.
    std::string config(3093, 'x');
    config = with_field(config, 1259, "Left");
    config[3090 - 1] = 6;
    config.replace(3090, 3, "C:\\");
    auto f = setup::board_fields(bytes_of(config));
    EXPECT_EQ(f.header_left, "Left");
    // The explicit length 6 keeps the three zero bytes, which a plain literal would lose.
    EXPECT_EQ(f.header_base, std::string("C:\\\0\0\0", 6));
    EXPECT_EQ(f.header_right, std::string(120, 'x'));  // 'x' is its own length byte

    // Ends before the left part's length byte.
    f = setup::board_fields(bytes_of(std::string(1000, '\x03')));
    EXPECT_EQ(f.text_directory, "\x03\x03\x03");
    EXPECT_EQ(f.header_left, "");
    EXPECT_EQ(f.header_base, "");
    EXPECT_EQ(f.header_right, "");

    f = setup::board_fields({});
    EXPECT_EQ(f.text_directory, "");
}

// 255 is negative in a signed char, so the length must be read as unsigned.
TEST(BoardFields, LengthByteTakenAsItStands) {
    std::string config(4000, 'y');
    config[1259 - 1] = static_cast<char>(255);
    const auto f = setup::board_fields(bytes_of(config));
    EXPECT_EQ(f.header_left, std::string(255, 'y'));
}

}  // namespace
