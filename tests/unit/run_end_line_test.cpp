// The run's last line: its form from a fixed moment, and the count of what the passes changed.
#include <string>

#include <gtest/gtest.h>

#include "board/update_passes.h"
#include "run/run_sequence.h"

namespace {

model::ControlFile three_drives() {
    model::ControlFile c;
    c.disks[0] = {10, "ONE.ID", "SIMTEL MSDOS 1995", 1};
    c.disks[1] = {20, "TWO.ID", "GAMES", 2};
    c.disks[2] = {30, "THREE.ID", "", 3};
    c.disk_count = 3;
    c.drives[1] = "E:\\";
    c.drives[2] = "F:\\";
    c.drives[3] = "G:\\";
    c.drive_count = 3;
    return c;
}

TEST(EndLine, EachServedDriveItsDiskAndDecisionThenTheCounts) {
    const model::ControlFile control = three_drives();
    model::PerDrive<model::DriveDone> done;
    done[1] = {true, true, 1, 0};
    done[2] = {true, false, 2, 0};
    done[3] = {true, true, 3, 2};
    EXPECT_EQ(run::end_line({2027, 1, 4, 5, 31, 7}, control, done, {12, 3400}),
              "volswp: 2027-01-04 05:31:07 E: SIMTEL MSDOS 1995 full update; F: GAMES not changed; G: entry 3 "
              "change-only update from GAMES; 12 areas and 3400 file records changed; exit 0\n");
    // A drive the run never came to (none reaches the end so, but the line does not invent one).
    done[3] = {};
    EXPECT_EQ(run::end_line({1999, 12, 31, 23, 0, 59}, control, done, {0, 0}),
              "volswp: 1999-12-31 23:00:59 E: SIMTEL MSDOS 1995 full update; F: GAMES not changed; 0 areas and 0 "
              "file records changed; exit 0\n");
}

// Each pass leaves all of an area's records in one state: the records that end up changed are
// those the first pass changed when the last pass wants the same state, else the others.
TEST(EndLine, WhatChangedFollowsFromTheFirstAndLastPass) {
    const struct {
        const char* what;
        model::AreaStores area;
        long long areas;
        long long records;
    } cases[] = {
        {"one pass, nothing to change", {'E', 'E', true, true, 0, 9}, 0, 0},
        {"one pass, some records", {'E', 'E', true, true, 4, 9}, 1, 4},
        {"only the letter", {'D', 'E', false, false, 0, 9}, 1, 0},
        {"offline, then online again", {'F', 'F', false, true, 9, 9}, 0, 0},
        {"offline, then online: those that were offline", {'F', 'F', false, true, 3, 9}, 1, 6},
        {"online, offline, online", {'E', 'E', true, true, 2, 9}, 1, 2},
        {"a file cut short meanwhile", {'E', 'E', true, false, 5, 3}, 0, 0},
    };
    for (const auto& c : cases) {
        const board::ChangedCounts counts = board::changed_counts({{7, c.area}});
        EXPECT_EQ(counts.areas, c.areas) << c.what;
        EXPECT_EQ(counts.records, c.records) << c.what;
    }
    const board::ChangedCounts both =
        board::changed_counts({{1, {'E', 'E', true, true, 4, 9}}, {2, {'D', 'F', false, false, 1, 2}}});
    EXPECT_EQ(both.areas, 2);
    EXPECT_EQ(both.records, 5);
}

}  // namespace
