// Hostile things at the names volswp opens, creates and tests: special files where a file is
// expected, symbolic links to nothing, lines and files too big for memory, descriptors and
// standard input that never run dry, variables that hold line ends. Each run ends by itself,
// within seconds, as the error dispatcher has it, and nothing appears outside the board.

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <stdexcept>

#include <gtest/gtest.h>

#include "board_support.h"
#include "fault_board.h"
#include "raw_iso.h"

namespace e2e {
namespace {

using namespace fault;

const std::string fatal_75 = "Fatal error no. 75 has occured";
// The volume-label step, for a drive whose disk no entry recognises.
const std::string unknown_disk = "This is not a recognised disk";
const std::string disk_state = "drive_C/VOLSWP/disks.vsw";

bool shows(const RunResult& r, const std::string& text) {
    for (const auto& s : r.snapshots)
        for (int row = 1; row <= 25; ++row)
            if (s.row_text(row).find(text) != std::string::npos) return true;
    return false;
}

std::string last_line(std::string text) {
    if (!text.empty() && text.back() == '\n') text.pop_back();
    const std::size_t newline = text.rfind('\n');
    return newline == std::string::npos ? text : text.substr(newline + 1);
}

std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// A run that must end by itself, with exit code 0 and its exit snapshot: one that blocks on a
// special file meets the hang guard.
RunResult run_briefly(World& w, RunOptions o = {}) { return run_to_end(w, o); }

// --- special files where a file is expected ---

void make_socket(const fs::path& p) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (fd < 0 || p.string().size() >= sizeof address.sun_path) throw std::runtime_error("no socket at " + p.string());
    std::strcpy(address.sun_path, p.c_str());
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    if (!bound) throw std::runtime_error("no socket at " + p.string());
}

struct Special {
    const char* what;
    std::function<void(const fs::path&)> make;
    const char* reason;  // how the stop line says what stands there
};

const Special specials[] = {
    {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, "a FIFO, not a file"},
    {"a socket", make_socket, "a socket, not a file"},
    {"a link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, "a device, not a file"},
    {"a link to /dev/full", [](const fs::path& p) { fs::create_symlink("/dev/full", p); }, "a device, not a file"},
    {"a link to /dev/null", [](const fs::path& p) { fs::create_symlink("/dev/null", p); }, "a device, not a file"},
    {"a directory", [](const fs::path& p) { fs::create_directory(p); }, "a directory, not a file"},
};

// How far the run gets before it meets the name, and so what it may have changed by then.
enum class Reached { set_up, passes, markers, plain_display };

bool may_change(const std::string& key, Reached reached) {
    const bool cd_marker = key.rfind("drive_C/RA/", 0) == 0 && key.find('/', 11) == std::string::npos &&
                           key.size() > 3 && key.compare(key.size() - 3, 3, ".cd") == 0;
    switch (reached) {
    case Reached::set_up: return false;
    case Reached::passes: return is_board_file(key) || key == disk_state;
    case Reached::markers: return may_change(key, Reached::passes) || cd_marker;
    case Reached::plain_display: return may_change(key, Reached::markers) || key == "drive_C/RA/TXT/cdin.asc";
    }
    return false;
}

struct Place {
    const char* name;      // for the test's name
    std::string dos_path;  // on the installation of fault_board.h: disks 1 and 2 in E: and F:
    std::string screen;    // what the run ends with
    Reached reached;
    bool kept = true;  // the name still holds what was put there (a failed capture removes its scratch file)
};

void PrintTo(const Place& place, std::ostream* out) { *out << place.dos_path; }

class SpecialFileAt : public ::testing::TestWithParam<Place> {};

TEST_P(SpecialFileAt, EndsAsTheDispatcherSaysAndChangesNothingMore) {
    const Place& place = GetParam();
    for (const Special& special : specials) {
        SCOPED_TRACE(special.what);
        World w;
        lay_out_installation(w);
        const fs::path at = w.host(place.dos_path);
        fs::remove(at);
        special.make(at);
        const fs::file_type put = fs::symlink_status(at).type();
        const auto before = w.files();

        const RunResult r = run_briefly(w);
        if (r.snapshots.empty()) continue;
        EXPECT_TRUE(shows(r, place.screen)) << r.last().picture();
        if (place.screen == fatal_75) {
            const std::string stop = last_line(r.err);
            EXPECT_EQ(stop.rfind("volswp: error 75 ", 0), 0u) << r.err;
            EXPECT_NE(stop.find(upper(place.dos_path)), std::string::npos) << r.err;
            EXPECT_EQ(stop.substr(stop.size() - std::strlen(special.reason)), special.reason) << r.err;
        } else {
            EXPECT_EQ(r.err.find("volswp: error"), std::string::npos) << r.err;
        }
        if (place.kept) {
            EXPECT_EQ(fs::symlink_status(at).type(), put);
        }
        const auto after = w.files();
        for (const auto& [key, bytes] : after) {
            const auto old = before.find(key);
            EXPECT_TRUE((old != before.end() && old->second == bytes) || may_change(key, place.reached))
                << key << " changed";
        }
        for (const auto& [key, bytes] : before)
            EXPECT_TRUE(after.count(key) || may_change(key, place.reached)) << key << " is gone";
        // A run that got as far as the passes changed the board: it leaves the mark of an
        // unfinished run.
        if (place.reached != Reached::set_up && place.dos_path != "C:\\VOLSWP\\disks.vsw") {
            EXPECT_EQ(after.at(disk_state), unfinished_mark(before.at(disk_state)));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Places, SpecialFileAt,
    ::testing::Values(Place{"ControlFile", "C:\\VOLSWP\\VOLSWP.CTL", fatal_75, Reached::set_up},
                      Place{"ConfigRa", "C:\\RA\\CONFIG.RA", fatal_75, Reached::set_up},
                      Place{"FirstHeaderFile", "C:\\RA\\FILES\\HDR\\FDB1.HDR", fatal_75, Reached::set_up},
                      Place{"DiskStateFile", "C:\\VOLSWP\\disks.vsw", fatal_75, Reached::set_up},
                      Place{"ScratchFile", "C:\\WORK\\x.lax", fatal_75, Reached::set_up, false},
                      Place{"FilesRa", "C:\\RA\\FILES.RA", fatal_75, Reached::set_up},
                      // Drive 1's probe goes on to the next entry, drive 2's stops at once; either
                      // stops the run before any pass.
                      Place{"ProbeFileOnDrive1", "E:\\DISK1\\ID.TXT", unknown_disk, Reached::set_up},
                      Place{"ProbeFileOnDrive2", "F:\\DISK2\\ID.TXT", unknown_disk, Reached::set_up},
                      Place{"LastRunsMarker", "C:\\RA\\THIRD_DI.cd", fatal_75, Reached::passes},
                      // The templates are tried in set-up, before any change.
                      Place{"PlainTemplate", "C:\\VOLSWP\\cdin.asc", fatal_75, Reached::set_up},
                      Place{"AnsiTemplate", "C:\\VOLSWP\\cdin.ans", fatal_75, Reached::set_up},
                      Place{"DisplayFile", "C:\\RA\\TXT\\cdin.asc", fatal_75, Reached::markers}),
    [](const ::testing::TestParamInfo<Place>& info) { return std::string(info.param.name); });

// --- symbolic links to nothing ---

TEST(DanglingLinks, NothingIsMadeWhereTheyPoint) {
    struct Case {
        std::string dos_path;                      // a link to a missing file outside the drives
        std::function<void(World&)> arrange = {};  // besides the link
        std::string screen = fatal_75;
    };
    // A file the run only reads is never made: a link to nothing there is a missing file.
    const Case cases[] = {
        {"C:\\VOLSWP\\VOLSWP.CTL", {}, "VOLSWP.CTL FILE MISSING"},
        {"C:\\RA\\CONFIG.RA", {}, "C:\\RA\\CONFIG.RA missing"},
        {"C:\\VOLSWP\\disks.vsw"},
        {"C:\\RA\\FILES\\HDR\\FDB1.HDR"},  // made, when missing, before the first change
        {"C:\\RA\\FILES\\HDR\\FDB5.HDR"},  // so does the pass, for an area of the disk in drive 1
        {"C:\\RA\\FILES.RA"},
        {"C:\\WORK\\x.lax"},
        // The control-file search, when the home directory has none.
        {"C:\\WORK\\drv", [](World& w) { fs::remove(w.host("C:\\VOLSWP\\VOLSWP.CTL")); }},
        {"C:\\WORK\\where.ctl", [](World& w) { fs::remove(w.host("C:\\VOLSWP\\VOLSWP.CTL")); }},
        {"C:\\RA\\THIRD_DI.cd"},  // the last run's marker, opened for appending and deleted
        {"C:\\RA\\FIRST_DI.cd"},  // the marker of the disk now in drive 1
        {"C:\\VOLSWP\\cdin.asc", {}, "Total number of areas on CD-Roms"},
        {"C:\\VOLSWP\\cdin.ans", {}, "Total number of areas on CD-Roms"},
        {"C:\\RA\\TXT\\cdin.ans"},
        // Where a whole-file write puts the new contents first: the link is removed, the run ends.
        {"C:\\VOLSWP\\.disks.vsw.volswp-new", {}, "rebuilt for Linux"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dos_path);
        World w;
        lay_out_installation(w);
        if (c.arrange) c.arrange(w);
        const fs::path outside = w.root / "outside";
        fs::create_directory(outside);
        const fs::path at = w.host(c.dos_path);
        fs::remove(at);
        fs::create_symlink(outside / "made-through-the-link", at);
        const auto before = w.files();

        const RunResult r = run_briefly(w);
        if (r.snapshots.empty()) continue;
        EXPECT_TRUE(shows(r, c.screen)) << r.last().picture();
        EXPECT_TRUE(fs::is_empty(outside));
        for (const auto& [key, bytes] : w.files())
            if (key.rfind("drive_", 0) != 0) {
                EXPECT_TRUE(before.count(key) && before.at(key) == bytes) << key;
            }
        if (c.screen == fatal_75) {
            const std::string stop = last_line(r.err);
            EXPECT_NE(stop.find(upper(c.dos_path)), std::string::npos) << r.err;
            EXPECT_NE(stop.find("a symbolic link to nothing"), std::string::npos) << r.err;
        }
    }
}

// --- more than memory holds ---

// A template of sparse lines: `lines` lines of `length` NUL bytes each.
void write_sparse_lines(const fs::path& p, std::size_t lines, std::size_t length) {
    { std::ofstream(p, std::ios::binary); }
    fs::resize_file(p, lines * (length + 2));
    std::fstream f(p, std::ios::binary | std::ios::in | std::ios::out);
    for (std::size_t i = 1; i <= lines; ++i) {
        f.seekp(static_cast<std::streamoff>(i * (length + 2) - 2));
        f.write("\r\n", 2);
    }
}

TEST(OutOfMemory, TemplatesBeyondAnAddressSpaceOf300MBEndWithFatalError51) {
    if (sanitized_build) GTEST_SKIP() << "the sanitizers need address space of their own";
    constexpr std::size_t mib = std::size_t{1024} * 1024;
    const struct {
        const char* what;
        std::size_t lines, length;
        const char* reason;  // the end of the stop line
    } cases[] = {
        {"one line of 200 MB", 1, 200 * 1000 * 1000, "a line longer than 16 MiB"},
        {"40 lines of 15 MiB", 40, 15 * mib, "Cannot allocate memory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        lay_out_installation(w);
        write_sparse_lines(w.host("C:\\VOLSWP\\cdin.asc"), c.lines, c.length);
        RunOptions o;
        o.address_space_limit = 300 * 1000 * 1000;
        const RunResult r = run_briefly(w, o);
        if (r.snapshots.empty()) continue;
        EXPECT_TRUE(shows_fatal_error(r, 51)) << r.last().picture();
        const std::string stop = last_line(r.err);
        EXPECT_EQ(stop.rfind("volswp: error 51 reading C:\\VOLSWP\\CDIN.ASC (", 0), 0u) << r.err;
        EXPECT_EQ(stop.substr(stop.size() - std::strlen(c.reason)), c.reason) << r.err;
        EXPECT_EQ(w.read("C:\\RA\\TXT\\cdin.asc"), "an older plain display file\r\n");
    }
}

// --- the environment, descriptors and standard input ---

TEST(InjectedVariables, ALineEndInAVariableMovesNeitherDirectory) {
    // Each sorts after RA and VOLSWP in the environment, so that a line it injected would be
    // the last of its name and win.
    const struct {
        const char* what;
        std::string variable;
    } cases[] = {
        {"a value with LF", "X_CALLER=Jo\nVOLSWP=C:\\ELSEWHERE"},
        {"a value with CR LF", "X_CALLER=Jo\r\nRA=C:\\ELSEWHERE\r\nVOLSWP=C:\\ELSEWHERE"},
        {"a name with LF", "X\nVOLSWP=C:\\ELSEWHERE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        lay_out_installation(w);
        // A home and system directory a caller would have the run use instead.
        Board decoy = mid_size_board();
        decoy.control_file = dos_lines({"DRIVEPATH1 E:", "AREA10 DISK1\\ID.TXT@INJECTED DISK"});
        w.write("C:\\ELSEWHERE\\VOLSWP.CTL", decoy.control_file);
        w.write("C:\\ELSEWHERE\\cdin.asc", "Injected text: @D1\r\n");
        w.write("C:\\ELSEWHERE\\CONFIG.RA", w.read("C:\\RA\\CONFIG.RA"));
        w.write("C:\\ELSEWHERE\\FILES.RA", w.read("C:\\RA\\FILES.RA"));
        const auto decoy_before = w.files();
        const std::size_t equals = c.variable.find('=');
        w.env[c.variable.substr(0, equals)] = c.variable.substr(equals + 1);

        const RunResult r = run_briefly(w);
        if (r.snapshots.empty()) continue;
        EXPECT_TRUE(shows(r, "rebuilt for Linux")) << r.last().picture();
        EXPECT_EQ(w.read("C:\\RA\\TXT\\cdin.asc"), "Online now:\r\nDrive 1: FIRST DISK\r\nDrive 2: SECOND DISK\r\n");
        EXPECT_EQ(w.read("C:\\RA\\TXT\\cdin.ans").find("INJECTED"), std::string::npos);
        EXPECT_EQ(w.read("C:\\VOLSWP\\disks.vsw").substr(0, 3), " 1 ");
        for (const auto& [key, bytes] : w.files())
            if (key.rfind("drive_C/ELSEWHERE/", 0) == 0) {
                EXPECT_EQ(bytes, decoy_before.at(key)) << key;
            }
        EXPECT_FALSE(w.exists("C:\\ELSEWHERE\\disks.vsw"));
    }
}

TEST(EndlessInput, AKeyWaitWithStandardInputFromDevZeroEnds) {
    World w;
    lay_out_installation(w);
    w.env["VOLSWP"] = "C:\\NOWHERE";  // the fatal-error message, whose key wait ends the run
    RunOptions o;
    o.input_file = "/dev/zero";
    const RunResult r = run_briefly(w, o);
    if (r.snapshots.empty()) return;
    EXPECT_TRUE(shows_fatal_error(r, 76)) << r.last().picture();
    EXPECT_EQ(r.of("key").size(), 1u) << r.events();
}

// From the fewest descriptors the program starts with up to enough for a whole run: every run
// that stops for want of one says 67, wherever it ran out (a lock, a scratch file, a board
// file), and never takes the shortage for a missing file or directory.
TEST(TooFewDescriptors, EveryStopForWantOfOneIsError67) {
    if (sanitized_build) GTEST_SKIP() << "the sanitizers need descriptors of their own";
    const struct {
        const char* what;
        std::function<void(World&)> arrange;
    } boards[] = {
        {"the control file in the home directory", [](World&) {}},
        {"the control file found by the search",
         [](World& w) {
             w.write("C:\\BBS\\CTL\\VOLSWP.CTL", w.read("C:\\VOLSWP\\VOLSWP.CTL"));
             fs::remove(w.host("C:\\VOLSWP\\VOLSWP.CTL"));
         }},
    };
    constexpr int enough = 64;
    for (const auto& b : boards) {
        bool started = false;
        bool ran_short = false;
        bool ended = false;
        for (int limit = 3; limit < enough && !ended; ++limit) {
            SCOPED_TRACE(std::string(b.what) + ", " + std::to_string(limit) + " descriptors");
            World w;
            lay_out_installation(w);
            b.arrange(w);
            RunOptions o;
            o.open_files_limit = limit;
            const RunResult r = w.run(o);
            ASSERT_FALSE(r.hung);
            // Too few for the program's libraries, or for its screen log: nothing to look at yet.
            if (!started && r.snapshots.empty()) continue;
            started = true;
            expect_exit_status_of_its_ending(r);
            ASSERT_FALSE(r.snapshots.empty()) << r.err;
            ended = shows(r, "rebuilt for Linux");
            if (ended) break;
            ran_short = true;
            EXPECT_TRUE(shows_fatal_error(r, 67)) << r.last().picture();
            EXPECT_EQ(last_line(r.err).rfind("volswp: error 67 ", 0), 0u) << r.err;
        }
        EXPECT_TRUE(ended) << b.what << ": no run got to its end";
        EXPECT_TRUE(ran_short) << b.what << ": no run ran short";
    }
}

// Where the run only looks at a directory (a command's listing, a lock), a limit never runs out
// first: the fault injector refuses the one open. The shortage is no fact about the directory.
TEST(TooFewDescriptors, ALookAtADirectoryThatRunsShortIsError67) {
    const struct {
        const char* what;
        std::function<void(World&)> arrange;
        const char* directory;  // the end of its host path
        const char* stop;       // how the stop line begins
    } cases[] = {
        {"the header directory's listing", [](World&) {}, "/HDR",
         "volswp: error 67 running DIR C:\\RA\\FILES\\HDR\\FDB*.HDR>x.lax"},
        {"a directory the control-file search enters",
         [](World& w) {
             w.write("C:\\BBS\\CTL\\VOLSWP.CTL", w.read("C:\\VOLSWP\\VOLSWP.CTL"));
             fs::remove(w.host("C:\\VOLSWP\\VOLSWP.CTL"));
         },
         "/BBS", "volswp: error 67 running attrib C:\\volswp.ctl/s>where.ctl"},
        {"the system directory's lock", [](World&) {}, "/RA", "volswp: error 67 locking C:\\RA ("},
        // The first lock's lookup of its path reaches the drive's root first: the shortage
        // is no path that cannot be followed.
        {"the drive's root, looked up for the first lock", [](World&) {}, "/drive_C",
         "volswp: error 67 locking C:\\WORK ("},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        lay_out_installation(w);
        c.arrange(w);
        load_shim(w);
        w.env["VOLSWP_SHIM_EMFILE"] = c.directory;
        const auto before = w.files();
        const RunResult r = run_briefly(w);
        if (r.snapshots.empty()) continue;
        EXPECT_TRUE(shows_fatal_error(r, 67)) << r.last().picture();
        EXPECT_EQ(last_line(r.err).rfind(c.stop, 0), 0u) << r.err;
        EXPECT_TRUE(w.files() == before);
    }
}

// No descriptor left to open a CD image, a CUE sheet or its BIN is the process's trouble, not
// an empty drive: the look at every drive meets it before any change, and the run ends on 67.
TEST(TooFewDescriptors, OpeningACdImageThatRunsShortIsError67) {
    const struct {
        const char* what;
        const char* drive;  // the file E: names
        const char* fails;  // the file whose open fails
    } cases[] = {
        {"an ISO image", "e.iso", "e.iso"},
        {"a CUE sheet", "e.cue", "e.cue"},
        {"the BIN of a CUE sheet", "e.cue", "e.bin"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        lay_out_installation(w);
        // DISK1 is the root again: DISK1\ID.TXT opens.
        raw_iso::write(w.root / "e.bin", "DISK_ONE", {{"DISK1", "", true}, {"ID.TXT;1", "disk one\r\n"}});
        fs::copy_file(w.root / "e.bin", w.root / "e.iso");
        std::ofstream(w.root / "e.cue")
            << "FILE \"e.bin\" BINARY\r\n  TRACK 01 MODE1/2048\r\n    INDEX 01 00:00:00\r\n";
        fs::remove_all(w.drive('E'));
        w.map_drive('E', w.root / c.drive);
        const RunResult plan = w.run({"--plan"});
        EXPECT_NE(plan.out.find("drive 1 E: (" + (w.root / c.drive).string() + ", from VOLSWP_DRIVE_E): disk entry 1"),
                  std::string::npos)
            << plan.out << plan.err;
        load_shim(w);
        w.env["VOLSWP_SHIM_EMFILE"] = c.fails;
        const auto before = w.files();
        const RunResult r = run_briefly(w);
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_TRUE(shows_fatal_error(r, 67)) << (r.snapshots.empty() ? "" : r.last().picture());
        EXPECT_EQ(last_line(r.err).rfind("volswp: error 67 ", 0), 0u) << r.err;
        EXPECT_TRUE(w.files() == before);
    }
}

}  // namespace
}  // namespace e2e
