#include "model/disk_state.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "memory_drive.h"
#include "platform/os/error_numbers.h"
#include "setup/previous_disks.h"

namespace {

TEST(DiskStateText, PrintZonesOfFourteenColumns) {
    EXPECT_EQ(model::disk_state_text(3, 12), " 3" + std::string(12, ' ') + " 12 \r\n");
    EXPECT_EQ(model::disk_state_text(0, 0), " 0" + std::string(12, ' ') + " 0 \r\n");
    EXPECT_EQ(model::disk_state_text(40, 7), " 40" + std::string(11, ' ') + " 7 \r\n");
    EXPECT_EQ(model::disk_state_text(3, 12).size(), 20u);
    EXPECT_EQ(model::disk_state_text(0, 0).size(), 19u);
}

TEST(DiskStateText, OneZoneForEachDrive) {
    const model::PerDrive<int> disks{{3, 2, 10, 40, 0, 1, 7, 9, 5}};
    EXPECT_EQ(model::disk_state_text(disks, 3), " 3" + std::string(12, ' ') + " 2" + std::string(12, ' ') + " 10 \r\n");
    std::string nine;
    for (const char* n : {"3", "2", "10", "40", "0", "1", "7", "9"})
        nine += (" " + std::string(n) + " ").append(12 - std::string(n).size(), ' ');
    EXPECT_EQ(model::disk_state_text(disks, 9), nine + " 5 \r\n");
    EXPECT_EQ(model::disk_state_text(disks, 2), model::disk_state_text(3, 2));
}

// Drive C: is a drive in memory, the home directory C:\HOME.
class DiskStateFile : public ::testing::Test {
protected:
    void SetUp() override { memory.drive('C').directory("HOME"); }

    dos::Host& host() { return memory.host(); }
    void write(const std::string& text) { memory.drive('C').file("HOME/disks.vsw", text); }
    std::optional<std::string> read() const { return memory.drive('C').contents("HOME/disks.vsw"); }

