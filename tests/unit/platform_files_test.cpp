// Files by DOS path: on real directory trees, resolution, the error numbers of real host
// conditions and whole-file replacement; on a drive in memory, text input, byte-addressed
// files and whole-file writes.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "memory_drive.h"
#include "platform/dos/block_files.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/file_replacement.h"
#include "platform/dos/text_input.h"
#include "platform_fixture.h"
#include "rules/numbers.h"

namespace {

using platform_test::error_of;
using platform_test::exit_code_of;
using platform_test::fs::path;

using platform_test::in_own_mount_namespace;
using platform_test::no_mount_namespace;

// Drive C: is c/, drive E: is e/, F: a directory that does not exist, G: is no drive. The
// working directory is C:\Data\Sub.
class DosFiles : public platform_test::TempTree {
protected:
    std::optional<dos::Host> host;

    void SetUp() override {
        TempTree::SetUp();
        file("c/Data/abc.txt", "abc\r\n");
        file("c/Data/ABC.TXT", "ABC\r\n");
        file("c/Data/Abc.Txt", "Abc\r\n");
        file("c/Data/Sub/here.txt", "here\r\n");
        file("c/RA/Files/FDB1.HDR", "fdb1\r\n");
        file("e/README", "e readme\r\n");
        host.emplace(make_host({}));
    }

    dos::Host make_host(std::vector<std::string> extra) {
        std::vector<std::string> env = {drive_variable('C', "c"), drive_variable('E', "e"),
                                        drive_variable('F', "gone")};
        env.insert(env.end(), extra.begin(), extra.end());
        return dos::Host::from_parts(env, (root / "c/Data/Sub").string());
    }

