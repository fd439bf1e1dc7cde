// The existence test on a drive in memory, and the command capture on a real directory as
// drive C:.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "memory_drive.h"
#include "platform/os/error_numbers.h"
#include "platform/shell/dos_idioms.h"

namespace {

namespace fs = std::filesystem;

TEST(ExistenceTest, FindsTextDeletesWhatItMadeAndKeepsWhatItMayNotThrowAway) {
    const struct {
        const char* what;
        bool present_before;
        std::string bytes;
        dos::EmptyFile empty;
        bool exists;
        bool present_after;
    } cases[] = {
        {"a file with text", true, "x\r\n", dos::EmptyFile::delete_it, true, true},
        {"a missing file, created and deleted again", false, "", dos::EmptyFile::delete_it, false, false},
        {"an empty file", true, "", dos::EmptyFile::delete_it, false, false},
        {"an empty file that is kept", true, "", dos::EmptyFile::keep_it, false, true},
        {"a missing file that is kept (created empty)", false, "", dos::EmptyFile::keep_it, false, true},
        // Its text ends at once, but it holds bytes: missing, and never deleted.
        {"a file whose first byte is 26", true,
         "\x1a"
         "more",
         dos::EmptyFile::delete_it, false, true},
    };
    for (const auto& c : cases) {
        platform_test::MemoryHost memory;
        platform_test::MemoryDrive& drive = memory.drive('C');
        if (c.present_before) drive.file("TEST.DAT", c.bytes);
        EXPECT_EQ(dos::file_exists(memory.host(), "C:\\TEST.DAT", c.empty), c.exists) << c.what;
        EXPECT_EQ(drive.holds("TEST.DAT"), c.present_after) << c.what;
        if (c.present_before && c.present_after) {
            EXPECT_EQ(drive.contents("TEST.DAT"), c.bytes) << c.what;
        }
    }
}

TEST(ExistenceTest, InAMissingDirectoryIsAPathError) {
    platform_test::MemoryHost memory;
    try {
        dos::file_exists(memory.host(), "C:\\NOWHERE\\volswp.ctl");
        FAIL() << "no error";
    } catch (const dos::DosError& e) {
        EXPECT_EQ(e.number, dos::error::path_not_found);
    }
    EXPECT_FALSE(memory.drive('C').holds("NOWHERE"));
}

class DosIdioms : public ::testing::Test {
protected:
    fs::path root;
    std::optional<dos::Host> host;

    void SetUp() override {
        const char* tmp = std::getenv("TMPDIR");
        std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/volswp-idioms-XXXXXX";
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        root = templ;
        fs::create_directories(root / "WORK");
        host.emplace(
            dos::Host::from_parts({"VOLSWP_DRIVE_C=" + root.string(), "PATH=/usr/bin"}, (root / "WORK").string()));
    }
    void TearDown() override {
        host.reset();
        fs::remove_all(root);
    }
};

TEST_F(DosIdioms, CaptureReadsEveryLineAndDeletesTheScratchFile) {
    const std::vector<std::string> lines = dos::capture_command(*host, "set", "x.lax");
    EXPECT_EQ(lines, (std::vector<std::string>{"VOLSWP_DRIVE_C=" + root.string(), "PATH=/usr/bin"}));
    EXPECT_FALSE(fs::exists(root / "WORK" / "x.lax"));

    EXPECT_EQ(dos::capture_first_line(*host, "cd", "drv"), "C:\\WORK");
    EXPECT_FALSE(fs::exists(root / "WORK" / "drv"));
}

TEST_F(DosIdioms, CaptureOfAnOverlongCommandFailsWith5) {
    try {
        dos::capture_command(*host, std::string(120, 'a'), "x.lax");  // 126 characters with ">x.lax"
        FAIL() << "no error";
    } catch (const dos::DosError& e) {
        EXPECT_EQ(e.number, dos::error::illegal_function_call);
    }
}

}  // namespace
