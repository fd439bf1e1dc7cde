// A sysop's slips never damage the board: --plan writes nothing and predicts the run, the
// set-up checks stop before the first change, an exchange of disks and a lost control-file
// line end as a full run would, and every stop says its cause and how the board was left.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "board_support.h"
#include "world.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

const Disk disk_a{5, "SIMTEL\\INDEX.TXT", "SIMTEL 1995"};
const Disk disk_b{7, "GAMES\\GAMES.LST", "GAMES GALORE"};
const Disk disk_c{9, "CICA\\README.1ST", "CICA 1995"};
const std::vector<Disk> entries = {disk_a, disk_b, disk_c};

// Areas 1 and 4 carry group 5 (disk A), 2 group 7 (B), 3 group 9 (C); 5 and 6 are local areas
// of group 0 with their own drive C:.
Board slip_board() {
    Board b;
    b.areas = {{5, "A one"},
               {7, "B one"},
               {9, "C one"},
               {5, "A two"},
               {0, "Uploads", "C:\\RA\\FILES\\UPLOADS\\"},
               {0, "Local", "C:\\RA\\FILES\\LOCAL\\"}};
    b.records = {3, 4, 5, 6, 2, 3};
    b.control_file = control_for(entries, 2);
    return b;
}

const std::string disk_state_dos = "C:\\VOLSWP\\disks.vsw";