    std::string first_line(std::string_view dos_path) {
        auto in = dos::TextInput::open(*host, dos_path);
        return in.read_line();
    }
};

TEST_F(DosFiles, PathsResolveAsOnDos) {
    const struct {
        const char* path;
        const char* line;  // the first line of the file opened
    } cases[] = {
        {"C:\\Data\\abc.txt", "abc"},          // exact match
        {"C:\\Data\\ABC.TXT", "ABC"},          // exact match
        {"C:\\Data\\Abc.Txt", "Abc"},          // exact match
        {"C:\\DATA\\aBc.TxT", "ABC"},          // no exact match: the first in byte order
        {"c:/data/abc.txt", "abc"},            // forward slashes, lower-case drive
        {"C:\\..\\..\\Data\\abc.txt", "abc"},  // .. at the root stays at the root
        {"C:\\Data\\.\\Sub\\..\\abc.txt", "abc"},
        {"here.txt", "here"},  // relative to the working directory
        {"HERE.TXT", "here"},
        {"..\\abc.txt", "abc"},
        {"..\\..\\..\\..\\Data\\ABC.TXT", "ABC"},
        {"C:..\\abc.txt", "abc"},           // the current drive's current directory
        {"\\RA\\FILES\\fdb1.hdr", "fdb1"},  // rooted on the current drive
        {"E:README", "e readme"},           // another drive's current directory is its root
        {"e:\\readme", "e readme"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(first_line(c.path), c.line);
    }
}

TEST_F(DosFiles, ErrorsOfMissingPathsAndDrives) {
    file("c/Data/plain", "x");
    ::symlink("loop", (root / "c/Data/loop").c_str());
    const struct {
        std::string path;
        os::ErrorNumber number;
    } cases[] = {
        {"C:\\Data\\none.txt", os::error::file_not_found},        // file missing, its directory exists
        {"C:\\Nope\\abc.txt", os::error::path_not_found},         // a directory missing
        {"C:\\Data\\plain\\abc.txt", os::error::path_not_found},  // a directory that is a file
        {"G:\\abc.txt", os::error::path_not_found},               // a letter that names no drive
        {"C:\\Data", os::error::path_file_access_error},          // the name is a directory
        {"E:\\", os::error::path_file_access_error},
        {"F:\\abc.txt", os::error::device_error},  // the drive's directory is gone
        {"F:", os::error::device_error},
        {"C:\\Data\\a|b", os::error::bad_file_name},
        {"C:\\Data\\" + std::string(300, 'n'), os::error::bad_file_name},  // too long
        {"C:\\Data\\loop", os::error::internal_error},                     // a link loop: no DOS counterpart
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(error_of([&] { dos::TextInput::open(*host, c.path); }), c.number);
    }
}

TEST_F(DosFiles, ADriveThatIsAFileOrADanglingLinkIsNotReady) {
    file("plainfile", "x");
    ::symlink((root / "nowhere").c_str(), (root / "dangling").c_str());
    dos::Host h = make_host({drive_variable('H', "plainfile"), drive_variable('I', "dangling")});
    EXPECT_EQ(error_of([&] { dos::append_and_close(h, "H:\\x"); }), os::error::device_error);
    EXPECT_EQ(error_of([&] { dos::delete_file(h, "I:\\x"); }), os::error::device_error);
    EXPECT_EQ(error_of([&] { dos::replace_file(h, "F:\\x", "y"); }), os::error::device_error);
    EXPECT_EQ(error_of([&] { dos::BlockFile::open(h, "F:\\x", dos::BlockFile::Access::update); }),
              os::error::device_error);
}

TEST_F(DosFiles, AccessRefusedGives75) {
    // /sys refuses writes to read-only attributes even to root.
    if (::access("/sys/kernel/notes", F_OK) == 0) {
        dos::Host h = make_host({"VOLSWP_DRIVE_S=/sys/kernel"});
        EXPECT_EQ(error_of([&] { dos::BlockFile::open(h, "S:\\notes", dos::BlockFile::Access::update); }),
                  os::error::path_file_access_error);
        return;
    }
    if (::geteuid() == 0) GTEST_SKIP() << "no /sys/kernel/notes, and permissions do not refuse root";
    file("c/Data/locked.txt", "x");
    ::chmod((root / "c/Data/locked.txt").c_str(), 0);
    EXPECT_EQ(error_of([&] { dos::TextInput::open(*host, "C:\\Data\\locked.txt"); }),
              os::error::path_file_access_error);
}

TEST_F(DosFiles, BusyFileGives70) {
    // A program that is running cannot be opened for writing: this test program itself.
    const path self = platform_test::fs::read_symlink("/proc/self/exe");
    dos::Host h = make_host({"VOLSWP_DRIVE_X=" + self.parent_path().string()});
    const std::string running = "X:\\" + self.filename().string();
    EXPECT_EQ(error_of([&] { dos::BlockFile::open(h, running, dos::BlockFile::Access::update); }),
              os::error::permission_denied);
}

TEST_F(DosFiles, DiskFullGives61) {
    const path small = dir("full");
    const int number = in_own_mount_namespace([&] {
        if (::mount("none", small.c_str(), "tmpfs", 0, "size=64k") != 0) return no_mount_namespace;
        dos::Host h = make_host({"VOLSWP_DRIVE_S=" + small.string()});
        auto f = dos::BlockFile::open(h, "S:\\FILES.RA", dos::BlockFile::Access::update);
        const std::vector<std::uint8_t> bytes(std::size_t{1} << 20, 1);
        return exit_code_of(error_of([&] { f.write(0, bytes); }));
    });
    if (number == no_mount_namespace) GTEST_SKIP() << "no private mount namespace to mount a small file system in";
    EXPECT_EQ(number, os::to_int(os::error::disk_full));
}

TEST_F(DosFiles, ReadOnlyFileSystemGives70) {
    const path ro = dir("ro");
    const int number = in_own_mount_namespace([&] {
        if (::mount("none", ro.c_str(), "tmpfs", MS_RDONLY, "size=64k") != 0) return no_mount_namespace;
        dos::Host h = make_host({"VOLSWP_DRIVE_R=" + ro.string()});
        const auto append = error_of([&] { dos::append_and_close(h, "R:\\x.lax"); });
        const auto update = error_of([&] { dos::BlockFile::open(h, "R:\\FILES.RA", dos::BlockFile::Access::update); });
        return append == update ? exit_code_of(append) : 1;
    });
    if (number == no_mount_namespace) GTEST_SKIP() << "no private mount namespace to mount a read-only file system in";
    EXPECT_EQ(number, os::to_int(os::error::permission_denied));
}

TEST_F(DosFiles, FullFileSystemGives61AndKeepsTheOldFile) {
    const path small = dir("small");
    constexpr int old_file_damaged = 100;
    const int number = in_own_mount_namespace([&] {
        if (::mount("none", small.c_str(), "tmpfs", 0, "size=64k") != 0) return no_mount_namespace;
        dos::Host h = make_host({"VOLSWP_DRIVE_S=" + small.string()});
        dos::replace_file(h, "S:\\disks.vsw", "old\r\n");
        const int n = exit_code_of(error_of([&] { dos::replace_file(h, "S:\\DISKS.VSW", std::string(1 << 20, 'z')); }));
        if (read("small/disks.vsw") != "old\r\n" || entries("small") != std::vector<std::string>{"disks.vsw"})
            return old_file_damaged;
        return n;
    });
    if (number == no_mount_namespace) GTEST_SKIP() << "no private mount namespace to mount a small file system in";
    EXPECT_EQ(number, os::to_int(os::error::disk_full));
}

TEST_F(DosFiles, TooManyOpenFilesGives67) {
    // The same open once before: the undefined-behaviour sanitizer needs a descriptor of its
    // own the first time it checks the type of an object.
    EXPECT_EQ(error_of([&] { dos::TextInput::open(*host, "C:\\Data\\abc.txt"); }), std::nullopt);
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
    rlimit low = old;
    low.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> filler;
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) filler.push_back(fd);
    const auto number = error_of([&] { dos::TextInput::open(*host, "C:\\Data\\abc.txt"); });
    for (int fd : filler) ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &old);
    EXPECT_EQ(number, os::error::too_many_files);
}

