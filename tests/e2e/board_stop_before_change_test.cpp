// A run changes the board only when it can finish: a later drive whose probe would end the run
// ends it before the first pass, while an empty drive is still waited for. --plan has the exit
// status of the run it foresees, and names a drive on which several entries' probe paths open.
#include <filesystem>
#include <functional>
#include <map>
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

constexpr int drives = 6;
constexpr int disk_count = 8;
const std::string disk_state_path = "C:\\VOLSWP\\disks.vsw";

// The disks in drives 1 to 6; the last run recorded other disks, so that a run changes every
// drive's areas.
const std::vector<int> in_drives = {3, 8, 1, 5, 6, 2};

// Drives 1 to 6 are E: to J:; disk n (1 to 8) is entry n (control-file line 6 + n), group 10 n,
// area n; area 9 is local.
void lay_out_six_drives(World& w) {
    lay_out_numbered_disks(w, disk_count, drives, {{4, "Local uploads", "C:\\UPLOADS\\"}}, 2);
    for (int d = 1; d <= drives; ++d)
        insert_disk(w, numbered_drive_letter(d), numbered_disk(in_drives[static_cast<std::size_t>(d - 1)]));
    w.write(disk_state_path, " 1" + std::string(12, ' ') + " 2 \r\n");
}

std::string drive_named(const World& w, char letter) {
    return std::string(1, letter) + ": (" + (w.root / ("drive_" + std::string(1, letter))).string() +
           ", from VOLSWP_DRIVE_" + std::string(1, letter) + ")";
}

std::string last_line(const std::string& text) {
    const std::size_t start = text.rfind('\n', text.size() >= 2 ? text.size() - 2 : 0);
    return text.substr(start == std::string::npos ? 0 : start + 1);
}

// The numbers of the areas whose FILES.RA record or header file differ between two states.
std::set<int> changed_areas(const std::map<std::string, std::string>& before,
                            const std::map<std::string, std::string>& after) {
    std::set<int> changed;
    const std::string& old_areas = before.at(files_ra_key());
    const std::string& new_areas = after.at(files_ra_key());
    for (int n = 1; n <= disk_count + 1; ++n) {
        const std::size_t at = 168 * static_cast<std::size_t>(n - 1);
        if (old_areas.compare(at, 168, new_areas, at, 168) != 0 || before.at(header_key(n)) != after.at(header_key(n)))
            changed.insert(n);
    }
    return changed;
}

// The area numbers of the plan's "area N " lines.
std::set<int> planned_areas(const std::string& out) {
    std::set<int> areas;
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);)
        if (l.rfind("area ", 0) == 0) areas.insert(std::stoi(l.substr(5)));
    return areas;
}

// Drive C:'s files: the board, disks.vsw, the markers and display files.
std::map<std::string, std::string> board_disk(const World& w) {
    std::map<std::string, std::string> files;
    for (const auto& [key, bytes] : w.files())
        if (key.rfind("drive_C/", 0) == 0) files[key] = bytes;
    return files;
}

// Drive C:'s files after a full run on the disks in_drives, from a board as lay_out_six_drives
// leaves it.
std::map<std::string, std::string> after_a_full_run() {
    World w;
    lay_out_six_drives(w);
    const RunResult r = run_to_end(w);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return board_disk(w);
}

struct LaterStop {
    const char* what;
    std::function<void(World&)> cause;
    std::function<void(World&)> mend;
    std::string row_5, row_6;  // of the screen at the key wait
    std::string stop_line;     // "<H>" and so on stand for a drive as the stop line names it
};

std::string with_drives(std::string text, const World& w) {
    for (int d = 1; d <= drives; ++d) {
        const std::string mark = std::string("<") + numbered_drive_letter(d) + ">";
        for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark))
            text.replace(at, mark.size(), drive_named(w, numbered_drive_letter(d)));
    }
    return text;
}