// Every file and directory under the test's root with its bytes and modification time: a look
// that writes nothing leaves this as it was, and makes nothing new.
std::map<std::string, std::string> tree_state(const World& w) {
    std::map<std::string, std::string> state;
    for (const auto& e : fs::recursive_directory_iterator(w.root)) {
        if (e.path() == w.screen_log()) continue;  // the test's runner removes it before each run
        struct stat st {};
        if (::lstat(e.path().c_str(), &st) != 0) continue;
        std::ostringstream s;
        s << st.st_mtim.tv_sec << "." << st.st_mtim.tv_nsec << " " << st.st_size;
        if (e.is_regular_file()) {
            std::ifstream in(e.path(), std::ios::binary);
            s << " " << std::string(std::istreambuf_iterator<char>(in), {});
        }
        state[fs::relative(e.path(), w.root).string()] = s.str();
    }
    return state;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// The area numbers of the plan's "area N " lines.
std::set<int> planned_areas(const std::string& out) {
    std::set<int> areas;
    for (const std::string& l : lines_of(out))
        if (l.starts_with("area ")) areas.insert(std::stoi(l.substr(5)));
    return areas;
}

// The areas whose record in FILES.RA or whose header file differs between two states of the
// world's files, and how many file header records changed in all.
std::set<int> changed_areas(const std::map<std::string, std::string>& before,
                            const std::map<std::string, std::string>& after, int area_count, long long& records) {
    std::set<int> changed;
    records = 0;
    const std::string& ra_before = before.at(files_ra_key());
    const std::string& ra_after = after.at(files_ra_key());
    for (int n = 1; n <= area_count; ++n) {
        const auto at = static_cast<std::size_t>(168 * (n - 1));
        if (ra_before.substr(at, 168) != ra_after.substr(at, 168)) changed.insert(n);
        const auto b = before.find(header_key(n));
        const auto a = after.find(header_key(n));
        if ((b == before.end()) != (a == after.end())) changed.insert(n);
        if (b == before.end() || a == after.end()) continue;
        for (std::size_t p = 71; p < b->second.size() && p < a->second.size(); p += 194)
            if (b->second[p] != a->second[p]) {
                changed.insert(n);
                ++records;
            }
    }
    return changed;
}

void keep_disks(World& w, const Disk& in_e, const Disk& in_f) {
    for (const Disk& d : entries) {
        fs::remove(w.host("E:\\" + d.probe));
        fs::remove(w.host("F:\\" + d.probe));
    }
    insert_disk(w, 'E', in_e);
    insert_disk(w, 'F', in_f);
}

// The board as a full run with disk entries `last_e` and `last_f` (1 to 3) left it, then the
// control file cut to its first `entries_kept` entry lines and the disks put in.
void after_a_run(World& w, int last_e, int last_f, int entries_kept, const Disk& in_e, const Disk& in_f) {
    lay_out(w, slip_board());
    if (last_e > 0) {
        keep_disks(w, entries[static_cast<std::size_t>(last_e - 1)], entries[static_cast<std::size_t>(last_f - 1)]);
        ASSERT_EQ(run_to_end(w).exit_code, 0);
        ASSERT_EQ(w.read(disk_state_dos), disk_state(last_e, last_f));
    }
    w.write("C:\\VOLSWP\\VOLSWP.CTL", control_for({entries.begin(), entries.begin() + entries_kept}, 2));
    keep_disks(w, in_e, in_f);
}

TEST(Plan, NamesTheAreasTheFollowingRunChangesAndWritesNothing) {
    struct Case {
        const char* name;
        bool fast;
        int last_e, last_f;  // 0: no run before, no disks.vsw
        Disk in_e, in_f;
        int entries_kept = 3;
        std::optional<std::string> disk_state_now{};  // disks.vsw as the test leaves it, when it differs
        int header_gone = 0;                          // an area whose header file the test deletes
    };
    const Case cases[] = {
        {"a first run", false, 0, 0, disk_a, disk_b},
        {"/FAST with nothing changed", true, 1, 2, disk_a, disk_b},
        {"/FAST after the drives exchanged their disks", true, 1, 2, disk_b, disk_a},
        {"/FAST with a new disk in drive 2", true, 1, 2, disk_a, disk_c},
        {"/FAST after the control file lost its last line", true, 1, 3, disk_a, disk_b, 2},
        {"/FAST with an empty disks.vsw", true, 0, 0, disk_a, disk_b, 3, ""},
        {"/FAST after a run that stopped once it had changed the board", true, 1, 2, disk_a, disk_b, 3,
         disk_state(1, 2) + "unfinished\r\n"},
        {"a full update of an area whose header file is gone", false, 1, 2, disk_a, disk_b, 3, std::nullopt, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        after_a_run(w, c.last_e, c.last_f, c.entries_kept, c.in_e, c.in_f);
        if (c.disk_state_now) w.write(disk_state_dos, *c.disk_state_now);
        if (c.header_gone > 0) {
            ASSERT_TRUE(fs::remove(w.root / header_key(c.header_gone)));
        }
        w.cwd = "C:\\WORK";
        w.mkdir(w.cwd);
        const auto before_tree = tree_state(w);
        const auto before = w.files();

        const std::vector<std::string> plan_args =
            c.fast ? std::vector<std::string>{"--plan", "/FAST"} : std::vector<std::string>{"--plan"};
        const RunResult plan = w.run(plan_args);
        ASSERT_FALSE(plan.hung);
        EXPECT_EQ(plan.exit_code, 0) << plan.out << plan.err;
        EXPECT_EQ(plan.err, "");
        EXPECT_TRUE(tree_state(w) == before_tree) << "the plan changed or made a file under the test's root";
        const std::vector<std::string> out = lines_of(plan.out);
        ASSERT_FALSE(out.empty());
        EXPECT_TRUE(out.back().ends_with("file records would change; nothing was written")) << plan.out;

        const RunResult run = run_to_end(w, c.fast ? fast_run() : RunOptions{});
        long long records = 0;
        const std::set<int> changed = changed_areas(before, w.files(), 6, records);
        EXPECT_EQ(planned_areas(plan.out), changed) << plan.out;
        // And the drives it says are not changed are those where the run pauses.
        long not_changed = 0;
        for (const std::string& line : out) not_changed += line.ends_with("; not changed (a 4-second pause)") ? 1 : 0;
        EXPECT_EQ(not_changed, static_cast<long>(run.of("pause").size())) << plan.out << run.events();
        EXPECT_EQ(out.back(), "total: " + std::to_string(changed.size()) + " areas and " + std::to_string(records) +
                                  " file records would change; nothing was written")
            << plan.out;
    }
}

TEST(Plan, ShowsEachDrivesDecisionAndAreaAndSaysWhereARunWouldStop) {
    World w;
    lay_out(w, slip_board());
    keep_disks(w, disk_a, disk_b);
    ASSERT_EQ(run_to_end(w).exit_code, 0);
    keep_disks(w, disk_b, disk_a);
    const std::string e = (w.root / "drive_E").string();
    const std::string f = (w.root / "drive_F").string();

    const RunResult exchanged = w.run({"--plan", "/FAST"});
    EXPECT_EQ(exchanged.exit_code, 0);
    EXPECT_EQ(exchanged.out,
              "volswp --plan /FAST: what a run would do\n"
              "control file C:\\VOLSWP\\VOLSWP.CTL: 3 disk entries\n"
              "drive 1 E: (" +
                  e +
                  ", from VOLSWP_DRIVE_E): disk entry 2 (line 5) GAMES GALORE; previous disk entry 1 "
                  "(line 4) SIMTEL 1995; change-only update from entry 1 to entry 2\n"
                  "drive 2 F: (" +
                  f +
                  ", from VOLSWP_DRIVE_F): disk entry 1 (line 4) SIMTEL 1995; previous disk entry 2 "
                  "(line 5) GAMES GALORE; change-only update from entry 2 to entry 1 (entry 2's group is in an earlier "
                  "drive: "
                  "drive 2 leaves out its offline pass)\n"
                  "area 1 A one, group 5: drive E: -> F:, online -> online, 0 file records change\n"
                  "area 2 B one, group 7: drive F: -> E:, online -> online, 0 file records change\n"
                  "area 4 A two, group 5: drive E: -> F:, online -> online, 0 file records change\n"
                  "total: 3 areas and 0 file records would change; nothing was written\n");

    fs::remove(w.host("F:\\" + disk_a.probe));
    const auto before = tree_state(w);
    const RunResult unknown = w.run({"--plan"});
    EXPECT_EQ(unknown.exit_code, 1);
    const std::string stop = "no disk entry's probe path found on F: (" + f + ", from VOLSWP_DRIVE_F): 3 entries tried";
    EXPECT_TRUE(unknown.out.ends_with("drive 2 F: (" + f +
                                      ", from VOLSWP_DRIVE_F): no disk entry found; a run stops there, before any "
                                      "change\n"
                                      "a run would stop: " +
                                      stop + "; nothing was written\n"))
        << unknown.out;
    EXPECT_EQ(unknown.err, "volswp: " + stop + "\n");
    EXPECT_TRUE(tree_state(w) == before);
}

// The plan waits for no other run: it names the lock it finds held and goes on.
TEST(Plan, TakesNoLockAndNamesTheOneAnotherRunHolds) {
    World w;
    lay_out(w, slip_board());
    keep_disks(w, disk_a, disk_b);
    const int fd = ::open(w.host("C:\\RA").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    const RunResult r = w.run({"--plan"});
    ::close(fd);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("another run holds C:\\RA (process " + std::to_string(::getpid()) +
                         "): this plan may be stale once it ends\n"),
              std::string::npos)
        << r.out;
    // Area 3 goes offline at a new letter: its files are offline (33) already and stay.
    EXPECT_TRUE(r.out.ends_with("total: 4 areas and 13 file records would change; nothing was written\n")) << r.out;
}

// What a stop must leave: the board and disks.vsw byte for byte, the stop line last on
// standard error, the exit status.
struct StopCase {
    const char* what;
    std::function<void(World&)> arrange;
    std::vector<std::string> args;
    std::string stop;  // "<E>" and "<F>" stand for the drives' host directories
    int exit_status;
    bool board_changes;       // drive 1's full update before the stop
    std::string plan_stop{};  // what --plan says, when it is not the run's stop line
};

std::string with_drives(std::string text, const World& w) {
    for (const auto& [mark, dir] : {std::pair{"<C>", "drive_C"}, std::pair{"<E>", "drive_E"},
                                    std::pair{"<F>", "drive_F"}, std::pair{"<N>", "no_disk"}})
        for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark))
            text.replace(at, 3, (w.root / dir).string());
    return text;
}