TEST_F(DosFiles, AppendAndDelete) {
    dos::append_and_close(*host, "C:\\data\\New.Txt");  // created in Data with the name as written
    EXPECT_TRUE(exists("c/Data/New.Txt"));
    EXPECT_EQ(read("c/Data/New.Txt"), "");
    dos::append_and_close(*host, "C:\\DATA\\ABC.TXT");
    EXPECT_EQ(read("c/Data/ABC.TXT"), "ABC\r\n");

    dos::delete_file(*host, "c:\\data\\new.txt");
    EXPECT_FALSE(exists("c/Data/New.Txt"));
    EXPECT_EQ(error_of([&] { dos::delete_file(*host, "C:\\Data\\New.Txt"); }), os::error::file_not_found);
    EXPECT_EQ(error_of([&] { dos::delete_file(*host, "C:\\Data\\Sub"); }), os::error::path_file_access_error);
    EXPECT_EQ(error_of([&] { dos::append_and_close(*host, "C:\\Data\\Sub"); }), os::error::path_file_access_error);
    EXPECT_EQ(error_of([&] { dos::append_and_close(*host, "C:\\Nope\\x"); }), os::error::path_not_found);
}

// A write that fails part way (the file size limit of the process) leaves the old file as it
// was and no temporary file behind.
TEST_F(DosFiles, ReplaceFileThatFailsPartWayLeavesTheOldFile) {
    const auto before = entries("c/Data");
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 8;
    auto* previous = ::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto number = error_of([&] { dos::replace_file(*host, "C:\\Data\\abc.txt", std::string(4096, 'z')); });
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, previous);
    EXPECT_NE(number, std::nullopt);
    EXPECT_EQ(read("c/Data/abc.txt"), "abc\r\n");
    EXPECT_EQ(entries("c/Data"), before);

    EXPECT_EQ(error_of([&] { dos::replace_file(*host, "C:\\Data\\Sub", "x"); }), os::error::path_file_access_error);
    EXPECT_EQ(entries("c/Data"), before);
}