TEST(StopBeforeChange, ADriveAfterTheFirstThatWouldEndTheRunEndsItBeforeAnyPass) {
    const std::string not_recognised = "This is not a recognised disk";
    const LaterStop stops[] = {
        // A "vol" that gives no label.
        {"an unknown disk in drive 4 of 6",
         [](World& w) {
             fs::remove(w.host("H:\\D5.ID"));
             w.write("H:\\README.TXT", "another collection\r\n");
             vol_prints(w, "");
         },
         [](World& w) {
             insert_disk(w, 'H', numbered_disk(5));
             w.env.erase("COMSPEC");
         },
         "UNKNOWN DISK IN CD-ROM DRIVE", "", "no disk entry's probe path found on <H>: 8 entries tried"},
        {"an unknown disk with a label in drive 6",
         [](World& w) {
             fs::remove(w.host("J:\\D2.ID"));
             w.env["VOLSWP_LABEL_J"] = "LIBRARY_9";
         },
         [](World& w) { insert_disk(w, 'J', numbered_disk(2)); }, "Disk in CD-Rom Drive is LIBRARY_9", not_recognised,
         "no disk entry's probe path found on <J>: 8 entries tried"},
        // Drive 2 and later stop at a probe path that is there but no file.
        {"a directory at entry 1's probe path in drive 5",
         [](World& w) {
             w.mkdir("I:\\D1.ID");
             w.env["VOLSWP_LABEL_I"] = "DISK_6";
         },
         [](World& w) { fs::remove(w.host("I:\\D1.ID")); }, "Disk in CD-Rom Drive is DISK_6", not_recognised,
         "probe path of disk entry 1 found on <I> but not opened (error 75): the probe of drive 5 ends there"},
        {"a link loop at a probe path in drive 3",
         [](World& w) {
             fs::remove(w.host("G:\\D1.ID"));
             fs::create_symlink(w.host("G:\\D1.ID"), w.host("G:\\D1.ID"));
         },
         [](World& w) {
             fs::remove(w.host("G:\\D1.ID"));
             insert_disk(w, 'G', numbered_disk(1));
         },
         "Fatal error no. 51 has occured", "",
         "error 51 opening G:\\D1.ID (" + std::string("<G-root>") + "/D1.ID): Too many levels of symbolic links"},
    };
    const auto full_run = after_a_full_run();
    for (const LaterStop& stop : stops) {
        for (const bool fast : {false, true}) {
            SCOPED_TRACE(std::string(stop.what) + (fast ? ", /FAST" : ""));
            World w;
            lay_out_six_drives(w);
            stop.cause(w);
            std::string stop_line = with_drives(stop.stop_line, w);
            if (const auto at = stop_line.find("<G-root>"); at != std::string::npos)
                stop_line.replace(at, 8, (w.root / "drive_G").string());
            const auto before = w.files();

            const RunResult plan =
                w.run(fast ? std::vector<std::string>{"--plan", "/FAST"} : std::vector<std::string>{"--plan"});
            EXPECT_EQ(plan.exit_code, 1) << plan.out;
            EXPECT_EQ(plan.err, "volswp: " + stop_line + "\n");
            EXPECT_TRUE(planned_areas(plan.out).empty()) << plan.out;
            EXPECT_TRUE(w.files() == before);

            RunOptions o;
            if (fast) o.args = {"/FAST"};
            o.keys = {"x"};
            const RunResult r = run_to_end(w, o);
            EXPECT_EQ(r.exit_code, 1) << r.err;
            EXPECT_EQ(last_line(r.err), "volswp: " + stop_line + "\n") << r.err;
            // Not a byte of the board, disks.vsw, a marker or a display file was written.
            EXPECT_TRUE(w.files() == before) << "the stopped run changed a file";
            EXPECT_TRUE(r.of("pass").empty()) << r.events();
            EXPECT_TRUE(r.of("pause").empty()) << r.events();
            const auto keys = r.of("key");
            ASSERT_EQ(keys.size(), 1u) << r.events();
            EXPECT_NE(keys[0].row_text(5).find(stop.row_5 + " "), std::string::npos) << keys[0].picture();
            if (!stop.row_6.empty()) {
                EXPECT_NE(keys[0].row_text(6).find(stop.row_6 + " "), std::string::npos) << keys[0].picture();
            }

            // With the disk mended the next full run leaves what it leaves on the untouched board.
            stop.mend(w);
            w.env.erase("VOLSWP_LABEL_I");
            w.env.erase("VOLSWP_LABEL_J");
            const RunResult next = run_to_end(w);
            EXPECT_EQ(next.exit_code, 0) << next.err;
            EXPECT_TRUE(board_disk(w) == full_run) << "the board differs from a full run's on the untouched board";
        }
    }
}

