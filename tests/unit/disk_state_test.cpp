#include "outputs/disk_state.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/os/error_numbers.h"

namespace {

namespace fs = std::filesystem;

TEST(DiskStateText, PrintZonesOfFourteenColumns) {
    EXPECT_EQ(disk_state_text(3, 12), " 3" + std::string(12, ' ') + " 12 \r\n");
    EXPECT_EQ(disk_state_text(0, 0), " 0" + std::string(12, ' ') + " 0 \r\n");
    EXPECT_EQ(disk_state_text(40, 7), " 40" + std::string(11, ' ') + " 7 \r\n");
    EXPECT_EQ(disk_state_text(3, 12).size(), 20u);
    EXPECT_EQ(disk_state_text(0, 0).size(), 19u);
}

// Drive C: is a temporary directory, the home directory C:\HOME.
class DiskStateFile : public ::testing::Test {
protected:
    void SetUp() override {
        std::string templ = (fs::temp_directory_path() / "volswp-disks-XXXXXX").string();
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        root = templ;
        fs::create_directories(root / "HOME");
    }
    void TearDown() override { fs::remove_all(root); }

    RunState state(bool fast, std::string home = "C:\\HOME") {
        RunState rs(dos::Host::from_parts({"VOLSWP_DRIVE_C=" + root.string()}, root.string()));
        rs.fast_mode = fast;
        rs.home_directory = std::move(home);
        return rs;
    }
    void write(const std::string& text) { std::ofstream(root / "HOME" / "disks.vsw", std::ios::binary) << text; }
    std::optional<std::string> read() const {
        if (!fs::exists(root / "HOME" / "disks.vsw")) return std::nullopt;
        std::ifstream in(root / "HOME" / "disks.vsw", std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path root;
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
            RunState rs = state(fast);
            rs.previous_disk = {9, 9, 9};
            load_previous_disks(rs);
            EXPECT_EQ(rs.disk_state_path, "C:\\HOME\\disks.vsw");
            EXPECT_EQ(rs.previous_disk[1], fast ? c.drive_1 : 0) << c.text << " fast " << fast;
            EXPECT_EQ(rs.previous_disk[2], fast ? c.drive_2 : 0) << c.text << " fast " << fast;
            EXPECT_EQ(read(), c.text);

            read_recorded_disks(rs);
            EXPECT_EQ(rs.recorded_disk[1], c.drive_1) << c.text;
            EXPECT_EQ(rs.recorded_disk[2], c.drive_2) << c.text;
        }
    }
}

TEST_F(DiskStateFile, MissingOrEmptyGivesNoDisks) {
    for (bool empty : {false, true}) {
        if (empty) write("");
        RunState rs = state(true);
        rs.previous_disk = {9, 9, 9};
        rs.recorded_disk = {9, 9, 9};
        load_previous_disks(rs);
        EXPECT_EQ(rs.previous_disk[1], 0);
        EXPECT_EQ(rs.previous_disk[2], 0);
        EXPECT_EQ(read(), std::nullopt);  // the empty one is deleted, no file is made
        read_recorded_disks(rs);
        EXPECT_EQ(rs.recorded_disk[1], 0);
        EXPECT_EQ(rs.recorded_disk[2], 0);
    }
}

TEST_F(DiskStateFile, EndsBeforeTheSecondNumber) {
    for (const std::string text : {"3", " 3 \r\n", "3\x1A 4"}) {
        write(text);
        RunState rs = state(false);
        try {
            load_previous_disks(rs);
            ADD_FAILURE() << "no error for " << text;
        } catch (const dos::DosError& e) {
            EXPECT_EQ(e.number, dos::error::input_past_end) << text;
        }
        EXPECT_EQ(read(), text);
    }
}

TEST_F(DiskStateFile, SaveWritesTheWholeLineAndReadsBack) {
    RunState rs = state(true);
    write("garbage that is longer than the line written over it\r\n");
    load_previous_disks(rs);
    rs.previous_disk = {0, 17, 3};
    save_disk_state(rs);
    EXPECT_EQ(read(), disk_state_text(17, 3));
    read_recorded_disks(rs);
    EXPECT_EQ(rs.recorded_disk[1], 17);
    EXPECT_EQ(rs.recorded_disk[2], 3);
}

TEST_F(DiskStateFile, WithoutHomeDirectoryInTheCurrentDirectory) {
    RunState rs = state(true, "");
    std::ofstream(root / "disks.vsw", std::ios::binary) << "5 6";
    load_previous_disks(rs);
    EXPECT_EQ(rs.disk_state_path, "disks.vsw");
    EXPECT_EQ(rs.previous_disk[1], 5);
    EXPECT_EQ(rs.previous_disk[2], 6);
}

}  // namespace