// A replacement cut off before its rename leaves ".<name>.volswp-new"; the next replacement of
// that file empties and reuses it, and never writes through whatever else stands at that name.
TEST_F(DosFiles, ReplaceFileTakesOverWhatAnInterruptedOneLeft) {
    const auto before = entries("c/Data");
    file("c/Data/.abc.txt.volswp-new", std::string(10000, 'j'));  // longer than the new contents
    dos::replace_file(*host, "C:\\Data\\abc.txt", "new\r\n");
    EXPECT_EQ(read("c/Data/abc.txt"), "new\r\n");
    EXPECT_EQ(entries("c/Data"), before);

    file("c/outside.txt", "keep");
    ::symlink((root / "c/outside.txt").c_str(), (root / "c/Data/.ABC.TXT.volswp-new").c_str());
    ::link((root / "c/outside.txt").c_str(), (root / "c/Data/.Abc.Txt.volswp-new").c_str());
    dos::replace_file(*host, "C:\\Data\\ABC.TXT", "linked\r\n");
    dos::replace_file(*host, "C:\\Data\\Abc.Txt", "hard\r\n");
    EXPECT_EQ(read("c/Data/ABC.TXT"), "linked\r\n");
    EXPECT_EQ(read("c/Data/Abc.Txt"), "hard\r\n");
    EXPECT_EQ(read("c/outside.txt"), "keep");
    EXPECT_EQ(entries("c/Data"), before);
}

TEST_F(DosFiles, FileReplacementInPiecesAcrossBlocks) {
    const auto before = entries("c/Data");
    std::string whole;
    {
        auto r = dos::FileReplacement::begin(*host, "C:\\Data\\abc.txt");
        for (int i = 0; i < 30000; ++i) {
            const std::string piece = std::to_string(i) + "\r\n";
            r.write(piece);
            whole += piece;
        }
        // Blocks already written go to the replacement, not to the file.
        EXPECT_EQ(read("c/Data/abc.txt"), "abc\r\n");
        r.finish();
    }
    ASSERT_GT(whole.size(), 3u * 64 * 1024);
    EXPECT_TRUE(read("c/Data/abc.txt") == whole);
    {
        auto dropped = dos::FileReplacement::begin(*host, "C:\\Data\\abc.txt");
        dropped.write(std::string(200000, 'd'));
    }
    EXPECT_TRUE(read("c/Data/abc.txt") == whole);  // never finished: the file as it was
    EXPECT_EQ(entries("c/Data"), before);
}

// The same drive C: in memory, for the steps that read and write files whatever the host:
// text input, byte-addressed files and whole-file writes.
class FilesInMemory : public ::testing::Test {
protected:
    platform_test::MemoryHost memory;
    platform_test::MemoryDrive& c = memory.drive('C');

    void SetUp() override {
        c.file("Data/abc.txt", "abc\r\n").file("Data/ABC.TXT", "ABC\r\n").file("Data/Abc.Txt", "Abc\r\n");
        c.file("Data/Sub/here.txt", "here\r\n").file("RA/Files/FDB1.HDR", "fdb1\r\n");
    }
    dos::Host& host() { return memory.host(); }
};

TEST_F(FilesInMemory, TextInputLinesEndAtCrLfOrLfAndTheTextAtByte26) {
    c.file("Data/t.txt",
           "one\r\ntwo\nthree\rstill three\r\n\r\nlast\x1A"
           "after the end\r\n");
    auto in = dos::TextInput::open(host(), "C:\\Data\\t.txt");
    const std::vector<std::string> expected = {"one", "two", "three\rstill three", "", "last"};
    for (const auto& line : expected) {
        ASSERT_FALSE(in.at_end());
        EXPECT_EQ(in.read_line(), line);
    }
    EXPECT_TRUE(in.at_end());
    EXPECT_EQ(error_of([&] { in.read_line(); }), os::error::input_past_end);

    for (const char* empty : {"", "\x1A",
                              "\x1A"
                              "text"}) {
        c.file("Data/e.txt", empty);
        EXPECT_TRUE(dos::TextInput::open(host(), "C:\\Data\\e.txt").at_end());
    }
}