TEST(Stops, EachStopSaysItsCauseLastAndItsExitStatusSaysHowTheBoardWasLeft) {
    auto control_line = [](const std::string& line) {
        return [line](World& w) { w.write("C:\\VOLSWP\\VOLSWP.CTL", control_for(entries, 2) + line + "\r\n"); };
    };
    // The control file's drive lines first, then its disk entries.
    auto drive_lines = [](std::vector<std::string> lines) {
        for (const Disk& d : entries)
            lines.push_back("AREA" + std::to_string(d.group) + " " + d.probe + "@" + d.description);
        return [text = dos_lines(lines)](World& w) { w.write("C:\\VOLSWP\\VOLSWP.CTL", text); };
    };
    const StopCase cases[] = {
        {"a blank between keyword and group number",
         control_line("GROUP 20 WINDOWS_\\COLLECTI.TXT@CICA"),
         {},
         "VOLSWP.CTL line 7: no group number right after GROUP",
         1,
         false},
        {"no blank after the group number",
         control_line("AREA12SHARE.ID@SHAREWARE"),
         {"/FAST"},
         "VOLSWP.CTL line 7: no blank after the group number of AREA",
         1,
         false},
        {"a CD drive letter that names no drive",
         [](World& w) {
             w.write("C:\\VOLSWP\\VOLSWP.CTL",
                     dos_lines({"DRIVEPATH1 E:", "DRIVEPATH2 G:", "AREA5 SIMTEL\\INDEX.TXT@SIMTEL 1995",
                                "AREA7 GAMES\\GAMES.LST@GAMES GALORE"}));
         },
         {},
         "CD drive 2 (G:) of VOLSWP.CTL is no drive: set VOLSWP_DRIVE_G to its host path",
         1,
         false},
        // The drive lines, checked in set-up before the first change.
        {"a gap in the drive numbers",
         drive_lines({"DRIVEPATH1 E:", "DRIVEPATH2 F:", "DRIVEPATH4 G:"}),
         {},
         "VOLSWP.CTL has no DRIVEPATH3 line but DRIVEPATH4 on line 3: number the CD drives from 1 without a gap",
         1,
         false},
        {"a letter in quotes",
         drive_lines({"DRIVEPATH1 E:", "DRIVEPATH2 \"F:\""}),
         {"/FAST"},
         "VOLSWP.CTL line 2: DRIVEPATH2 gives no drive letter A to Z ('\"')",
         1,
         false},
        {"a colon alone",
         drive_lines({"DRIVEPATH1 E:", "DRIVEPATH2 :"}),
         {},
         "VOLSWP.CTL line 2: DRIVEPATH2 gives no drive letter A to Z (nothing before its ':')",
         1,
         false},
        {"a byte of a box frame",
         drive_lines({"DRIVEPATH1 \xC9:", "DRIVEPATH2 F:"}),
         {},
         "VOLSWP.CTL line 1: DRIVEPATH1 gives no drive letter A to Z (byte 0xC9)",
         1,
         false},
        {"a NUL byte",
         drive_lines({"DRIVEPATH1 E:", std::string("DRIVEPATH2 ") + '\0' + ":"}),
         {},
         "VOLSWP.CTL line 2: DRIVEPATH2 gives no drive letter A to Z (byte 0x00)",
         1,
         false},
        {"one letter for two drives",
         drive_lines({"DRIVEPATH1 E:", "DRIVEPATH2 F:", "DRIVEPATH3 G:", "DRIVEPATH4 E:"}),
         {},
         "VOLSWP.CTL lines 1 and 4: CD drives 1 and 4 are both E:",
         1,
         false},
        // The other stops of set-up: the plan says each as the run does.
        {"RA not set",
         [](World& w) { w.env.erase("RA"); },
         {},
         "RA is not set in the environment (the board's system directory)",
         1,
         false},
        {"CONFIG.RA missing",
         [](World& w) { fs::remove(w.host("C:\\RA\\CONFIG.RA")); },
         {},
         "C:\\RA\\CONFIG.RA (<C>/RA/CONFIG.RA) is missing or empty",
         1,
         false},
        {"too few header files",
         [](World& w) {
             for (int area = 2; area <= 6; ++area) fs::remove(w.host(header_dos_path(area)));
         },
         {},
         "C:\\RA\\FILES\\HDR (<C>/RA/FILES/HDR) holds 1 header file (FDB*.HDR), at least 3 are needed",
         1,
         false},
        {"no header directory",
         [](World& w) { fs::remove_all(w.host("C:\\RA\\FILES\\HDR")); },
         {},
         "no header directory: error 76 opening C:\\RA\\FILES\\HDR\\FDB1.HDR (<C>/RA/FILES/HDR/FDB1.HDR): path not "
         "found; VOLSWP.CTL has no HDRPATH line",
         1,
         false},
        {"no control file anywhere",
         [](World& w) {
             w.write("C:\\VOLSWP\\VOLSWP.CTL", "");
             w.write("C:\\OLD\\VOLSWP.CTL", "");
         },
         {},
         "no VOLSWP.CTL at C:\\VOLSWP\\VOLSWP.CTL (<C>/VOLSWP/VOLSWP.CTL) nor anywhere on drive C: (an empty one "
         "counts as none)",
         1,
         false},
        {"an unknown disk in drive 2, before drive 1's pass",
         [](World& w) { fs::remove(w.host("F:\\" + disk_b.probe)); },
         {},
         "no disk entry's probe path found on F: (<F>, from VOLSWP_DRIVE_F): 3 entries tried",
         1,
         false},
        {"an unknown disk in drive 1",
         [](World& w) { fs::remove(w.host("E:\\" + disk_a.probe)); },
         {},
         "no disk entry's probe path found on E: (<E>, from VOLSWP_DRIVE_E): 3 entries tried",
         1,
         false},
        {"an empty drive 2 at the end of input",
         [](World& w) { w.map_drive('F', w.root / "no_disk"); },
         {},
         "no disk in F: (<N>, from VOLSWP_DRIVE_F), or the drive is not ready (error 57), and no key to "
         "wait for",
         2,
         true,
         "no disk in F: (<N>, from VOLSWP_DRIVE_F), or the drive is not ready (error 57): a run waits for a key "
         "there, and without one stops with exit 2, after the changes above"},
    };
    for (const StopCase& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        lay_out(w, slip_board());
        keep_disks(w, disk_a, disk_b);
        w.write(disk_state_dos, disk_state(1, 2));
        c.arrange(w);
        // --plan stops where the run would, says so the same way, and has the run's exit status.
        const auto before_tree = tree_state(w);
        std::vector<std::string> plan_args{"--plan"};
        plan_args.insert(plan_args.end(), c.args.begin(), c.args.end());
        const RunResult plan = w.run(plan_args);
        EXPECT_EQ(plan.exit_code, c.exit_status);
        const std::string plan_stop = with_drives(c.plan_stop.empty() ? c.stop : c.plan_stop, w);
        EXPECT_EQ(plan.err, "volswp: " + plan_stop + "\n");
        EXPECT_TRUE(plan.out.ends_with("a run would stop: " + plan_stop + "; nothing was written\n")) << plan.out;
        EXPECT_TRUE(tree_state(w) == before_tree);

        const auto before = w.files();
        BoardExpectation expect(w);
        if (c.board_changes) {
            for (int area : {1, 4}) expect.letter(area, 'E'), expect.online(area);
            for (int area : {2, 3}) expect.letter(area, 'E'), expect.offline(area);
        }

        const RunResult r = w.run(c.args);
        ASSERT_FALSE(r.hung);
        EXPECT_EQ(r.exit_code, c.exit_status) << r.err;
        const std::string line = "volswp: " + with_drives(c.stop, w) + "\n";
        ASSERT_GE(r.err.size(), line.size()) << r.err;
        EXPECT_EQ(r.err.substr(r.err.size() - line.size()), line) << r.err;
        expect.check(w);
        EXPECT_EQ(w.read(disk_state_dos), c.board_changes ? disk_state(1, 2) + "unfinished\r\n" : disk_state(1, 2));
        // Exit status 1: not a byte written, no file made.
        if (c.exit_status == 1) {
            EXPECT_TRUE(w.files() == before);
        }
    }
}

