/*
 * Checks the arithmetic that finds records and their fields in two binary layouts: area records of
 * 168 bytes and header records of 194. The file-wide cases build images in memory and compare
 * counts, group numbers and names with values worked out by hand or byte by byte. The last test
 * checks that a setting built for a walk addresses one attribute byte per header record and
 * changes a single bit of it.
 */
#include "board/board_records.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A file of `length` bytes, each byte its own position's low 8 bits plus one, so no byte is 0.
Bytes numbered_file(std::size_t length) {
    Bytes b(length);
    // The values run from 1 to 255 and start again at position 255, so a zero in a name can only
    // come from past the end.
    for (std::size_t i = 0; i < length; ++i) b[i] = static_cast<std::uint8_t>(i % 255 + 1);
    return b;
}

TEST(BoardRecords, AreaRecordsAreCountedWhileBothGroupBytesLieInTheFile) {
    struct Case {
        std::uint64_t length;
        std::uint64_t records;
    };
    // The group's bytes lie at offsets 111 and 112, so a record counts from 113 bytes on: the
    // second needs 168 + 113 = 281.
    const Case cases[] = {
        {0, 0},   {111, 0}, {112, 0}, {113, 1},     {167, 1},           {168, 1},
        {280, 1}, {281, 2}, {336, 2}, {168 * 5, 5}, {168 * 5 + 112, 5}, {168 * 5 + 113, 6},
    };
    for (const Case& c : cases) EXPECT_EQ(board::area_record_count(c.length), c.records) << "length " << c.length;
}

TEST(BoardRecords, HeaderRecordsAreCountedWhileTheAttributeByteLiesInTheFile) {
    struct Case {
        std::uint64_t length;
        std::uint64_t records;
    };
    // The attribute byte is at offset 71, so the second record counts from 194 + 72 = 266 bytes.
    const Case cases[] = {
        {0, 0}, {71, 0}, {72, 1}, {193, 1}, {194, 1}, {265, 1}, {266, 2}, {388, 2}, {194 * 1000 + 72, 1001},
    };
    for (const Case& c : cases) EXPECT_EQ(board::header_record_count(c.length), c.records) << "length " << c.length;
}

TEST(BoardRecords, GroupNumberIsASignedWordLowByteFirst) {
    struct Case {
        std::uint8_t low, high;
        std::int16_t group;
    };
    const Case cases[] = {
        {0x05, 0x00, 5}, {0x00, 0x80, -32768}, {0xFF, 0xFF, -1}, {0x01, 0x02, 513}, {0xFF, 0x7F, 32767}};
    for (const Case& c : cases) {
        Bytes file = numbered_file(168 * 2);
        file[168 + 111] = c.low;
        file[168 + 112] = c.high;
        EXPECT_EQ(board::group_number(file, 1), c.group) << int(c.low) << " " << int(c.high);
    }
}

TEST(BoardRecords, AreaNameRunsOnPastItsRecordAndReadsZeroPastTheEnd) {
    const Bytes file = numbered_file(168 * 2 + 120);  // two records and a trailing part
    struct Case {
        std::uint64_t record;
        std::uint8_t length;
    };
    // Record 2 starts at 336 and its name at 341; the file ends at 456, so a length of 255 gives
    // 115 bytes and then 140 zeros.
    const Case cases[] = {{0, 0}, {0, 12}, {0, 40}, {0, 200}, {0, 255}, {2, 100}, {2, 255}, {1, 255}};
    for (const Case& c : cases) {
        Bytes f = file;
        const std::size_t start = c.record * 168;
        f[start + 4] = c.length;
        std::string expected;
        for (std::size_t i = 0; i < c.length; ++i) {
            const std::size_t p = start + 5 + i;
            // The zeros stay in the expected string, so a name cut short at the end of the file
            // would not compare equal.
            expected += static_cast<char>(p < f.size() ? f[p] : 0);
        }
        EXPECT_EQ(board::area_name(f, c.record), expected) << "record " << c.record << " length " << int(c.length);
    }
}

}  // namespace

// A walk takes a file online or offline by the offline bit alone: the sysop's other flags
// stay, and a record already in the wanted state is not changed.
TEST(BoardRecords, AWalkSetsOrClearsOnlyTheOfflineBitOfTheAttributeByte) {
    struct Case {
        std::uint8_t before, online, offline;
        bool offline_before;
    };
    const Case cases[] = {
        {0x00, 0x00, 0x20, false}, {0x01, 0x01, 0x21, false}, {0x02, 0x02, 0x22, false}, {0x04, 0x04, 0x24, false},
        {0x08, 0x08, 0x28, false}, {0x10, 0x10, 0x30, false}, {0x20, 0x00, 0x20, true},  {0x40, 0x40, 0x60, false},
        {0x80, 0x80, 0xA0, false}, {0x21, 0x01, 0x21, true},  {0x3F, 0x1F, 0x3F, true},  {0xFF, 0xDF, 0xFF, true},
        {0xDF, 0xDF, 0xFF, false},
    };
    const os::ByteSetting online = board::attribute_setting(7, true);
    const os::ByteSetting offline = board::attribute_setting(7, false);
    for (const os::ByteSetting& s : {online, offline}) {
        EXPECT_EQ(s.first, 71u);
        EXPECT_EQ(s.stride, 194u);
        EXPECT_EQ(s.count, 7u);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.before));
        EXPECT_EQ(os::with_setting(online, c.before), c.online);
        EXPECT_EQ(os::with_setting(offline, c.before), c.offline);
        // A setting holds exactly when applying it would change nothing: 0x21 already holds
        // offline, but online would make it 0x01.
        EXPECT_EQ(os::holds(online, c.before), c.before == c.online);
        EXPECT_EQ(os::holds(offline, c.before), c.before == c.offline);
        EXPECT_EQ(board::is_offline(c.before), c.offline_before);
    }
}
