// The existence test on a drive in memory, and the command capture on a real directory as
// drive C:.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "memory_drive.h"
#include "platform/os/error_numbers.h"
#include "platform/shell/dos_idioms.h"
#include "platform_fixture.h"

namespace {

namespace fs = std::filesystem;
using platform_test::error_of;

// Checks how the shell helpers tell whether a file holds text, and how they capture a command's
// output through a scratch file. The existence tests build a fresh memory drive for each case and
// compare the file's state after the call as well as the answer. The capture tests share the
// DosIdioms fixture, which maps drive C: to a temporary directory, so the scratch file can be
// looked for there once the capture has ended. Failures arrive as os::DosError and are compared by
// number.
TEST(ExistenceTest, FindsTextDeletesWhatItMadeAndKeepsWhatItMayNotThrowAway) {
    const struct {
        const char* what;
        bool present_before;
        std::string bytes;
        shell::EmptyFile empty;
        bool exists;
        bool present_after;
    } cases[] = {
        {"a file with text", true, "x\r\n", shell::EmptyFile::delete_it, true, true},
        {"a missing file, created and deleted again", false, "", shell::EmptyFile::delete_it, false, false},
        {"an empty file", true, "", shell::EmptyFile::delete_it, false, false},
        {"an empty file that is kept", true, "", shell::EmptyFile::keep_it, false, true},
        {"a missing file that is kept (created empty)", false, "", shell::EmptyFile::keep_it, false, true},
        // Its text ends at once, but it holds bytes: missing, and never deleted.
        {"a file whose first byte is 26", true,
         "\x1a"
         "more",
         shell::EmptyFile::delete_it, false, true},
    };
    for (const auto& c : cases) {
        platform_test::MemoryHost memory;
        platform_test::MemoryDrive& drive = memory.drive('C');
        if (c.present_before) drive.file("TEST.DAT", c.bytes);
        EXPECT_EQ(shell::file_exists(memory.host(), "C:\\TEST.DAT", c.empty), c.exists) << c.what;
        EXPECT_EQ(drive.holds("TEST.DAT"), c.present_after) << c.what;
        // The answer alone would not show a rewritten file. With "\x1a" and "more" the call says
        // false, yet the five bytes must still be there.
        if (c.present_before && c.present_after) {
            EXPECT_EQ(drive.contents("TEST.DAT"), c.bytes) << c.what;
        }
    }
}

TEST(ExistenceTest, InAMissingDirectoryIsAPathError) {
    platform_test::MemoryHost memory;
    try {
        shell::file_exists(memory.host(), "C:\\NOWHERE\\volswp.ctl");
        FAIL() << "no error";
    } catch (const os::DosError& e) {
        EXPECT_EQ(e.number, os::error::path_not_found);
    }
    // The failed call must not have made the missing directory on its way to the error.
    EXPECT_FALSE(memory.drive('C').holds("NOWHERE"));
}

// For a file only read: the same answer as the existence test, and the file as it was.
TEST(ExistenceTest, OfAFileOnlyReadMakesAndDeletesNothing) {
    const struct {
        const char* what;
        std::optional<std::string> bytes;  // none: missing
        bool holds_text;
    } cases[] = {
        {"a file with text", "x\r\n", true},
        {"a missing file", std::nullopt, false},
        {"an empty file", "", false},
        {"a file whose first byte is 26", "\x1a more", false},
    };
    for (const auto& c : cases) {
        platform_test::MemoryHost memory;
        platform_test::MemoryDrive& drive = memory.drive('C');
        if (c.bytes) drive.file("TEST.DAT", *c.bytes);
        EXPECT_EQ(shell::holds_text(memory.host(), "C:\\TEST.DAT"), c.holds_text) << c.what;
        // The optional itself is compared: a missing file must still give nullopt, so a TEST.DAT
        // created and left empty would fail here although the answer was right.
        EXPECT_EQ(drive.contents("TEST.DAT"), c.bytes) << c.what;
    }
    platform_test::MemoryHost memory;
    // A directory under the file's name gives an access error and not "false", while a missing
    // parent directory gives path_not_found.
    memory.drive('C').directory("TEST.DAT");
    EXPECT_EQ(error_of([&] { shell::holds_text(memory.host(), "C:\\TEST.DAT"); }), os::error::path_file_access_error);
    EXPECT_EQ(error_of([&] { shell::holds_text(memory.host(), "C:\\NOWHERE\\TEST.DAT"); }), os::error::path_not_found);
}

// WORK under the root is the current directory of drive C:, so a scratch name without a path lands
// in root/WORK. The host is optional because it can be built only once that directory exists.
class DosIdioms : public ::testing::Test {
protected:
    fs::path root;
    std::optional<dos::Host> host;