TEST(Stops, TheSearchOfAHostRootNobodyMappedIsNotMade) {
    World w;
    lay_out(w, slip_board());
    // C: is the host's / only by default: nothing names it. The control file is not where VOLSWP
    // would have it, and the search would walk the whole machine.
    w.drive_variables = false;
    w.env.erase("VOLSWP");
    const auto before = w.files();
    const RunResult r = w.run();
    ASSERT_FALSE(r.hung);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err.find("volswp: no VOLSWP.CTL at "), 0u) << r.err;
    EXPECT_TRUE(r.err.ends_with(
        "/drive_C/volswp.ctl); drive C: is the host root only by default, so it is not searched: set VOLSWP "
        "to the control file's directory (or map C: with VOLSWP_DRIVE_C)\n"))
        << r.err;
    EXPECT_TRUE(w.files() == before);
}

// The result of a /FAST run is the board of a full run on the same disks.
TEST(SoundOutcomes, AnExchangeAndALostControlFileLineGiveTheBoardOfAFullRun) {
    struct Case {
        const char* name;
        int last_e, last_f, entries_kept;
        Disk in_e, in_f;
        std::size_t passes;             // of the /FAST run
        bool without_disks_id = false;  // the disks.vsw of an earlier version, which wrote none
        std::string err{};
    };
    const Case cases[] = {
        {"the drives exchanged their disks", 1, 2, 3, disk_b, disk_a, 3},
        // disks.id says disks.vsw was written for three entries: every drive gets a full update.
        {"the control file lost the line of drive 2's previous disk", 1, 3, 2, disk_a, disk_b, 2, false,
         "volswp: C:\\VOLSWP\\disks.id does not match this control file and its drives (it lists 3 disk entries, the "
         "control file 2): /FAST takes no previous disk from disks.vsw, every drive gets a full update\n"},
        // Without disks.id, entry 3 names no entry now: drive 2 gets a full update, and the local
        // areas of group 0 keep their drive letter C: and their files as they are.
        {"the control file lost the line of drive 2's previous disk, no disks.id", 1, 3, 2, disk_a, disk_b, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<std::string, std::string> boards[2];
        for (int fast = 0; fast < 2; ++fast) {
            World w;
            after_a_run(w, c.last_e, c.last_f, c.entries_kept, c.in_e, c.in_f);
            if (c.without_disks_id) {
                ASSERT_TRUE(fs::remove(w.host("C:\\VOLSWP\\disks.id")));
            }
            const auto before = w.files();
            const RunResult r = run_to_end(w, fast ? fast_run() : RunOptions{});
            if (fast) {
                EXPECT_EQ(r.of("pass").size(), c.passes) << r.events();
                EXPECT_EQ(before_end_line(r.err), c.err);
            }
            for (int local : {5, 6}) EXPECT_EQ(w.files().at(header_key(local)), before.at(header_key(local)));
            EXPECT_EQ(w.read(disk_state_dos), disk_state(c.in_e.group == 5 ? 1 : 2, c.in_f.group == 5 ? 1 : 2));
            for (const auto& [key, bytes] : w.files())
                if (key.find("drive_C/RA/") == 0 && key.find(".cd") == std::string::npos &&
                    key.find("cdin") == std::string::npos)
                    boards[fast][key] = bytes;
        }
        EXPECT_TRUE(boards[0] == boards[1]) << "the /FAST run's board is not the full run's";
    }
}

TEST(Switches, AWordThatIsNoSwitchIsNamedAndTheRunGoesOn) {
    World w;
    lay_out(w, slip_board());
    keep_disks(w, disk_a, disk_b);
    RunOptions o;
    o.args = {"/FASTER"};
    const RunResult r = run_to_end(w, o);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(before_end_line(r.err),
              "volswp: /FASTER is no switch of volswp (the switches: /FAST, /V, --plan, --drives, --help, --version); "
              "a full run follows\n");
    EXPECT_EQ(r.of("pass").size(), 2u) << r.events();
}

}  // namespace
}  // namespace e2e
