// The line a run that reaches its end writes last on standard error: the drives' disks and
// decisions, and the areas and file records whose bytes the run changed, as --plan counts
// those that would change.
#include <filesystem>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "outputs_fixture.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using outputs::cdrom;
using outputs::games;
using outputs::utils;

// "3 areas and 13 file records" of the plan's total line.
std::string plan_total(const RunResult& plan) {
    static const std::regex total("total: ([0-9]+ areas and [0-9]+ file records) would change; nothing was written");
    std::smatch m;
    EXPECT_TRUE(std::regex_search(plan.out, m, total)) << plan.out;
    return m.size() > 1 ? m[1].str() : "";
}

// The run's end line says the decisions, and the run changes what the plan before it said.
void expect_run_as_planned(World& w, const RunOptions& o, const std::string& decisions) {
    std::vector<std::string> plan_args = {"--plan"};
    plan_args.insert(plan_args.end(), o.args.begin(), o.args.end());
    const RunResult plan = w.run(plan_args);
    ASSERT_EQ(plan.exit_code, 0) << plan.out << plan.err;
    const RunResult r = run_to_end(w, o);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(before_end_line(r.err), "");
    EXPECT_NE(r.err.find(decisions), std::string::npos) << r.err;
    EXPECT_EQ(end_line_counts(r.err), plan_total(plan) + " changed; exit 0") << r.err;
}

// The small board with its file records online and offline by turns, so that a pass over an
// area changes some of its records and leaves the others.
void lay_out_mixed_board(World& w) {
    outputs::lay_out_small_board(w);
    const int records[] = {4, 7, 2, 5};
    for (int area = 1; area <= 4; ++area) {
        std::string file;
        for (int k = 1; k <= records[area - 1]; ++k) file += header_record(k, k % 2 == 0 ? 32 : 0);
        w.write("C:\\RA\\FILES\\HDR\\FDB" + std::to_string(area) + ".HDR", file);
    }
}

TEST(EndLine, SaysEachDriveAndWhatTheRunChangedAsThePlanSaid) {
    World w;
    lay_out_mixed_board(w);
    SCOPED_TRACE("the first run");
    expect_run_as_planned(w, {}, " E: GAMES 1 full update; F: UTILS 2 full update; 3 areas and ");
    {
        // A full run over a board already right changes nothing, though drive 1's pass takes
        // every area to E: and drive 2's brings its own back.
        SCOPED_TRACE("a full run again");
        expect_run_as_planned(w, {},
                              " E: GAMES 1 full update; F: UTILS 2 full update; 0 areas and 0 file records "
                              "changed; exit 0\n");
    }
    {
        SCOPED_TRACE("the disks exchanged, /FAST");
        outputs::exchange_disks(w);
        expect_run_as_planned(
            w, fast_run(), " E: UTILS 2 change-only update from GAMES 1; F: GAMES 1 change-only update from UTILS 2;");
    }
    {
        SCOPED_TRACE("another disk in E:, a full run");
        fs::remove_all(w.drive('E'));
        insert_disk(w, 'E', cdrom);
        expect_run_as_planned(w, {}, " E: CD/ROM VOL 3 full update; F: GAMES 1 full update;");
    }
}

TEST(EndLine, ADiskNotChangedIsSaidSo) {
    World w;
    outputs::lay_out_small_board(w, {games, utils, cdrom}, 1);
    ASSERT_EQ(run_to_end(w).exit_code, 0);
    const RunResult r = run_to_end(w, fast_run());
    EXPECT_TRUE(std::regex_match(
        r.err, std::regex("volswp: [-0-9]+ [:0-9]+ E: GAMES 1 not changed; 0 areas and 0 file records changed; "
                          "exit 0\n")))
        << r.err;
}

// After the restart at an empty drive 2, drive 1 holds the disk its full update gave it and only
// pauses: the line keeps the full update. The line follows the other notes.
TEST(EndLine, AfterTheRestartTheDecisionThatChangedTheDriveCounts) {
    World w;
    outputs::lay_out_small_board(w, {games, utils, cdrom}, 2);
    const fs::path f = w.drive('F');
    fs::rename(f, w.root / "away");
    RunOptions o;
    o.keys = {"x"};
    o.before_key = [&](int) { fs::rename(w.root / "away", f); };
    const RunResult r = run_to_end(w, o);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(before_end_line(r.err), "");
    EXPECT_NE(r.err.find(" E: GAMES 1 full update; F: UTILS 2 full update; 3 areas and "), std::string::npos) << r.err;
}

// A stop keeps its stop line last; the version screen serves no drive and says nothing.
TEST(EndLine, NoneAfterAStopNorAfterTheVersionScreen) {
    World w;
    outputs::lay_out_small_board(w);
    fs::remove_all(w.drive('F'));
    const RunResult stopped = run_to_end(w);
    EXPECT_NE(stopped.exit_code, 0);
    EXPECT_EQ(end_line_counts(stopped.err), "") << stopped.err;
    EXPECT_TRUE(stopped.err.ends_with(", and no key to wait for\n")) << stopped.err;

    const RunResult version = w.run({"/V"});
    EXPECT_EQ(version.exit_code, 0);
    EXPECT_EQ(version.err, "");
}

}  // namespace
}  // namespace e2e