    void SetUp() override {
        // An unset TMPDIR and an empty one both fall back to /tmp; the null test has to come
        // before the dereference.
        const char* tmp = std::getenv("TMPDIR");
        std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/volswp-idioms-XXXXXX";
        // mkdtemp writes the chosen name over the X's in place, so templ must be writable, and
        // root may be taken from it only after the call.
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        root = templ;
        fs::create_directories(root / "WORK");
        // These two entries are the host's whole environment; the capture of "set" relies on
        // finding exactly them, in this order.
        host.emplace(
            dos::Host::from_parts({"VOLSWP_DRIVE_C=" + root.string(), "PATH=/usr/bin"}, (root / "WORK").string()));
    }
    void TearDown() override {
        host.reset();
        fs::remove_all(root);
    }
};

TEST_F(DosIdioms, CaptureReadsEveryLineAndDeletesTheScratchFile) {
    const std::vector<std::string> lines = shell::capture_command(*host, "set", "x.lax");
    EXPECT_EQ(lines, (std::vector<std::string>{"VOLSWP_DRIVE_C=" + root.string(), "PATH=/usr/bin"}));
    EXPECT_FALSE(fs::exists(root / "WORK" / "x.lax"));

    // root is C:, so the current directory root/WORK reads as C:\WORK.
    EXPECT_EQ(shell::capture_first_line(*host, "cd", "drv"), "C:\\WORK");
    EXPECT_FALSE(fs::exists(root / "WORK" / "drv"));
}

TEST_F(DosIdioms, CaptureOfAnOverlongCommandFailsWith5) {
    try {
        shell::capture_command(*host, std::string(120, 'a'), "x.lax");  // 126 characters with ">x.lax"
        FAIL() << "no error";
    } catch (const os::DosError& e) {
        EXPECT_EQ(e.number, os::error::illegal_function_call);
    }
}

// A COMSPEC program may leave the scratch file as it found it: one an earlier run left there is
// removed before the program starts, and a program that fails or is killed has its capture fail
// with 5, whatever it wrote, the scratch file removed.
TEST_F(DosIdioms, CaptureThroughAProgramNeverReadsAStaleOrUnfinishedScratchFile) {
    const struct {
        const char* what;
        const char* script;  // what the program does after out= names the output file
        // Holds either the lines the capture returns or the number of the error it throws.
        std::variant<std::vector<std::string>, os::ErrorNumber> outcome;
    } cases[] = {
        {"a program that writes its output", "printf 'NEW\\r\\n' > \"$out\"", std::vector<std::string>{"NEW"}},
        {"a program that writes nothing", "exit 0", os::error::file_not_found},
        {"a program that fails after its output", "printf 'NEW\\r\\n' > \"$out\"; exit 3",
         os::error::illegal_function_call},
        {"a program killed before its output", "kill -KILL $$", os::error::illegal_function_call},
        {"a program killed after part of its output", "printf 'NE' > \"$out\"; kill -KILL $$",
         os::error::illegal_function_call},
    };
    const fs::path program = root / "comspec.sh";
    for (const auto& c : cases) {
        {
            // The script cuts its second argument after the last ">", so "set>x.lax" gives x.lax.
            // The stream is a temporary that closes with its statement; a script still open for
            // writing could not be started.
            std::ofstream(program, std::ios::binary) << "#!/bin/sh\nout=\"${2##*>}\"\n" << c.script << "\n";
            std::ofstream(root / "WORK" / "x.lax", std::ios::binary) << "STALE\r\n";
        }
        // A file made by ofstream has no execute permission, and COMSPEC must be able to run it.
        fs::permissions(program, fs::perms::owner_all);
        dos::Host h = dos::Host::from_parts({"VOLSWP_DRIVE_C=" + root.string(), "PATH=/usr/bin:/bin",
                                             "COMSPEC=" + program.string()},
                                            (root / "WORK").string());
        if (const auto* lines = std::get_if<std::vector<std::string>>(&c.outcome)) {
            EXPECT_EQ(shell::capture_command(h, "set", "x.lax"), *lines) << c.what;
        } else {
            EXPECT_EQ(error_of([&] { shell::capture_command(h, "set", "x.lax"); }),
                      std::get<os::ErrorNumber>(c.outcome))
                << c.what;
        }
        EXPECT_FALSE(fs::exists(root / "WORK" / "x.lax")) << c.what;
    }
}

// A scratch file the interpreter cannot write is the capture's failure, and it is removed: an
// empty file or an older run's listing is never read as the command's output.
TEST_F(DosIdioms, CaptureOfAnUnwritableScratchFileFailsWithItsErrorAndRemovesIt) {
    ::testing::internal::CaptureStderr();
    // NOPE does not exist, so the interpreter cannot create the scratch file. Its message goes to
    // stderr and the caller gets the error number, not an empty list of lines.
    EXPECT_EQ(error_of([&] { shell::capture_command(*host, "set", "NOPE\\x.lax"); }), os::error::path_not_found);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "File creation error\n");
    EXPECT_FALSE(fs::exists(root / "WORK" / "NOPE"));

