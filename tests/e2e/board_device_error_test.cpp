// A device error in the middle of a pass, on the board's own disk: the pass is broken off with
// every file it opened closed, what it wrote stays written, and the run ends with the
// fatal-error message. An I/O error of the hard disk is no empty CD drive to wait at; one of a
// CD drive is, and the run starts again from drive 1.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "board_support.h"
#include "fault_board.h"
#include "world.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// Files under the world that some process holds open, the screen log left out. Directories
// do not count: a run holds its working and system directories open for its locks.
std::vector<std::string> files_held_open(const World& w) {
    std::vector<std::string> held;
    const std::string root = w.root.string() + "/";
    std::error_code ec;
    for (const auto& proc : fs::directory_iterator("/proc", ec)) {
        const std::string pid = proc.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        for (const auto& fd : fs::directory_iterator(proc.path() / "fd", ec)) {
            const fs::path target = fs::read_symlink(fd.path(), ec);
            if (ec) continue;
            const std::string t = target.string();
            if (t.rfind(root, 0) == 0 && target != w.screen_log() && !fs::is_directory(target, ec)) held.push_back(t);
        }
    }
    return held;
}

TEST(DeviceErrorInAPass, ClosesEveryFileAndKeepsWhatWasWritten) {
    const Disk disk_a{5, "DISKA.ID", "DISK A"};
    World w;
    Board b;
    b.areas = {{5, "First"}, {5, "Second"}, {5, "Third"}};
    b.records = {3, 600, 3};  // area 2's header file is read in more than one block
    b.control_file = control_for({disk_a}, 1);
    lay_out(w, b);
    insert_disk(w, 'E', disk_a);
    fault::load_shim(w);
    w.env["VOLSWP_SHIM_EIO"] = "/FDB2.HDR";

    // Area 1 is done; area 2, the area in hand, has its drive letter; area 3 is not reached.
    BoardExpectation expect(w);
    expect.letter(1, 'E');
    expect.online(1);
    expect.letter(2, 'E');

    std::vector<std::string> held = {"(not looked at)"};
    RunOptions o;
    o.keys = {"x"};
    o.before_key = [&](int) { held = files_held_open(w); };
    const RunResult r = run_to_end(w, o);

    ASSERT_EQ(r.of("key").size(), 1u) << r.events();
    EXPECT_EQ(r.of("key")[0].text(5, 24, 34), "\u2502 Fatal error no. 57 has occured \u2502")
        << r.of("key")[0].picture();
    EXPECT_TRUE(r.of("pause").empty()) << r.events();
    EXPECT_TRUE(held.empty()) << held.front();
    expect.check(w);
}

// The board's header directory on the CD drive itself, so that a device error in the middle of
// a pass is one of a CD drive: the run waits at the empty-drive box and starts again from drive
// 1. A full update counts as done once it has begun (the drive is passed over after the
// restart), a change-only update only once it has ended (it is tried again, and fails again).
TEST(DeviceErrorInAPass, OnACdDriveCutsThePassShortAndTheRestartDecidesByWhereItWasCut) {
    const Disk disk_a{5, "DISKA.ID", "DISK A"};
    const Disk disk_b{7, "DISKB.ID", "DISK B"};
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string disk_state;  // none: the drive's first run
        std::string events;
    };
    const Case cases[] = {
        {"a full update", {}, "", "beep key pause exit"},
        {"a change-only update", {"/FAST"}, disk_state(2, 0), "beep key beep key exit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        Board b;
        b.areas = {{5, "First"}, {7, "Second"}, {5, "Third"}};
        b.control_file = control_for({disk_a, disk_b}, 1);
        b.config.file_base = "E:\\FILES\\";
        lay_out(w, b);
        for (int area = 1; area <= 3; ++area)
            w.write("E:\\FILES\\HDR\\FDB" + std::to_string(area) + ".HDR", header_file(3, 33));
        if (!c.disk_state.empty()) w.write("C:\\VOLSWP\\disks.vsw", c.disk_state);
        insert_disk(w, 'E', disk_a);
        fault::load_shim(w);
        w.env["VOLSWP_SHIM_EIO"] = "/FDB2.HDR";

        RunOptions o;
        o.args = c.args;
        o.keys = {"x"};
        const RunResult r = run_to_end(w, o);
        EXPECT_EQ(event_names(r), c.events) << r.events();
        ASSERT_FALSE(r.of("key").empty()) << r.events();
        EXPECT_EQ(r.of("key")[0].text(5, 20, 43), "NO DISK IN CD-ROM DRIVE OR CD-ROM NOT READY")
            << r.of("key")[0].picture();
        // Area 2, the area in hand when the pass was cut short, has its drive letter.
        const std::string areas = w.read("C:\\RA\\FILES.RA");
        ASSERT_EQ(areas.size(), 3u * 168);
        EXPECT_EQ(areas[168 + 47], 'E');
    }
}

}  // namespace
}  // namespace e2e