TEST_F(FilesInMemory, TextInputReadsLinesAcrossBlocks) {
    const std::string long_line(200000, 'x');
    c.file("Data/big.txt", long_line + "\r\nshort\r\n" + std::string(70000, 'y'));
    auto in = dos::TextInput::open(host(), "C:\\Data\\big.txt");
    EXPECT_EQ(in.read_line(), long_line);
    EXPECT_EQ(in.read_line(), "short");
    EXPECT_EQ(in.read_line(), std::string(70000, 'y'));
    EXPECT_TRUE(in.at_end());
}

TEST_F(FilesInMemory, ReadNumberAsDosReadsNumbers) {
    c.file("Data/n.txt", " 3            12 \r\n1,2\r\n\r\n  -3.5  ,  7x\n4 , 5\r\nabc\r\n8");
    auto in = dos::TextInput::open(host(), "C:\\Data\\n.txt");
    for (double expected : {3.0, 12.0, 1.0, 2.0, -3.5, 7.0, 4.0, 5.0, 0.0, 8.0})
        EXPECT_EQ(rules::number_field_value(in.read_number_field()), expected);
    EXPECT_EQ(error_of([&] { in.read_number_field(); }), os::error::input_past_end);

    c.file("Data/one.txt", " 3 \r\n\x1A 12\r\n");
    auto one = dos::TextInput::open(host(), "C:\\Data\\one.txt");
    EXPECT_EQ(rules::number_field_value(one.read_number_field()), 3.0);
    // The text ends at byte 26.
    EXPECT_EQ(error_of([&] { one.read_number_field(); }), os::error::input_past_end);
}

TEST_F(FilesInMemory, ReplaceFileWritesTheWholeFile) {
    dos::replace_file(host(), "C:\\Data\\abc.txt", "new contents\r\n");
    EXPECT_EQ(c.contents("Data/abc.txt"), "new contents\r\n");
    EXPECT_EQ(c.contents("Data/ABC.TXT"), "ABC\r\n");
    dos::replace_file(host(), "C:\\Data\\Fresh.Txt", "fresh");
    EXPECT_EQ(c.contents("Data/Fresh.Txt"), "fresh");
}

TEST_F(FilesInMemory, BlockFileReadsAndWritesAtOffsets) {
    const auto read_only = dos::BlockFile::Access::read_only;
    EXPECT_EQ(error_of([&] { dos::BlockFile::open(host(), "C:\\Data\\files.ra", read_only); }),
              os::error::file_not_found);
    EXPECT_FALSE(c.holds("Data/files.ra"));
    {
        auto f = dos::BlockFile::open(host(), "C:\\data\\Files.Ra", dos::BlockFile::Access::update);
        EXPECT_EQ(f.size(), 0u);
        const std::vector<std::uint8_t> bytes = {'a', 'b', 'c', 'd', 'e'};
        f.write(0, bytes);
        const std::vector<std::uint8_t> patch = {'X'};
        f.write(2, patch);
        EXPECT_EQ(f.size(), 5u);
        std::vector<std::uint8_t> buffer(10);
        EXPECT_EQ(f.read(1, buffer), 4u);  // fewer only at the end
        EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 4), "bXde");
        EXPECT_EQ(f.read(5, buffer), 0u);
    }
    EXPECT_EQ(c.entries("Data"), (std::vector<std::string>{"ABC.TXT", "Abc.Txt", "Files.Ra", "Sub", "abc.txt"}));
    EXPECT_EQ(c.contents("Data/Files.Ra"), "abXde");

    auto again = dos::BlockFile::open(host(), "C:\\DATA\\FILES.RA", read_only);
    std::vector<std::uint8_t> buffer(5);
    EXPECT_EQ(again.read(0, buffer), 5u);
    EXPECT_EQ(error_of([&] { dos::BlockFile::open(host(), "C:\\Data\\Sub", dos::BlockFile::Access::update); }),
              os::error::path_file_access_error);
}