// An empty drive may get its disk at the key: the look does not stop there, the drives before
// it are served, and at the end of input the run stops with the board changed. The plan says so
// with the same exit status, listing the areas the passes before the wait change.
TEST(StopBeforeChange, AnEmptyLaterDriveIsStillWaitedForAfterTheEarlierDrivesPasses) {
    for (const bool fast : {false, true}) {
        SCOPED_TRACE(fast ? "/FAST" : "full");
        World w;
        lay_out_six_drives(w);
        w.map_drive('H', w.root / "no_disk_in_H");
        const auto before = w.files();
        const std::vector<std::string> fast_arg = fast ? std::vector<std::string>{"/FAST"} : std::vector<std::string>{};

        std::vector<std::string> plan_args{"--plan"};
        plan_args.insert(plan_args.end(), fast_arg.begin(), fast_arg.end());
        const RunResult plan = w.run(plan_args);
        const std::string h = "H: (" + (w.root / "no_disk_in_H").string() + ", from VOLSWP_DRIVE_H)";
        const std::string plan_stop = "no disk in " + h +
                                      ", or the drive is not ready (error 57): a run waits for a key there, and "
                                      "without one stops with exit 2, after the changes above";
        EXPECT_EQ(plan.exit_code, 2) << plan.out;
        EXPECT_EQ(plan.err, "volswp: " + plan_stop + "\n");
        EXPECT_NE(plan.out.find("drive 4 " + h + ": no disk, or the drive is not ready: a run waits there for a key\n"),
                  std::string::npos)
            << plan.out;
        EXPECT_TRUE(plan.out.ends_with("a run would stop: " + plan_stop + "; nothing was written\n")) << plan.out;
        EXPECT_EQ(plan.out.find("drive 5 "), std::string::npos) << plan.out;
        EXPECT_TRUE(w.files() == before);

        const RunResult r = w.run(fast_arg);
        ASSERT_FALSE(r.hung);
        EXPECT_EQ(r.exit_code, 2) << r.err;
        EXPECT_EQ(last_line(r.err),
                  "volswp: no disk in " + h + ", or the drive is not ready (error 57), and no key to wait for\n")
            << r.err;
        EXPECT_EQ(r.of("key").at(0).text(5, 20, 43), "NO DISK IN CD-ROM DRIVE OR CD-ROM NOT READY");
        const auto after = w.files();
        // The disks recorded before, one zone a drive, and the mark.
        std::string recorded = " 1" + std::string(12, ' ') + " 2";
        for (int d = 3; d <= drives; ++d) recorded += std::string(12, ' ') + " 0";
        EXPECT_EQ(after.at("drive_C/VOLSWP/disks.vsw"), recorded + " \r\nunfinished\r\n");
        // Exactly the areas the plan names: drive 1's full update walks every listed area, and
        // under /FAST the change-only updates of drives 1 and 2 walk their old and new disks'.
        EXPECT_EQ(planned_areas(plan.out), changed_areas(before, after)) << plan.out;
        const std::set<int> changed =
            fast ? std::set<int>{1, 2, 3, 8} : std::set<int>{1, 2, 3, 4, 5, 6, 7, 8};  // disks 1 and 2 were recorded
        EXPECT_EQ(changed_areas(before, after), changed) << plan.out;
    }
}

// An empty drive before any pass: the plan's exit status is the run's, 1.
TEST(StopBeforeChange, AnEmptyDrive1BeforeAnUnchangedBoardGivesExit1InPlanAndRun) {
    World w;
    lay_out_six_drives(w);
    w.map_drive('E', w.root / "no_disk_in_E");
    const auto before = w.files();
    const RunResult plan = w.run({"--plan"});
    EXPECT_EQ(plan.exit_code, 1) << plan.out;
    EXPECT_NE(plan.err.find("without one stops with exit 1, before any change\n"), std::string::npos) << plan.err;
    const RunResult r = w.run();
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_TRUE(w.files() == before);
}

// A board of the first `served` drives with their disks and an entry 9 for a disk without areas,
// after a full run with disk 9 in the last drive, which is then empty.
std::function<void(World&)> after_a_run_with_disk_9_last(int served) {
    return [served](World& w) {
        std::vector<std::string> lines = numbered_control_lines(disk_count, served);
        lines.emplace_back("AREA90 D9.ID@DISK 9");
        w.write("C:\\VOLSWP\\VOLSWP.CTL", dos_lines(lines));
        const char last = numbered_drive_letter(served);
        fs::remove(w.host(std::string(1, last) + ":\\" +
                          numbered_disk(in_drives[static_cast<std::size_t>(served - 1)]).probe));
        w.write(std::string(1, last) + ":\\D9.ID", "probe\r\n");
        EXPECT_EQ(run_to_end(w).exit_code, 0);
        w.map_drive(last, w.root / "no_disk");
    };
}

