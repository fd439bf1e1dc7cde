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
    for (std::size_t i = 0; i < length; ++i) b[i] = static_cast<std::uint8_t>(i % 255 + 1);
    return b;
}

TEST(BoardRecords, AreaRecordsAreCountedWhileBothGroupBytesLieInTheFile) {
    struct Case {
        std::uint64_t length;
        std::uint64_t records;
    };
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
    const Case cases[] = {{0, 0}, {0, 12}, {0, 40}, {0, 200}, {0, 255}, {2, 100}, {2, 255}, {1, 255}};
    for (const Case& c : cases) {
        Bytes f = file;
        const std::size_t start = c.record * 168;
        f[start + 4] = c.length;
        std::string expected;
        for (std::size_t i = 0; i < c.length; ++i) {
            const std::size_t p = start + 5 + i;
            expected += static_cast<char>(p < f.size() ? f[p] : 0);
        }
        EXPECT_EQ(board::area_name(f, c.record), expected) << "record " << c.record << " length " << int(c.length);
    }
}

TEST(BoardRecords, AttributeBytesOfEveryRecordHoldingOneAreSetAndOnlyChangesAreReported) {
    struct Case {
        std::size_t length;
        std::uint64_t records;
    };
    const Case cases[] = {{0, 0}, {71, 0}, {72, 1}, {194, 1}, {194 * 3, 3}, {194 * 3 + 72, 4}, {194 * 3 + 71, 3}};
    for (const Case& c : cases) {
        Bytes block = numbered_file(c.length);
        // Record 1 (from 0) already holds the value.
        if (c.length > 194 + 71) block[194 + 71] = 32;
        Bytes expected = block;
        std::vector<std::uint64_t> expected_changes;
        for (std::size_t k = 0; k * 194 + 71 < c.length; ++k) {
            if (expected[k * 194 + 71] != 32) expected_changes.push_back(k * 194 + 71);
            expected[k * 194 + 71] = 32;
        }
        std::vector<std::uint64_t> changes;
        const auto set = board::set_attribute_bytes(block, 32, [&](std::uint64_t p) { changes.push_back(p); });
        EXPECT_EQ(set, c.records) << "length " << c.length;
        EXPECT_EQ(block, expected) << "length " << c.length;
        EXPECT_EQ(changes, expected_changes) << "length " << c.length;
    }
}

TEST(BoardRecords, ChangedBytesAreGatheredIntoRunsAcrossSmallGaps) {
    using Run = board::ChangedRuns::Run;
    struct Case {
        std::vector<std::uint64_t> positions;
        std::vector<std::pair<std::uint64_t, std::uint64_t>> runs;  // offset, length
    };
    const Case cases[] = {
        {{}, {}},
        {{71}, {{71, 1}}},
        {{71, 165, 259}, {{71, 189}}},
        {{10, 109, 110, 500}, {{10, 101}, {500, 1}}},  // far apart: a new run
        {{0, 99, 199}, {{0, 200}}},
        {{0, 99, 200}, {{0, 100}, {200, 1}}},  // 100 unchanged bytes between
    };
    for (const Case& c : cases) {
        board::ChangedRuns runs(100);
        std::vector<std::pair<std::uint64_t, std::uint64_t>> got;
        auto emit = [&](Run r) { got.emplace_back(r.offset, r.length); };
        for (auto p : c.positions) runs.add(p, emit);
        runs.finish(emit);
        runs.finish(emit);  // nothing is handed over twice
        EXPECT_EQ(got, c.runs);
    }
}

}  // namespace
