// A full disk: the run ends with the fatal-error message for 61, the outputs written before
// the failure are whole, the display files of the last run stay as they were, no half-written
// file is left, and the disk-state file keeps the last completed run. Tried on a really full
// file system (a small tmpfs, which needs root) and through the fault injector.

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <fstream>

#include "fault_board.h"

namespace e2e {
namespace {

using namespace fault;

// A template far bigger than the space left, so that the first display file cannot be written.
const std::string big_template = [] {
    std::string t;
    for (int i = 0; i < 2000; ++i)
        t += "A line of the plain template that has no macro in it at all, number " + std::to_string(i) + "\r\n";
    return t + "Drive 1: @D1\r\n";
}();

class SmallFileSystem {
public:
    explicit SmallFileSystem(const fs::path& dir) : dir_(dir) {
        fs::create_directories(dir);
        mounted_ = ::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=8m") == 0;
    }
    ~SmallFileSystem() {
        if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }

    // Fills the file system up to `left` bytes.
    void fill_leaving(std::uintmax_t left) {
        struct statvfs st {};
        ASSERT_EQ(::statvfs(dir_.c_str(), &st), 0);
        const std::uintmax_t free_bytes = static_cast<std::uintmax_t>(st.f_bavail) * st.f_frsize;
        ASSERT_GT(free_bytes, left);
        std::ofstream filler(dir_ / "filler.bin", std::ios::binary);
        const std::string chunk(4096, 'F');
        for (std::uintmax_t n = 0; n + chunk.size() <= free_bytes - left; n += chunk.size())
            filler.write(chunk.data(), chunk.size());
    }

private:
    fs::path dir_;
    bool mounted_ = false;
};

// The board as an uninterrupted run leaves it.
std::map<std::string, std::string> finished_board() {
    World w;
    lay_out_installation(w);
    w.write("C:\\VOLSWP\\cdin.asc", big_template);
    w.run();
    std::map<std::string, std::string> board;
    for (auto& [key, bytes] : w.files())
        if (is_board_file(key)) board[key] = bytes;
    return board;
}

void expect_run_stopped_at_the_display_file(World& w, const std::map<std::string, std::string>& before) {
    const RunResult r = w.run();
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_TRUE(shows_fatal_error(r, 61)) << r.last().picture();

    const auto now = w.files();
    // The marker files, written before the display files, are whole.
    EXPECT_EQ(w.read("C:\\RA\\FIRST_DI.cd"), "FIRST DISK\r\n");
    EXPECT_EQ(w.read("C:\\RA\\SECOND_D.cd"), "SECOND DISK\r\n");
    EXPECT_FALSE(w.exists("C:\\RA\\THIRD_DI.cd"));
    // The display files of the last run stay, the disk state keeps the mark of a run that
    // changed the board and did not finish; no scratch file is left.
    EXPECT_EQ(w.read("C:\\RA\\TXT\\cdin.asc"), "an older plain display file\r\n");
    EXPECT_EQ(w.read("C:\\RA\\TXT\\cdin.ans"), "an older ANSI display file\r\n");
    EXPECT_EQ(w.read("C:\\VOLSWP\\disks.vsw"), unfinished_mark(before.at("drive_C/VOLSWP/disks.vsw")));
    EXPECT_TRUE(hidden_scratch(now).empty()) << hidden_scratch(now).front();
    // The board's files were all updated before the failure.
    for (const auto& [key, bytes] : finished_board()) {
        EXPECT_TRUE(now.at(key) == bytes) << key;
    }
    for (const auto& [key, bytes] : now) {
        EXPECT_TRUE(before.count(key) || is_output_file(key)) << key << " is new";
    }
}

TEST(FaultDiskFull, OnAFullFileSystemTheRunEndsWithError61AndLeavesWholeFiles) {
    World w;
    // Drive C's directory becomes the small file system.
    SmallFileSystem small(w.root / "drive_C");
    if (!small.mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root); the injector test covers a full disk";
    lay_out_installation(w);
    w.write("C:\\VOLSWP\\cdin.asc", big_template);
    // Room for set-up's scratch files and the two marker files, not for the display file.
    small.fill_leaving(24 * 1024);
    const auto before = w.files();
    expect_run_stopped_at_the_display_file(w, before);
}

TEST(FaultDiskFull, WritesThatFailWithNoSpaceEndTheRunWithError61) {
    World w;
    lay_out_installation(w);
    w.write("C:\\VOLSWP\\cdin.asc", big_template);
    load_shim(w);
    w.env["VOLSWP_SHIM_ENOSPC"] = "/drive_C/RA/TXT/";
    const auto before = w.files();
    expect_run_stopped_at_the_display_file(w, before);
}

// Full before the run starts: the first command's output file cannot be written, and that
// failure is the capture's, with the fatal-error message for it, instead of an empty listing
// read as if the command had printed nothing.
void expect_stopped_at_the_first_command(World& w) {
    const auto before = w.files();
    const RunResult r = w.run();
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.events(), "beep 6,1, key 22,1, exit 22,1");
    // The interpreter's message, then the stop line naming the file it could not write.
    EXPECT_EQ(r.err, "File creation error\nvolswp: error 61 replacing C:\\WORK\\X.LAX (" +
                         w.host("C:\\WORK\\x.lax").string() + "): No space left on device\n");
    std::vector<std::string> screen = {
        "                               ┌────────────────┐",
        "                               │ Volswp Utility │",
        "                               └────────────────┘",
        "                       ┌────────────────────────────────┐",
        "                       │ Fatal error no. 61 has occured │",
        "                       └────────────────────────────────┘",
    };
    screen.resize(19);
    screen.push_back("                                 ┌───────────┐");
    screen.push_back("                                 │ Hit a key │");
    screen.push_back("                                 └───────────┘");
    screen.resize(25);
    const Snapshot& end = r.last();
    for (int row = 1; row <= 25; ++row)
        EXPECT_EQ(end.row_text(row), screen[static_cast<std::size_t>(row - 1)]) << row << "\n" << end.picture();
    // Nothing changed, and the scratch file is gone.
    EXPECT_TRUE(w.files() == before);
    EXPECT_FALSE(w.exists("C:\\WORK\\x.lax"));
}

TEST(FaultDiskFull, ADiskFullBeforeTheRunStopsAtTheFirstCommandWithError61) {
    World w;
    lay_out_installation(w);
    load_shim(w);
    w.env["VOLSWP_SHIM_ENOSPC"] = "/drive_C/";
    expect_stopped_at_the_first_command(w);
}

TEST(FaultDiskFull, AFullFileSystemBeforeTheRunStopsAtTheFirstCommandWithError61) {
    World w;
    SmallFileSystem small(w.root / "drive_C");
    if (!small.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root); the injector test covers it";
    lay_out_installation(w);
    small.fill_leaving(0);
    expect_stopped_at_the_first_command(w);
}

// A header file with holes (pages the file system allocates only when first stored to): on a
// full file system the pass's stores find no space, which is a full disk like any write's,
// not a device error; the header file keeps its size and the files before it are done.
TEST(FaultDiskFull, AStoreIntoAHeaderFileWithNoSpaceForItsPagesEndsTheRunWithError61) {
    World w;
    SmallFileSystem small(w.root / "drive_C");
    if (!small.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    lay_out_installation(w);
    // Area 3 (disk 3, not in a drive) goes offline: every attribute byte of its file changes.
    const fs::path sparse = w.host("C:\\RA\\FILES\\HDR\\FDB3.HDR");
    const std::uintmax_t length = 2000 * 194;
    fs::resize_file(sparse, 0);
    fs::resize_file(sparse, length);
    small.fill_leaving(24 * 1024);
    const RunResult r = w.run();
    EXPECT_EQ(r.exit_code, 2);  // after the board changed
    EXPECT_TRUE(shows_fatal_error(r, 61)) << r.last().picture();
    EXPECT_NE(r.err.find("error 61 writing C:\\RA\\FILES\\HDR\\FDB3.HDR (" + sparse.string() +
                         "): No space left on device"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(fs::file_size(sparse), length);
    // Area 1 comes before it and is done: its files online (33, deleted and offline, to 1).
    const std::string area1 = w.read("C:\\RA\\FILES\\HDR\\FDB1.HDR");
    for (std::size_t at = 71; at < area1.size(); at += 194) ASSERT_EQ(area1[at], 1) << at;
}

// The volume label of an unknown disk is read through a command's output file: when that file
// cannot be written for want of space, the run ends with 61, as every full-disk write does,
// instead of reporting a disk it never looked at. The disk fills while the run waits at an
// empty drive, after set-up's own output files were written.
TEST(FaultDiskFull, TheVolumeLabelsOutputFileOnAFullDiskEndsTheRunWithError61) {
    World w;
    SmallFileSystem small(w.root / "drive_C" / "WORK");
    if (!small.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    lay_out_installation(w);
    const fs::path unknown_disk = w.root / "unknown_disk";
    w.map_drive('E', unknown_disk);  // no disk at first
    RunOptions o;
    o.keys = {"x"};
    o.before_key = [&](int) {
        fs::create_directories(unknown_disk / "OTHER");
        small.fill_leaving(0);
    };
    const RunResult r = w.run(o);
    EXPECT_EQ(r.exit_code, 1);  // before the board changed
    EXPECT_TRUE(shows_fatal_error(r, 61)) << r.last().picture();
    EXPECT_NE(r.err.find("volswp: error 61 replacing C:\\WORK\\X.LAX"), std::string::npos) << r.err;
    EXPECT_FALSE(w.exists("C:\\WORK\\x.lax"));
}

}  // namespace
}  // namespace e2e