    const fs::path full = root / "FULL";
    fs::create_directories(full);
    // A result of its own for a wrong message or a scratch file left behind, so the last
    // comparison shows which check failed.
    constexpr int wrong_files = 100;
    // The body reports through its returned number and not through expectations; the number is
    // judged after the call.
    const int number = platform_test::in_own_mount_namespace([&] {
        if (::mount("none", full.c_str(), "tmpfs", 0, "size=64k") != 0) return platform_test::no_mount_namespace;
        // Built after the mount, with the small file system as both C: and current directory, so
        // the scratch files land on the full disk.
        dos::Host h = dos::Host::from_parts({"VOLSWP_DRIVE_C=" + full.string(), "PATH=/usr/bin"}, full.string());
        {
            std::ofstream stale(full / "drv", std::ios::binary);
            stale << "C:\\AN\\OLDER\\RUN\r\n";
            std::ofstream filler(full / "filler", std::ios::binary);
            const std::string block(4096, 'f');
            // The condition does the writing and ends the loop at the first failed write; 64k
            // holds at most sixteen blocks of 4096 bytes.
            while (filler.write(block.data(), block.size())) {
            }
        }
        const struct {
            std::string scratch;
            std::function<void()> capture;
        } captures[] = {
            {"x.lax", [&] { shell::capture_command(h, "set", "x.lax"); }},
            {"drv", [&] { shell::capture_first_line(h, "cd", "drv"); }},
            {"x.lax", [&] { shell::for_each_captured_line(h, "set", "x.lax", [](const std::string&) {}); }},
        };
        int result = 0;
        for (const auto& c : captures) {
            ::testing::internal::CaptureStderr();
            const int n = platform_test::exit_code_of(error_of(c.capture));
            const std::string said = ::testing::internal::GetCapturedStderr();
            if (said != "File creation error\n" || fs::exists(full / c.scratch)) return wrong_files;
            // The first capture sets the expected number; a later one that fails with another
            // number ends the run with 1.
            if (result != 0 && n != result) return 1;
            result = n;
        }
        return result;
    });
    if (number == platform_test::no_mount_namespace) GTEST_SKIP() << "no private mount namespace for a full disk";
    EXPECT_EQ(number, os::to_int(os::error::disk_full));
}

}  // namespace