    platform_test::MemoryHost memory;
};

TEST_F(DiskStateFile, PreviousDisksOnlyUnderFast) {
    struct Case {
        std::string text;
        int drive_1, drive_2;  // as read under /FAST
    };
    const std::vector<Case> cases = {
        {" 3             12 \r\n", 3, 12},
        {"3,12", 3, 12},
        {"3 12\r\n", 3, 12},
        {"\r\n 40\r\n\r\n 1 ", 40, 1},
        {"2.5 3.5", 2, 4},
        // Nothing that is not an entry number 1 to 40 can reach the disk table.
        {"abc def", 0, 0},
        {"41 -1", 0, 0},
        {"40.5 -0.5", 40, 0},
        {"1e9 7", 1, 7},  // plain decimal only: the exponent is not read
    };
    for (const auto& c : cases) {
        for (bool fast : {false, true}) {
            write(c.text);
            dos::Host& h = host();
            const std::string path = model::disk_state_path("C:\\HOME");
            const model::PerDrive<int> previous = setup::load_previous_disks(h, path, fast).previous;
            EXPECT_EQ(path, "C:\\HOME\\disks.vsw");
            EXPECT_EQ(previous[1], fast ? c.drive_1 : 0) << c.text << " fast " << fast;
            EXPECT_EQ(previous[2], fast ? c.drive_2 : 0) << c.text << " fast " << fast;
            EXPECT_EQ(read(), c.text);

            const model::PerDrive<int> recorded = model::read_disk_state(h, path).recorded;
            EXPECT_EQ(recorded[1], c.drive_1) << c.text;
            EXPECT_EQ(recorded[2], c.drive_2) << c.text;
        }
    }
}

// The numbers of drives 3 to 9 are those on the line of drive 2's; a drive without one has none.
TEST_F(DiskStateFile, FurtherNumbersOnTheSecondNumbersLine) {
    struct Case {
        std::string text;
        model::PerDrive<int> recorded;
        bool unfinished;
    };
    const std::vector<Case> cases = {
        {" 3             12            10 \r\n", {{3, 12, 10}}, false},
        {"1,2,3, 4  5\r\n", {{1, 2, 3, 4, 5}}, false},
        {" 1 2 3 4 5 6 7 8 9 10 11", {{1, 2, 3, 4, 5, 6, 7, 8, 9}}, false},
        {"3\r\n12 10\r\n", {{3, 12, 10}}, false},
        {"3 12\r\n10\r\n", {{3, 12}}, false},
        {"3,12, \r\n10\r\n", {{3, 12}}, false},
        {" 3  12  \r\nunfinished\r\n", {{3, 12}}, true},
        {" 3  12  7 \r\nunfinished\r\n", {{3, 12, 7}}, true},
        {"3 12 , 41 x 6", {{3, 12, 0, 0, 6}}, false},
    };
    for (const Case& c : cases) {
        write(c.text);
        const model::DiskState state = model::read_disk_state(host(), "C:\\HOME\\disks.vsw");
        EXPECT_EQ(state.recorded, c.recorded) << c.text;
        EXPECT_EQ(state.unfinished, c.unfinished) << c.text;
    }
}

TEST_F(DiskStateFile, MissingOrEmptyGivesNoDisks) {
    for (bool empty : {false, true}) {
        if (empty) write("");
        dos::Host& h = host();
        const model::PerDrive<int> previous = setup::load_previous_disks(h, "C:\\HOME\\disks.vsw", true).previous;
        EXPECT_EQ(previous[1], 0);
        EXPECT_EQ(previous[2], 0);
        // Only read: no file is made, and an empty one stays.
        EXPECT_EQ(read(), empty ? std::optional<std::string>("") : std::nullopt);
        const model::PerDrive<int> recorded = model::read_disk_state(h, "C:\\HOME\\disks.vsw").recorded;
        EXPECT_EQ(recorded[1], 0);
        EXPECT_EQ(recorded[2], 0);
    }
}

TEST_F(DiskStateFile, EndsBeforeTheSecondNumber) {
    for (const std::string text : {"3", " 3 \r\n", "3\x1A 4"}) {
        write(text);
        dos::Host& h = host();
        try {
            setup::load_previous_disks(h, "C:\\HOME\\disks.vsw", false).previous;
            ADD_FAILURE() << "no error for " << text;
        } catch (const os::DosError& e) {
            EXPECT_EQ(e.number, os::error::input_past_end) << text;
        }
        EXPECT_EQ(read(), text);
    }
}

TEST_F(DiskStateFile, SaveWritesTheWholeLineAndReadsBack) {
    dos::Host& h = host();
    const std::string path = "C:\\HOME\\disks.vsw";
    write("garbage that is longer than the line written over it\r\n");
    setup::load_previous_disks(h, path, true).previous;
    model::write_disk_state(h, path, {{17, 3}}, 2);
    EXPECT_EQ(read(), model::disk_state_text(17, 3));
    const model::PerDrive<int> recorded = model::read_disk_state(h, path).recorded;
    EXPECT_EQ(recorded[1], 17);
    EXPECT_EQ(recorded[2], 3);
}

// A run that changed the board and did not finish leaves the recorded disks and "unfinished".
TEST_F(DiskStateFile, AnUnfinishedRunsMarkGivesNoPreviousDisksEvenUnderFast) {
    const std::string path = "C:\\HOME\\disks.vsw";
    model::write_unfinished_mark(host(), path, {{3, 12}}, 2);
    EXPECT_EQ(read(), " 3" + std::string(12, ' ') + " 12 \r\nunfinished\r\n");
    for (bool fast : {false, true}) {
        const setup::PreviousDisks disks = setup::load_previous_disks(host(), path, fast);
        EXPECT_EQ(disks.previous, (model::PerDrive<int>{{0, 0}})) << fast;
        EXPECT_EQ(disks.recorded, (model::PerDrive<int>{{3, 12}})) << fast;
    }
    const struct {
        std::string text;
        bool unfinished;
    } cases[] = {
        {" 0             0 \r\nunfinished\r\n", true},
        {"3 12\nunfinished", true},
        {"3 12\r\n\r\nunfinished\r\n", true},
        {"3 12\r\nUNFINISHED\r\n", false},  // only the line this program writes
        {"3 12\r\nunfinished \r\n", false},
        {"3 12\r\n\x1Aunfinished\r\n", false},  // past the end of the text
    };
    for (const auto& c : cases) {
        write(c.text);
        EXPECT_EQ(model::read_disk_state(host(), path).unfinished, c.unfinished) << c.text;
        EXPECT_EQ(setup::load_previous_disks(host(), path, true).previous[1], c.unfinished ? 0 : 3) << c.text;
    }
}

TEST_F(DiskStateFile, WithoutHomeDirectoryInTheCurrentDirectory) {
    dos::Host& h = host();
    memory.drive('C').file("disks.vsw", "5 6");
    const std::string path = model::disk_state_path("");
    const model::PerDrive<int> previous = setup::load_previous_disks(h, path, true).previous;
    EXPECT_EQ(path, "disks.vsw");
    EXPECT_EQ(previous[1], 5);
    EXPECT_EQ(previous[2], 6);
}

}  // namespace
