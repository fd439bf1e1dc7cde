// disks.vsw as set-up loads it.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "setup_fixture.h"
#include "world.h"

namespace e2e {
namespace {

using namespace setup_tests;

// Checks what a run makes of the numbers in disks.vsw before its first pass. Each test builds a
// fresh world, writes the file, runs the program and compares the screens and the files with what
// was there before. An empty file is deleted, one number alone ends in fatal error 62, and two
// values let the run go on. The modes returned here, no arguments and /FAST, repeat a case where
// the outcome must not depend on the switch.
std::vector<std::vector<std::string>> both_modes() { return {{}, {"/FAST"}}; }

// The disk-state file is only read in set-up: an empty one gives no disks and stays as it is
// when the run stops.
TEST(SetUpDiskState, EmptyFileIsKept) {
    for (const auto& args : both_modes()) {
        SCOPED_TRACE(args.empty() ? "full" : "/FAST");
        World w;
        lay_out_board_without_disk(w);
        w.write("C:\\VOLSWP\\disks.vsw", "");
        const auto expected = w.files();
        expect_no_set_up_message(w.run(args));
        EXPECT_EQ(w.files(), expected);
    }
}

TEST(SetUpDiskState, FileEndingBeforeTheSecondNumber) {
    // In the last text the byte 0x1A ends the input: the 5 after it does not count, and the file
    // still holds one number.
    for (const std::string text : {" 3 \r\n", "3", "  \r\n 12\r\n\r\n", "7\x1A 5"}) {
        for (const auto& args : both_modes()) {
            SCOPED_TRACE(text + (args.empty() ? " full" : " /FAST"));
            World w;
            lay_out_good_board(w);
            w.write("C:\\VOLSWP\\disks.vsw", text);
            const auto before = w.files();
            const RunResult r = w.run(args);
            expect_message_box(r, 24, "Fatal error no. 62 has occured");
            EXPECT_EQ(w.files(), before);
        }
    }
}

TEST(SetUpDiskState, TwoNumbersInAnyLayoutAreRead) {
    // Words count as values too, and so do numbers that name no entry, such as 99 and -4: only a
    // missing second value is an error.
    for (const std::string text : {" 1             0 \r\n", "1,0", "1 0", "\r\n  1\r\n0", "abc def", "99 -4"}) {
        for (const auto& args : both_modes()) {
            SCOPED_TRACE(text + (args.empty() ? " full" : " /FAST"));
            World w;
            lay_out_board_without_disk(w);
            w.write("C:\\VOLSWP\\disks.vsw", text);
            const auto before = w.files();
            expect_no_set_up_message(w.run(args));
            EXPECT_EQ(w.files(), before);
        }
    }
}

// The previous disk decides the first pass: the same disk as last time is not walked again
// under /FAST; without /FAST, or with a number that names no entry, every drive gets a full
// update.
TEST(SetUpDiskState, PreviousDisksOnlyUnderFast) {
    struct Case {
        std::string text;
        std::vector<std::string> args;
        bool full_update;
    };
    // The board has one disk entry, so 1 names it, while 41, -1 and a word name none and force the
    // full update even under /FAST.
    const std::vector<Case> cases = {
        {" 1             0 \r\n", {"/FAST"}, false},
        {" 1             0 \r\n", {}, true},
        {"41 0", {"/FAST"}, true},
        {"-1 0", {"/FAST"}, true},
        {"one two", {"/FAST"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text + (c.args.empty() ? " full" : " /FAST"));
        World w;
        lay_out_good_board(w);
        w.write("C:\\VOLSWP\\disks.vsw", c.text);
        const RunResult r = w.run(c.args);
        expect_set_up_passed(r);
        bool not_changed = false;
        // One screen with the text is enough; the run must then have no pass event at all.
        for (const auto& s : r.snapshots) not_changed = not_changed || shows(s, "has not been changed");
        EXPECT_EQ(not_changed, !c.full_update) << r.events();
        EXPECT_EQ(r.of("pass").empty(), !c.full_update) << r.events();
    }
}

TEST(SetUpDiskState, WithoutHomeDirectoryInTheCurrentDirectory) {
    World w;
    lay_out_board_without_disk(w);
    w.env.erase("VOLSWP");
    w.write("C:\\WORK\\VOLSWP.CTL", w.read("C:\\VOLSWP\\VOLSWP.CTL"));
    w.cwd = "C:\\WORK";
    w.write("C:\\VOLSWP\\disks.vsw", "3");  // not looked at
    w.write("C:\\WORK\\disks.vsw", "");
    expect_no_set_up_message(w.run({"/FAST"}));
    EXPECT_EQ(w.read("C:\\WORK\\disks.vsw"), "");  // read, and left as it was

    w.write("C:\\WORK\\disks.vsw", "3");
    expect_message_box(w.run({"/FAST"}), 24, "Fatal error no. 62 has occured");
}

}  // namespace
}  // namespace e2e