// What a run changed in place reaches the disk by the end of flush_changed_files, and only what
// it changed (each handle closed is flushed, beside the run or by the call; one destroyed
// without close, by the call); a flush or close that fails names the file as "flushing" and
// the flush keeps it for the next flush.
TEST_F(FilesInMemory, ChangedBlockFilesAreFlushedOnceAndAFailureNamesTheFile) {
    c.file("RA/FILES.RA", std::string(8, 'a')).file("RA/Files/FDB2.HDR", std::string(8, 'b'));
    const os::ByteSetting to_x{.first = 1, .stride = 2, .count = 3, .value = 'x'};
    auto change = [&](std::string_view path, const os::ByteSetting& setting) {
        auto f = dos::BlockFile::open(host(), path, dos::BlockFile::Access::update);
        EXPECT_GT(f.set_bytes({&setting, 1}, [] {}).changed, 0u);
        f.close();
    };
    change("C:\\RA\\FILES.RA", to_x);
    change("C:\\ra\\files.ra", {.first = 0, .value = 'x'});  // the same file again
    {
        // Destroyed without close, as on the way out of a failure: flushed all the same.
        auto f = dos::BlockFile::open(host(), "C:\\RA\\FILES\\FDB2.HDR", dos::BlockFile::Access::update);
        f.set_bytes({&to_x, 1}, [] {});
    }
    {
        // Opened for update, nothing changed: nothing to flush.
        auto f = dos::BlockFile::open(host(), "C:\\RA\\FILES\\FDB1.HDR", dos::BlockFile::Access::update);
        const os::ByteSetting holds{.first = 0, .value = 'f'};
        EXPECT_EQ(f.set_bytes({&holds, 1}, [] { ADD_FAILURE() << "no change announced"; }).changed, 0u);
        f.close();
    }
    EXPECT_TRUE(c.journal().empty()) << "nothing is flushed before the call";
    dos::flush_changed_files(host());
    std::vector<std::string> flushed = c.journal();
    std::sort(flushed.begin(), flushed.end());
    flushed.erase(std::unique(flushed.begin(), flushed.end()), flushed.end());
    EXPECT_EQ(flushed, (std::vector<std::string>{"flush RA/FILES.RA", "flush RA/Files/FDB2.HDR"}));
    const std::size_t flushes = c.journal().size();
    dos::flush_changed_files(host());
    EXPECT_EQ(c.journal().size(), flushes) << "a second flush has nothing left";

    // A flush that fails: the stop line names the file, and the next flush tries it again.
    change("C:\\RA\\FILES.RA", {.first = 7, .value = 'z'});
    c.fail_flushes("RA/FILES.RA", os::error::disk_full);
    try {
        dos::flush_changed_files(host());
        ADD_FAILURE() << "the failed flush passed";
    } catch (const os::DosError& e) {
        EXPECT_EQ(e.number, os::error::disk_full);
        EXPECT_EQ(e.drive, 'C');
        EXPECT_EQ(e.context, "flushing C:\\RA\\FILES.RA");
    }
    c.fail_flushes("RA/FILES.RA", std::nullopt);
    dos::flush_changed_files(host());
    EXPECT_EQ(c.journal().back(), "flush RA/FILES.RA");

    // A close that reports a failed write-back stops the run, at the close or (where the file
    // is flushed beside the run) at the flush that follows, named the same way.
    c.fail_closes("RA/Files/FDB2.HDR", os::error::device_error);
    auto f = dos::BlockFile::open(host(), "C:\\RA\\FILES\\FDB2.HDR", dos::BlockFile::Access::update);
    const os::ByteSetting to_y{.first = 0, .value = 'y'};
    f.set_bytes({&to_y, 1}, [] {});
    try {
        f.close();
        dos::flush_changed_files(host());
        ADD_FAILURE() << "the failed close passed";
    } catch (const os::DosError& e) {
        EXPECT_EQ(e.number, os::error::device_error);
        EXPECT_EQ(e.context, "flushing C:\\RA\\FILES\\FDB2.HDR");
    }
}

}  // namespace
