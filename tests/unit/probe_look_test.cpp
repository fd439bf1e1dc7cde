// The look a run takes at every drive before it changes the board, and the entries whose probe
// paths open on a drive, on drives in memory.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "memory_drive.h"
#include "platform/os/error_numbers.h"
#include "probe/probe.h"
#include "setup/read_control_file.h"

namespace {

using platform_test::MemoryDrive;
using platform_test::MemoryHost;
using probe::Looked;

// Entries 1 to 5 identified by D1.ID, D2.ID, SUB\D3.ID, D4.ID, D5.ID; drives 1 to 5 are E: to I:.
model::ControlFile control_file() {
    return setup::read_control_file({
        "AREA10 D1.ID@DISK 1",
        "AREA20 D2.ID@DISK 2",
        "AREA30 SUB\\D3.ID@DISK 3",
        "AREA40 D4.ID@DISK 4",
        "AREA50 D5.ID@DISK 5",
        "DRIVEPATH1 E:",
        "DRIVEPATH2 F:",
        "DRIVEPATH3 G:",
        "DRIVEPATH4 H:",
        "DRIVEPATH5 I:",
    });
}

struct DriveLooks {
    MemoryHost memory{"CEFGHI"};
    model::ControlFile control = control_file();

    MemoryDrive& drive(char letter) { return memory.drive(letter); }
    // Every drive holds the disk of the entry of its own number.
    void every_drive_known() {
        for (int d = 1; d <= 5; ++d) disk(static_cast<char>('D' + d), d);
    }
    void disk(char letter, int entry) { drive(letter).file(probe_file(entry), "probe\r\n"); }
    static std::string probe_file(int entry) { return entry == 3 ? "SUB/D3.ID" : "D" + std::to_string(entry) + ".ID"; }
};

TEST(DriveLooks, EachDriveStateIsLookedAtAsItsProbeTakesIt) {
    struct Case {
        const char* what;
        int drive;
        std::function<void(DriveLooks&)> arrange;
        Looked looked;
        int entry = 0;
        std::string stop_line{};  // for an unknown disk, its start
        os::ErrorNumber error{};  // for an empty drive or a failure
    };
    const Case cases[] = {
        {"a known disk in drive 1", 1, [](DriveLooks& t) { t.disk('E', 4); }, Looked::known_disk, 4},
        {"a known disk in drive 5", 5, [](DriveLooks& t) { t.disk('I', 3); }, Looked::known_disk, 3},
        {"drive 1 passes over a directory at a probe path", 1,
         [](DriveLooks& t) {
             t.drive('E').directory("D1.ID");
             t.disk('E', 2);
         },
         Looked::known_disk, 2},
        {"a disk no entry knows", 3, [](DriveLooks& t) { t.drive('G').file("README.TXT", "x"); }, Looked::unknown_disk,
         0, "no disk entry's probe path found on G:: 5 entries tried"},
        {"a directory at a probe path on drive 2 ends its probe", 2,
         [](DriveLooks& t) {
             t.drive('F').directory("D1.ID");
             t.disk('F', 2);
         },
         Looked::unknown_disk, 0,
         "probe path of disk entry 1 found on F: but not opened (error 75): the probe of drive 2 ends there"},
        {"a directory at the last entry's probe path ends the probe as well", 2,
         [](DriveLooks& t) { t.drive('F').directory("D5.ID"); }, Looked::unknown_disk, 0,
         "probe path of disk entry 5 found on F: but not opened (error 75): the probe of drive 2 ends there"},
        {"an empty drive", 4, [](DriveLooks& t) { t.drive('H').set_ready(false); }, Looked::not_ready, 0, "",
         os::error::device_error},
        {"a drive with no letter", 6,
         [](DriveLooks& t) {
             t.control.drive_count = 6;
             t.control.drives[6] = ":\\";  // as the reader leaves a drive number left out
         },
         Looked::failure, 0, "", os::error::bad_file_name},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DriveLooks t;
        c.arrange(t);
        const probe::DriveLook look = probe::look_at_drive(t.memory.host(), t.control, c.drive);
        EXPECT_EQ(look.drive, c.drive);
        EXPECT_EQ(look.looked, c.looked);
        EXPECT_EQ(look.found.entry, c.entry);
        EXPECT_EQ(look.found.not_recognised, c.stop_line);
        EXPECT_EQ(look.error.has_value(), c.looked == Looked::not_ready || c.looked == Looked::failure);
        if (look.error) {
            EXPECT_EQ(look.error->number, c.error);
        }
        EXPECT_EQ(probe::ends_run(look), c.looked == Looked::unknown_disk || c.looked == Looked::failure);
    }
}

// The drives looked at in order up to the first that ends the run; empty drives are looked past.
TEST(DriveLooks, TheLookEndsAtTheFirstDriveThatWouldEndTheRun) {
    struct Case {
        const char* what;
        std::function<void(DriveLooks&)> arrange;  // after every drive got its known disk
        std::vector<Looked> looked;
    };
    const Case cases[] = {
        {"every disk known",
         [](DriveLooks&) {},
         {Looked::known_disk, Looked::known_disk, Looked::known_disk, Looked::known_disk, Looked::known_disk}},
        {"empty drives 1 and 3",
         [](DriveLooks& t) {
             t.drive('E').set_ready(false);
             t.drive('G').set_ready(false);
         },
         {Looked::not_ready, Looked::known_disk, Looked::not_ready, Looked::known_disk, Looked::known_disk}},
        {"an unknown disk in drive 4 of 5, after an empty drive 2",
         [](DriveLooks& t) {
             t.drive('F').set_ready(false);
             t.drive('H').remove({"D4.ID"});
         },
         {Looked::known_disk, Looked::not_ready, Looked::known_disk, Looked::unknown_disk}},
        {"a refused probe path in drive 5 and an unknown disk in drive 2",
         [](DriveLooks& t) {
             t.drive('F').remove({"D2.ID"});
             t.drive('I').directory("D1.ID");
         },
         {Looked::known_disk, Looked::unknown_disk}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DriveLooks t;
        t.every_drive_known();
        c.arrange(t);
        std::vector<Looked> looked;
        for (const probe::DriveLook& look : probe::look_at_drives(t.memory.host(), t.control)) {
            EXPECT_EQ(look.drive, static_cast<int>(looked.size()) + 1);
            looked.push_back(look.looked);
        }
        EXPECT_EQ(looked, c.looked);
    }
}

TEST(DriveLooks, EveryEntryWhoseProbePathOpensIsNamedTheProbesOwnFirst) {
    struct Case {
        const char* what;
        int drive;
        std::function<void(DriveLooks&)> arrange;
        std::vector<int> open;
    };
    const Case cases[] = {
        {"one disk", 1, [](DriveLooks& t) { t.disk('E', 3); }, {3}},
        {"three disks' probe files on one drive",
         2,
         [](DriveLooks& t) {
             for (int entry : {5, 2, 4}) t.disk('F', entry);
         },
         {2, 4, 5}},
        // After the found entry a path that does not open as a file is passed over on any drive.
        {"a directory at a later entry's probe path",
         2,
         [](DriveLooks& t) {
             t.disk('F', 1);
             t.drive('F').directory("D2.ID");
             t.disk('F', 4);
         },
         {1, 4}},
        {"no entry's probe path", 1, [](DriveLooks&) {}, {}},
        // Drive 2's probe ends at the directory: no entry is found, and none is named.
        {"a directory before the probe files on drive 2",
         2,
         [](DriveLooks& t) {
             t.drive('F').directory("D1.ID");
             t.disk('F', 2);
             t.disk('F', 4);
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DriveLooks t;
        c.arrange(t);
        EXPECT_EQ(probe::entries_that_open(t.memory.host(), t.control, c.drive), c.open);
    }
}

}  // namespace
