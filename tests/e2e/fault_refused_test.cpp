// Board files and directories that refuse to be read or written: the run ends with the
// fatal-error message carrying the host contract's number, and nothing else changes. Root
// ignores permission bits, so the refusals are real ones that hold for root too (the
// immutable attribute, a read-only bind mount) or come from the fault injector (access
// refused on open).

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <memory>
#include <vector>

#include "fault_board.h"

namespace e2e {
namespace {

using namespace fault;

// Undoes a refusal when the test ends, so that the world can be removed.
using Undo = std::unique_ptr<void, std::function<void(void*)>>;
Undo nothing_to_undo() {
    return Undo(reinterpret_cast<void*>(1), [](void*) {});
}

bool set_immutable(const fs::path& p, bool on) {
    const int fd = ::open(p.c_str(), O_RDONLY);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return ok;
}

// The immutable attribute: no one may open the file for writing, root included.
Undo immutable(World& w, const std::string& dos_path) {
    const fs::path p = w.host(dos_path);
    if (!set_immutable(p, true)) return nullptr;
    return Undo(reinterpret_cast<void*>(1), [p](void*) { set_immutable(p, false); });
}

// The directory mounted over itself, read only.
Undo read_only_mount(World& w, const std::string& dos_path) {
    const std::string p = w.host(dos_path).string();
    if (::mount(p.c_str(), p.c_str(), nullptr, MS_BIND, nullptr) != 0) return nullptr;
    if (::mount(nullptr, p.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
        ::umount2(p.c_str(), MNT_DETACH);
        return nullptr;
    }
    return Undo(reinterpret_cast<void*>(1), [p](void*) { ::umount2(p.c_str(), MNT_DETACH); });
}

// Opens of host paths that hold `text` are refused.
Undo refused_opens(World& w, const std::string& text) {
    load_shim(w);
    w.env["VOLSWP_SHIM_EACCES"] = text;
    return nothing_to_undo();
}

struct Refusal {
    const char* what;
    std::function<Undo(World&)> make;
    int error_number;
};

TEST(FaultRefused, ARefusedBoardFileOrDirectoryEndsTheRunWithItsErrorAndChangesNothing) {
    const Refusal cases[] = {
        {"FILES.RA immutable", [](World& w) { return immutable(w, "C:\\RA\\FILES.RA"); }, 75},
        {"a header file immutable", [](World& w) { return immutable(w, "C:\\RA\\FILES\\HDR\\FDB1.HDR"); }, 75},
        {"the header directory on a read-only mount", [](World& w) { return read_only_mount(w, "C:\\RA\\FILES\\HDR"); },
         70},
        {"the system directory on a read-only mount", [](World& w) { return read_only_mount(w, "C:\\RA"); }, 70},
        {"CONFIG.RA unreadable", [](World& w) { return refused_opens(w, "/RA/CONFIG.RA"); }, 75},
        {"FILES.RA unreadable", [](World& w) { return refused_opens(w, "/RA/FILES.RA"); }, 75},
        {"the header directory unreadable", [](World& w) { return refused_opens(w, "/RA/FILES/HDR"); }, 75},
        {"the home directory unreadable", [](World& w) { return refused_opens(w, "/VOLSWP/"); }, 75},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        lay_out_installation(w);
        const auto before = w.files();
        Undo undo = c.make(w);
        if (!undo) {
            std::cout << "[ SKIPPED  ] " << c.what << ": this file system refuses the set-up (needs root on ext4)\n";
            continue;
        }
        const RunResult r = w.run();
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_TRUE(shows_fatal_error(r, c.error_number)) << r.last().picture();
        EXPECT_TRUE(w.files() == before) << "a file changed";
    }
}

// A text directory that refuses the display files: the board and the marker files are done,
// the display files of the last run stay as they were, and the disk state keeps the mark of a
// run that changed the board and did not finish.
TEST(FaultRefused, AReadOnlyTextDirectoryStopsTheRunAtTheDisplayFiles) {
    World w;
    lay_out_installation(w);
    const auto before = w.files();
    Undo undo = read_only_mount(w, "C:\\RA\\TXT");
    if (!undo) GTEST_SKIP() << "cannot bind-mount here (needs root)";
    const RunResult r = w.run();
    EXPECT_TRUE(shows_fatal_error(r, 70)) << r.last().picture();
    EXPECT_EQ(w.read("C:\\RA\\FIRST_DI.cd"), "FIRST DISK\r\n");
    EXPECT_EQ(w.read("C:\\RA\\SECOND_D.cd"), "SECOND DISK\r\n");
    const auto now = w.files();
    for (const char* key : {"drive_C/RA/TXT/cdin.asc", "drive_C/RA/TXT/cdin.ans"})
        EXPECT_EQ(now.at(key), before.at(key)) << key;
    EXPECT_EQ(now.at("drive_C/VOLSWP/disks.vsw"), unfinished_mark(before.at("drive_C/VOLSWP/disks.vsw")));
    EXPECT_NE(now.at("drive_C/RA/FILES.RA"), before.at("drive_C/RA/FILES.RA"));
}

// The files a run only reads are opened for reading only: the run goes on, and they stay as they
// were. Each is made read-only for root too, by the immutable attribute or by a read-only bind
// mount of the file itself. The directories that hold them also hold files the run writes
// (disks.vsw beside the control file and the templates, FILES.RA beside CONFIG.RA), so a
// read-only directory is not tried here.
TEST(FaultRefused, FilesTheRunOnlyReadsMayBeReadOnly) {
    const struct {
        const char* how;
        Undo (*make)(World&, const std::string&);
    } ways[] = {{"immutable", &immutable}, {"on a read-only mount", &read_only_mount}};
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        World w;
        lay_out_installation(w);
        const std::vector<std::string> only_read = {"C:\\VOLSWP\\VOLSWP.CTL", "C:\\RA\\CONFIG.RA",
                                                    "C:\\VOLSWP\\cdin.asc", "C:\\VOLSWP\\cdin.ans"};
        std::vector<Undo> undo;
        for (const std::string& path : only_read) {
            fs::permissions(w.host(path), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
            undo.push_back(way.make(w, path));
        }
        if (std::find(undo.begin(), undo.end(), nullptr) != undo.end()) {
            std::cout << "[ SKIPPED  ] " << way.how << ": this file system refuses the set-up (needs root on ext4)\n";
            continue;
        }
        const auto before = w.files();
        const RunResult r = w.run();
        EXPECT_EQ(r.exit_code, 0) << r.err;
        const auto after = w.files();
        for (std::string key : only_read) {
            key = "drive_C/" + key.substr(3);
            std::replace(key.begin(), key.end(), '\\', '/');
            EXPECT_EQ(after.at(key), before.at(key)) << key;
        }
        EXPECT_NE(after.at("drive_C/RA/TXT/cdin.asc"), before.at("drive_C/RA/TXT/cdin.asc"));
        EXPECT_NE(after.at("drive_C/RA/FILES.RA"), before.at("drive_C/RA/FILES.RA"));
    }
}

// The plan names the write or the read a run would fail at, as the run's stop line says it,
// and exits with the run's status; it writes nothing.
TEST(FaultRefused, ThePlanSaysWhereARunWouldFailToWriteOrReadAndItsExitStatus) {
    const struct {
        const char* what;
        std::function<Undo(World&)> make;
        int exit_status;
        // The scratch file's host name is the one the command interpreter makes, which a look
        // that makes nothing does not know: the stop lines agree up to it.
        bool host_name_may_differ = false;
    } cases[] = {
        {"the header directory on a read-only mount", [](World& w) { return read_only_mount(w, "C:\\RA\\FILES\\HDR"); },
         1},
        {"FILES.RA immutable", [](World& w) { return immutable(w, "C:\\RA\\FILES.RA"); }, 1},
        {"the home directory on a read-only mount", [](World& w) { return read_only_mount(w, "C:\\VOLSWP"); }, 1},
        {"the working directory on a read-only mount", [](World& w) { return read_only_mount(w, "C:\\WORK"); }, 1,
         true},
        {"a later area's header file immutable, after changes",
         [](World& w) { return immutable(w, "C:\\RA\\FILES\\HDR\\FDB3.HDR"); }, 2},
        {"a template unreadable", [](World& w) { return refused_opens(w, "/VOLSWP/cdin.asc"); }, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        lay_out_installation(w);
        Undo undo = c.make(w);
        if (!undo) {
            std::cout << "[ SKIPPED  ] " << c.what << ": this file system refuses the set-up (needs root on ext4)\n";
            continue;
        }
        const auto before = w.files();
        const RunResult plan = w.run({"--plan"});
        EXPECT_TRUE(w.files() == before) << "the plan wrote";
        const RunResult r = w.run();
        EXPECT_EQ(r.exit_code, c.exit_status) << r.err;
        EXPECT_EQ(plan.exit_code, r.exit_code) << plan.out;
        std::string stop = r.err.substr(r.err.rfind("volswp: "));
        std::string said = plan.err;
        if (c.host_name_may_differ) {
            stop = stop.substr(0, stop.find('('));
            said = said.substr(0, said.find('('));
        }
        EXPECT_EQ(said, stop) << plan.out;
        EXPECT_NE(plan.out.find("a run would stop: " + stop.substr(8, stop.find('\n') - 8)), std::string::npos)
            << plan.out;
        if (r.exit_code == 1) {
            EXPECT_TRUE(w.files() == before) << "a file changed";
        }
    }
}

}  // namespace
}  // namespace e2e