// The exit status at an empty drive's wait is 2 exactly when a pass before it wrote a byte of
// the board, even one that a later pass wrote back; the plan gives the same.
TEST(StopBeforeChange, PlanAndRunAgreeWhetherThePassesBeforeAnEmptyDriveChangedTheBoard) {
    struct Case {
        const char* what;
        std::function<void(World&)> arrange;
        std::vector<std::string> args;
        int exit_status;
    };
    const Case cases[] = {
        // Drive 1 holds the disk recorded for it: only its pause comes before the wait.
        {"/FAST, drive 1 not changed, drive 2 empty",
         [](World& w) {
             w.write(disk_state_path, " 3" + std::string(12, ' ') + " 8 \r\n");
             w.map_drive('F', w.root / "no_disk_in_F");
         },
         {"/FAST"},
         1},
        // After a full run with disk 9, which carries no area, in the last drive, that drive is
        // empty. On two drives drive 1's pass finds the board as it leaves it; on three drive 1's
        // pass takes drive 2's areas offline and drive 2's brings them back, which leaves the
        // board as it was but wrote it twice.
        {"drive 2 of 2 empty after a pass that writes nothing", after_a_run_with_disk_9_last(2), {}, 1},
        {"drive 3 of 3 empty after passes that undo each other", after_a_run_with_disk_9_last(3), {}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        lay_out_six_drives(w);
        c.arrange(w);
        const auto before = board_disk(w);
        std::vector<std::string> plan_args{"--plan"};
        plan_args.insert(plan_args.end(), c.args.begin(), c.args.end());
        const RunResult plan = w.run(plan_args);
        EXPECT_EQ(plan.exit_code, c.exit_status) << plan.out;
        const RunResult r = w.run(c.args);
        EXPECT_EQ(r.exit_code, c.exit_status) << r.err;
        const auto after = board_disk(w);
        EXPECT_TRUE(changed_areas(before, after).empty()) << plan.out;
        EXPECT_EQ(after.at("drive_C/VOLSWP/disks.vsw").ends_with("unfinished\r\n"), c.exit_status == 2);
    }
}

// A disk exchanged while the run waits at an empty drive is looked at before the run goes on:
// an unknown disk in drive 5 stops it before drive 1 is served again.
TEST(StopBeforeChange, TheDrivesAreLookedAtAgainAfterTheWait) {
    World w;
    lay_out_six_drives(w);
    const fs::path h = w.root / "no_disk_in_H";
    w.map_drive('H', h);
    RunOptions o;
    o.keys = {"x", "y"};
    o.before_key = [&](int key) {
        if (key != 0) return;
        fs::create_directories(h);
        insert_disk(w, 'H', numbered_disk(5));
        fs::remove(w.host("I:\\D6.ID"));
    };
    const RunResult r = run_to_end(w, o);
    EXPECT_EQ(r.exit_code, 2) << r.err;
    // Drives 1 to 3 were served before the wait; after it nothing: the label box beeps before
    // and after its key.
    EXPECT_EQ(event_names(r), "pass pass pass beep key beep key beep exit") << r.events();
    EXPECT_EQ(r.of("key").at(1).text(5, 24, 33), "Disk in CD-Rom Drive is  no label") << r.of("key").at(1).picture();
    EXPECT_EQ(last_line(r.err),
              "volswp: no disk entry's probe path found on " + drive_named(w, 'I') + ": 8 entries tried\n")
        << r.err;
}

TEST(StopBeforeChange, ThePlanNamesADriveOnWhichSeveralEntriesProbePathsOpen) {
    World w;
    lay_out_six_drives(w);
    // Drive 2 holds disk 8, and besides the probe files of entries 4 and 7; drive 5 those of 6
    // and 7.
    insert_disk(w, 'F', numbered_disk(4));
    insert_disk(w, 'F', numbered_disk(7));
    insert_disk(w, 'I', numbered_disk(7));
    const RunResult plan = w.run({"--plan"});
    EXPECT_EQ(plan.exit_code, 0) << plan.out;
    EXPECT_NE(plan.out.find("drive 2 " + drive_named(w, 'F') +
                            ": the probe paths of entries 4 (line 10), 7 (line 13) and 8 (line 14) all open; entry 4 "
                            "wins\n"),
              std::string::npos)
        << plan.out;
    EXPECT_NE(plan.out.find("drive 5 " + drive_named(w, 'I') +
                            ": the probe paths of entries 6 (line 12) and 7 (line 13) both open; entry 6 wins\n"),
              std::string::npos)
        << plan.out;
    // Only those two drives.
    std::size_t notes = 0;
    for (std::size_t at = plan.out.find("the probe paths of"); at != std::string::npos;
         at = plan.out.find("the probe paths of", at + 1))
        ++notes;
    EXPECT_EQ(notes, 2u) << plan.out;
    // The first entry wins in the run too.
    const RunResult r = run_to_end(w);
    EXPECT_EQ(found_disks(r).at(1), "CD-Rom in drive F: is DISK 4");
}

}  // namespace
}  // namespace e2e
