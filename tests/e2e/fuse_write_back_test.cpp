// The board's changes fail on their way to the disk, through the kernel: drive C is a FUSE file
// system of the tests (tests/fuse) that passes everything through to the world's directory but
// fails chosen reads, writes, fsyncs, closes, renames and directory fsyncs. The board's files are
// changed through a shared map, so their pages reach the file system only at write-back: a run
// that does not flush them and look at the result would end as if all were well. Each fault
// ends the run with its stop line, exit status 2 and the unfinished mark, and the next /FAST
// run leaves every file as one run without a fault does; each with and without the kernel's
// cache of write() calls. The fault injector's tests of the same errors (fault_flush_test.cpp,
// fault_disk_full_test.cpp, board_device_error_test.cpp) reach them without a kernel.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>
#include <tuple>

#include "board_support.h"
#include "fault_board.h"

namespace e2e {
namespace {

using namespace fault;

// Why the FUSE file system cannot be used here, or "" when it can.
std::string why_no_fuse() {
    if (std::string(VOLSWP_FAULT_FS).empty())
        return "built without libfuse3: install Debian's libfuse3-dev and fuse3 (tools/install-deps --tests) and "
               "configure again";
    const int fd = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (fd < 0) return std::string("cannot open /dev/fuse: ") + std::strerror(errno);
    ::close(fd);
    return "";
}

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The FUSE file system mounted over a directory for as long as it lives: what lay there stays
// underneath and is what the file system passes through to. Unmounted (and its process ended)
// when destroyed, whatever the test did, so that no mount outlives a test.
class FaultFileSystem {
public:
    // With `writeback_cache` the kernel keeps the program's write() calls too for a later
    // write-back.
    FaultFileSystem(const fs::path& dir, const std::vector<std::string>& faults, const fs::path& log,
                    bool writeback_cache = false)
        : dir_(dir), errors_(log.string() + ".err") {
        std::vector<std::string> args = {VOLSWP_FAULT_FS, "--log", log.string(), "--ready-fd", "3"};
        if (writeback_cache) args.emplace_back("--writeback-cache");
        for (const std::string& f : faults) args.insert(args.end(), {"--fault", f});
        args.push_back(dir.string());
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int ready[2];
        if (::pipe2(ready, O_CLOEXEC) != 0) {
            why_not_ = std::string("pipe: ") + std::strerror(errno);
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            // It ends with the test, even one that dies without unmounting.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            const int err = ::open(errors_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (err >= 0) ::dup2(err, 2);
            ::dup2(ready[1], 3);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(ready[1]);
        if (pid_ < 0) {
            why_not_ = std::string("fork: ") + std::strerror(errno);
            ::close(ready[0]);
            return;
        }
        pollfd p{ready[0], POLLIN, 0};
        char byte = 0;
        const int guard_ms = static_cast<int>(std::chrono::milliseconds(hang_guard::file_system).count());
        mounted_ = ::poll(&p, 1, guard_ms) == 1 && ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
        if (!mounted_) {
            end_process();
            why_not_ = "the FUSE file system could not be mounted here: " + read_file(errors_);
        }
    }
    FaultFileSystem(const FaultFileSystem&) = delete;
    FaultFileSystem& operator=(const FaultFileSystem&) = delete;
    ~FaultFileSystem() { unmount(); }

    bool mounted() const { return mounted_; }
    const std::string& why_not() const { return why_not_; }

    // What was written through it is then in the directory underneath.
    void unmount() {
        if (mounted_ && ::umount2(dir_.c_str(), 0) != 0 && ::umount2(dir_.c_str(), MNT_DETACH) != 0) {
            // Not root: the helper that mounted it for a user takes it away.
            const pid_t helper = ::fork();
            if (helper == 0) {
                ::execlp("fusermount3", "fusermount3", "-u", "-z", dir_.c_str(), static_cast<char*>(nullptr));
                ::_exit(127);
            }
            if (helper > 0) ::waitpid(helper, nullptr, 0);
        }
        mounted_ = false;
        end_process();
    }

private:
    // Once unmounted, the file system ends by itself; one that does not is killed at the guard.
    void end_process() {
        if (pid_ <= 0) return;
        const auto deadline = std::chrono::steady_clock::now() + hang_guard::file_system;
        bool ended = false;
        while (!ended && std::chrono::steady_clock::now() < deadline) {
            ended = ::waitpid(pid_, nullptr, WNOHANG) == pid_;
            if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!ended) {
            ADD_FAILURE() << "the FUSE file system did not end once unmounted: " << hang_guard::message;
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }

    fs::path dir_;
    fs::path errors_;
    pid_t pid_ = -1;
    bool mounted_ = false;
    std::string why_not_;
};

// The files of the world's drives (not the file system's own log), as on the disk.
std::map<std::string, std::string> drive_files(const World& w) {
    std::map<std::string, std::string> out;
    for (auto& [key, bytes] : w.files())
        if (key.rfind("drive_", 0) == 0) out[key] = std::move(bytes);
    return out;
}

std::string last_line(std::string text) {
    if (!text.empty() && text.back() == '\n') text.pop_back();
    const std::size_t start = text.rfind('\n');
    return start == std::string::npos ? text : text.substr(start + 1);
}

// The installation records disks 3 and 2; the drives hold disks 1 and 2.
const std::string recorded = " 3" + std::string(12, ' ') + " 2 \r\n";

struct WriteBackFault {
    const char* name;
    const char* fault;  // the file system's --fault argument
    const char* met;    // the line of the file system's log where the fault meets the run
    const char* stop;   // the stop line after "volswp: ", with @ for drive C's host directory
    // The file the stop line names keeps its bytes on the disk: none of its changes reached
    // the disk, so the next run has to repair it.
    bool lost = false;
};

std::ostream& operator<<(std::ostream& o, const WriteBackFault& f) { return o << f.name; }

// A fault, and whether the kernel caches write() calls too (as it always caches a map's pages).
using FaultAndCache = std::tuple<WriteBackFault, bool>;

const std::vector<WriteBackFault>& write_back_faults() {
    static const std::vector<WriteBackFault> faults = {
        {"FilesRaWriteBackEIO", "write:RA/FILES.RA:EIO", "write-back RA/FILES.RA failed EIO",
         "error 57 flushing C:\\RA\\FILES.RA (@/RA/FILES.RA): Input/output error", true},
        {"FilesRaWriteBackENOSPC", "write:RA/FILES.RA:ENOSPC", "write-back RA/FILES.RA failed ENOSPC",
         "error 61 flushing C:\\RA\\FILES.RA (@/RA/FILES.RA): No space left on device", true},
        {"HeaderWriteBackEIO", "write:RA/FILES/HDR/FDB10.HDR:EIO", "write-back RA/FILES/HDR/FDB10.HDR failed EIO",
         "error 57 flushing C:\\RA\\FILES\\HDR\\FDB10.HDR (@/RA/FILES/HDR/FDB10.HDR): Input/output error", true},
        {"HeaderWriteBackENOSPC", "write:RA/FILES/HDR/FDB10.HDR:ENOSPC",
         "write-back RA/FILES/HDR/FDB10.HDR failed ENOSPC",
         "error 61 flushing C:\\RA\\FILES\\HDR\\FDB10.HDR (@/RA/FILES/HDR/FDB10.HDR): No space left on device", true},
        {"FilesRaFsyncEIO", "fsync:RA/FILES.RA:EIO", "fsync RA/FILES.RA failed EIO",
         "error 57 flushing C:\\RA\\FILES.RA (@/RA/FILES.RA): Input/output error"},
        {"HeaderFsyncENOSPC", "fsync:RA/FILES/HDR/FDB10.HDR:ENOSPC", "fsync RA/FILES/HDR/FDB10.HDR failed ENOSPC",
         "error 61 flushing C:\\RA\\FILES\\HDR\\FDB10.HDR (@/RA/FILES/HDR/FDB10.HDR): No space left on device"},
        {"HeaderCloseEIO", "flush:RA/FILES/HDR/FDB10.HDR:EIO", "flush RA/FILES/HDR/FDB10.HDR failed EIO",
         "error 57 flushing C:\\RA\\FILES\\HDR\\FDB10.HDR (@/RA/FILES/HDR/FDB10.HDR): Input/output error"},
        // Drive 1's pass reads the file after changing the areas before it.
        {"HeaderReadEIO", "read:RA/FILES/HDR/FDB10.HDR:EIO", "read RA/FILES/HDR/FDB10.HDR failed EIO",
         "error 57 reading C:\\RA\\FILES\\HDR\\FDB10.HDR (@/RA/FILES/HDR/FDB10.HDR): Input/output error", true},
        // The first replacement of disks.vsw is the mark's, the second the closing report's.
        {"DiskStateWriteEIO", "write:VOLSWP/.disks.vsw.volswp-new:EIO:1",
         "write VOLSWP/.disks.vsw.volswp-new failed EIO",
         "error 57 replacing C:\\VOLSWP\\DISKS.VSW (@/VOLSWP/disks.vsw): Input/output error"},
        {"DiskStateRenameEIO", "rename:VOLSWP/disks.vsw:EIO:1", "rename VOLSWP/disks.vsw failed EIO",
         "error 57 replacing C:\\VOLSWP\\DISKS.VSW (@/VOLSWP/disks.vsw): Input/output error"},
        {"DirectoryFsyncEIO", "fsyncdir:RA/TXT:EIO", "fsyncdir RA/TXT failed EIO",
         "error 57 replacing C:\\RA\\TXT\\CDIN.ASC (@/RA/TXT/cdin.asc): Input/output error"},
    };
    return faults;
}

// The stop line with drive C's host directory in place of @, and the fatal error's number.
std::string stop_line(const WriteBackFault& c, const World& w) {
    std::string line = std::string("volswp: ") + c.stop;
    const std::size_t at = line.find('@');
    return line.replace(at, 1, (w.root / "drive_C").string());
}

int fatal_error(const WriteBackFault& c) { return std::atoi(c.stop + std::string("error ").size()); }

// The host path of the file the stop line names, relative to the world's root.
std::string stopped_file(const WriteBackFault& c) {
    const std::string stop = c.stop;
    const std::size_t at = stop.find("(@/");
    return "drive_C/" + stop.substr(at + 3, stop.find(')', at) - at - 3);
}

class FuseWriteBack : public testing::TestWithParam<FaultAndCache> {};

TEST_P(FuseWriteBack, TheRunStopsMarkedUnfinishedAndTheNextFastRunRepairsTheBoard) {
    if (const std::string why = why_no_fuse(); !why.empty()) GTEST_SKIP() << why;
    const WriteBackFault& c = std::get<0>(GetParam());
    const bool writeback_cache = std::get<1>(GetParam());
    const auto clean = after_a_clean_run(drive_files);  // every file as a run without a fault leaves it
    World w;
    lay_out_installation(w);
    const auto before = drive_files(w);
    const fs::path log = w.root / "fault_fs.log";
    RunResult stopped;
    {
        FaultFileSystem disk(w.root / "drive_C", {c.fault}, log, writeback_cache);
        if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
        stopped = w.run();
    }
    const std::vector<std::string> lines = log_lines(log);
    // A cache for write() calls makes a write of the program's a write-back.
    const std::string met_line = c.met;
    const std::string met =
        writeback_cache && met_line.starts_with("write ") ? "write-back " + met_line.substr(6) : met_line;
    EXPECT_NE(std::find(lines.begin(), lines.end(), met), lines.end()) << "the fault never met the run";
    EXPECT_EQ(stopped.exit_code, 2) << stopped.err;
    EXPECT_TRUE(shows_fatal_error(stopped, fatal_error(c))) << stopped.last().picture();
    EXPECT_EQ(last_line(stopped.err), stop_line(c, w));
    EXPECT_EQ(w.read("C:\\VOLSWP\\disks.vsw"), unfinished_mark(recorded));
    const auto after = drive_files(w);
    EXPECT_TRUE(hidden_scratch(after).empty()) << hidden_scratch(after).front();
    if (c.lost) {
        EXPECT_TRUE(after.at(stopped_file(c)) == before.at(stopped_file(c))) << stopped_file(c) << " reached the disk";
    }

    RunResult next;
    {
        FaultFileSystem disk(w.root / "drive_C", {}, w.root / "fault_fs.next.log", writeback_cache);
        ASSERT_TRUE(disk.mounted()) << disk.why_not();
        next = w.run(fast_run());
    }
    EXPECT_EQ(next.exit_code, 0) << next.err;
    EXPECT_TRUE(next.of("pause").empty()) << "the next run trusted the disk state: " << next.events();
    const auto repaired = drive_files(w);
    for (const auto& [key, bytes] : repaired) {
        EXPECT_TRUE(clean.count(key)) << key << " is left besides what a run without a fault leaves";
    }
    for (const auto& [key, bytes] : clean) {
        const auto it = repaired.find(key);
        EXPECT_TRUE(it != repaired.end() && it->second == bytes) << key << " is not as a run without a fault leaves it";
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, FuseWriteBack,
                         testing::Combine(testing::ValuesIn(write_back_faults()), testing::Bool()),
                         [](const testing::TestParamInfo<FaultAndCache>& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "WithWritebackCache" : "");
                         });

// A run that changes nothing flushes nothing: with every write, fsync and directory fsync of the
// board failing, a run after a clean one with the same disks in the drives ends as usual and the
// file system sees none of them, whether the run walks the board or trusts the disk state.
// (With two drives a full update is no such run: drive 1's pass takes drive 2's areas offline
// and drive 2's pass puts them back.)
TEST(FuseWriteBack, ARunThatChangesNothingMeetsNoFaultBecauseItFlushesNothing) {
    if (const std::string why = why_no_fuse(); !why.empty()) GTEST_SKIP() << why;
    Board one_drive = mid_size_board();
    one_drive.control_file = dos_lines({"; fault test board", "DRIVEPATH1 E:", "AREA10 DISK1\\ID.TXT@FIRST DISK",
                                        "AREA20 DISK2\\ID.TXT@SECOND DISK", "AREA30 DISK3\\ID.TXT@THIRD DISK"});
    const struct {
        const char* what;
        Board board;
        std::vector<std::string> args;
        std::size_t pauses;  // drives whose disk has not changed
        bool walks;          // the run reads the board's files
    } cases[] = {
        {"a full update of one drive", one_drive, {}, 0, true},
        {"a /FAST run of two drives", mid_size_board(), {"/FAST"}, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        lay_out_installation(w, c.board);
        ASSERT_EQ(w.run().exit_code, 0);
        const auto before = drive_files(w);
        std::vector<std::string> faults = {"fsyncdir:RA/FILES/HDR:EIO"};
        for (const auto& [key, bytes] : before) {
            if (!is_board_file(key)) continue;
            const std::string path = key.substr(std::string("drive_C/").size());
            for (const char* op : {"write", "fsync"}) faults.push_back(std::string(op) + ":" + path + ":EIO");
        }
        const fs::path log = w.root / "fault_fs.log";
        RunResult r;
        {
            FaultFileSystem disk(w.root / "drive_C", faults, log);
            if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
            RunOptions o;
            o.args = c.args;
            r = w.run(o);
        }
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_FALSE(shows_any_fatal_error(r)) << r.last().picture();
        EXPECT_EQ(r.of("pause").size(), c.pauses) << r.events();
        const std::vector<std::string> lines = log_lines(log);
        // A file opened and closed again: the run walked the board.
        const bool walked = std::find(lines.begin(), lines.end(), "flush RA/FILES/HDR/FDB10.HDR") != lines.end();
        EXPECT_EQ(walked, c.walks);
        for (const std::string& line : lines) {
            EXPECT_EQ(line.find(" failed "), std::string::npos) << line;
            EXPECT_FALSE(line.starts_with("write-back RA/") || line.starts_with("fsync RA/FILES")) << line;
        }
        const auto after = drive_files(w);
        for (const auto& [key, bytes] : before)
            if (is_board_file(key)) {
                EXPECT_TRUE(after.at(key) == bytes) << key;
            }
    }
}

}  // namespace
}  // namespace e2e
