// The probe of a drive on memory drives: the order it tries the disk entries in, where it
// passes over a probe path and where it stops, the found-disk box, and the volume-label step
// for a disk no entry knows.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "memory_drive.h"
#include "model/ui.h"
#include "platform/os/error_numbers.h"
#include "probe/probe.h"
#include "screen/display.h"
#include "setup/read_control_file.h"

namespace {

using platform_test::MemoryHost;

// Nine directories of eight characters: with E:\ and D4.ID longer than DOS opens.
const std::string long_directories = "ABCDEFGH/ABCDEFGH/ABCDEFGH/ABCDEFGH/ABCDEFGH/ABCDEFGH/ABCDEFGH/ABCDEFGH/ABCDEFGH";

std::string dos_form(std::string path) {
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

model::ControlFile five_entries() {
    return setup::read_control_file({
        "AREA10 D1.ID@DISK 1",
        "AREA20 D2.ID@DISK 2",
        "AREA30 SUB\\D3.ID@DISK 3",
        "AREA40 " + dos_form(long_directories) + "\\D4.ID@DISK 4",
        "AREA50 D5.ID@DISK 5",
        "DRIVEPATH1 E:",
        "DRIVEPATH2 F:",
    });
}

struct Probe {
    MemoryHost memory{"CEF"};
    model::ControlFile control = five_entries();
    model::Ui ui;

    platform_test::MemoryDrive& drive(char letter) { return memory.drive(letter); }
};

TEST(ProbeRules, TheEntriesAreTriedInOrderAndSomePathsArePassedOver) {
    struct Case {
        const char* what;
        int drive;
        std::function<void(Probe&)> arrange;
        int entry;
        std::string stop_line{};
    };
    const Case cases[] = {
        {"the first entry whose path opens, whatever the disk holds besides", 1,
         [](Probe& p) { p.drive('E').file("D5.ID", "x").file("D2.ID", "x").file("README.TXT", "x"); }, 2},
        {"a probe file named in another case", 2, [](Probe& p) { p.drive('F').file("sub/d3.Id", "x"); }, 3},
        {"a file on the way to a probe path", 2, [](Probe& p) { p.drive('F').file("SUB", "x").file("D5.ID", "x"); }, 5},
        // DOS could not open it: it is not there, even where the host holds the file.
        {"a probe path longer than DOS opens", 2,
         [](Probe& p) { p.drive('F').file(long_directories + "/D4.ID", "x").file("D5.ID", "x"); }, 5},
        // Entries 6 to 40 are blank and open the root, a directory: drive 1 passes over each.
        {"no entry's path on drive 1", 1, [](Probe& p) { p.drive('E').file("README.TXT", "x"); }, 0,
         "no disk entry's probe path found on E:: 5 entries tried"},
        {"no entry's path on drive 2", 2, [](Probe& p) { p.drive('F').file("README.TXT", "x"); }, 0,
         "no disk entry's probe path found on F:: 5 entries tried"},
        {"a directory at a probe path on drive 2", 2,
         [](Probe& p) { p.drive('F').directory("SUB/D3.ID").file("D5.ID", "x"); }, 0,
         "probe path of disk entry 3 found on F: but not opened (error 75): the probe of drive 2 ends there"},
        {"a directory at a probe path on drive 1", 1,
         [](Probe& p) { p.drive('E').directory("SUB/D3.ID").file("D5.ID", "x"); }, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Probe p;
        c.arrange(p);
        const probe::ProbeOutcome found = probe::find_disk(p.memory.host(), p.control, c.drive);
        EXPECT_EQ(found.entry, c.entry);
        EXPECT_EQ(found.not_recognised, c.stop_line);
    }
    Probe one;
    one.control = setup::read_control_file({"AREA10 D1.ID@DISK 1", "DRIVEPATH1 E:"});
    EXPECT_EQ(probe::find_disk(one.memory.host(), one.control, 1).not_recognised,
              "no disk entry's probe path found on E:: 1 entry tried");
}

// A device error is no probe's to pass over: it goes to the run's restart point, whichever
// entry meets it.
TEST(ProbeRules, ADeviceErrorEndsTheProbeForTheRestartPoint) {
    for (const int drive : {1, 2}) {
        SCOPED_TRACE("drive " + std::to_string(drive));
        Probe p;
        p.drive(drive == 1 ? 'E' : 'F').file("D2.ID", "x").set_ready(false);
        try {
            probe::find_disk(p.memory.host(), p.control, drive);
            ADD_FAILURE() << "the probe went past a drive that is not ready";
        } catch (const os::DosError& e) {
            EXPECT_EQ(e.number, os::error::device_error);
        }
    }
}

TEST(ProbeRules, AFoundDiskIsShownWithItsDriveAndDescription) {
    Probe p;
    p.drive('F').file("D5.ID", "x");
    EXPECT_EQ(probe::probe_drive(p.memory.host(), p.ui, p.control, 2), 5);
    const std::string picture = screen::plain_picture(p.ui.display);
    EXPECT_NE(picture.find("CD-Rom in drive F: is DISK 5"), std::string::npos) << picture;
}

// A disk no entry knows: the label the drive gives through "vol", or the message box when the
// drive gives none; the program ends with the stop line it was handed, and the scratch file of
// "vol" is gone again. (How the line of "vol" is read is the end-to-end tests' table.)
TEST(ProbeRules, ADiskNoEntryKnowsIsNamedByTheLabelOfItsDrive) {
    const struct {
        const char* what;
        bool ready;
        std::string shown, not_shown;
    } cases[] = {
        {"the drive's label", true, "Disk in CD-Rom Drive is SIMTEL_95", "UNKNOWN DISK"},
        {"a drive gone out of service: vol gives no label line", false, "UNKNOWN DISK IN CD-ROM DRIVE",
         "Disk in CD-Rom Drive"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Probe p;
        p.drive('F').file("README.TXT", "x").set_label("SIMTEL_95").set_ready(c.ready);
        p.memory.host().hold_messages();  // what the interpreter says of a drive out of service
        std::optional<std::string> stop_line;
        try {
            probe::volume_label_step(p.memory.host(), p.ui, "F:\\", "the stop line");
        } catch (const model::EndOfProgram& end) {
            stop_line = end.stop_line;
        }
        EXPECT_EQ(stop_line, "the stop line");
        const std::string picture = screen::plain_picture(p.ui.display);
        EXPECT_NE(picture.find(c.shown), std::string::npos) << picture;
        EXPECT_EQ(picture.find(c.not_shown), std::string::npos) << picture;
        EXPECT_EQ(p.drive('C').entries(""), std::vector<std::string>{});
    }
}

}  // namespace
