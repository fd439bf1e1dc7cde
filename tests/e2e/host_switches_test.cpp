// The questions a user asks before running the program: --help (-h, /?) and --version answer
// on standard output and touch nothing, while every other tail is still a run.
#include <gtest/gtest.h>

#include "outputs_fixture.h"

namespace e2e {
namespace {

TEST(HostSwitches, HelpAndVersionAnswerAndChangeNoByteOfTheBoard) {
    const struct {
        const char* tail;
        const char* says;
    } cases[] = {{"--help", "Usage: volswp"},
                 {"-h", "Usage: volswp"},
                 {"/?", "Usage: volswp"},
                 {"--version", "volswp 1.6a - Feb 16 1995 (build "}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tail);
        World w;
        outputs::lay_out_small_board(w);
        const auto before = w.files();
        const RunResult r = w.run({c.tail});
        ASSERT_FALSE(r.hung);
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.out.rfind(c.says, 0), 0u) << r.out;
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(r.snapshots.empty()) << r.events();
        EXPECT_FALSE(fs::exists(w.screen_log()));
        EXPECT_EQ(w.files(), before);
    }
}

TEST(HostSwitches, TheUsageNamesTheSwitchesTheVariablesAndTheGuide) {
    World w;
    const RunResult r = w.run({"--help"});
    for (const char* word : {"/FAST", "/V", "--drives", "--version", "RA ", "VOLSWP ", "VOLSWP_DRIVE_<L>",
                             "VOLSWP_LABEL_<L>", "VOLSWP_DOSBOX_CONF", "VOLSWP_SCREEN_LOG", "man volswp",
                             // every kind of drive
                             "a directory", "an ISO image", "a CUE/BIN image", "an optical device"})
        EXPECT_NE(r.out.find(word), std::string::npos) << word;
}

TEST(HostSwitches, TheVersionIsOneLine) {
    World w;
    const RunResult r = w.run({"--version"});
    ASSERT_FALSE(r.out.empty());
    EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << r.out;
    EXPECT_GT(r.out.size(), std::string("volswp 1.6a - Feb 16 1995 (build )\n").size());
}

// A word that does not begin with - keeps the run's rule: a run draws its screens.
TEST(HostSwitches, OtherWordsAreRuns) {
    for (const char* tail : {"/?x", "HELP"}) {
        SCOPED_TRACE(tail);
        World w;
        const RunResult r = w.run({tail});
        EXPECT_FALSE(r.snapshots.empty());
        EXPECT_EQ(r.out.find("Usage: volswp"), std::string::npos);
    }
}

// A slip of the command line runs nothing: not a byte of the board, disks.vsw or the scratch
// files is written, and the usage names the word.
TEST(HostSwitches, ASlipRunsNothingAndExitsOne) {
    const struct {
        std::vector<std::string> args;
        const char* named;
    } cases[] = {{{"--fsat"}, "volswp: --fsat is no switch of volswp; nothing was run\n"},
                 {{"/FAST", "--fast"}, "volswp: --fast is no switch of volswp; nothing was run\n"},
                 {{"--plan", "--drives"}, "volswp: --drives is a second request after --plan; nothing was run\n"},
                 {{"--help", "me"}, "volswp: me does not go with --help; nothing was run\n"}};
    World w;
    outputs::lay_out_small_board(w);
    ASSERT_EQ(w.run(RunOptions{}).exit_code, 0);
    fs::remove(w.screen_log());
    const auto before = w.files();
    ASSERT_TRUE(before.contains("drive_C/VOLSWP/disks.vsw"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named);
        const RunResult r = w.run(c.args);
        ASSERT_FALSE(r.hung);
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind(c.named, 0), 0u) << r.err;
        EXPECT_NE(r.err.find("Usage: volswp [/FAST | /V]\n"), std::string::npos) << r.err;
        EXPECT_TRUE(r.snapshots.empty()) << r.events();
        EXPECT_FALSE(fs::exists(w.screen_log()));
        EXPECT_EQ(w.files(), before);
    }
}

// A request after a run's switch is still the request: /FAST --plan is the /FAST plan.
TEST(HostSwitches, ARequestAfterASwitchIsTheRequest) {
    World w;
    outputs::lay_out_small_board(w);
    ASSERT_EQ(w.run(RunOptions{}).exit_code, 0);
    fs::remove(w.screen_log());
    const auto before = w.files();
    const RunResult after = w.run({"/FAST", "--plan"});
    const RunResult first = w.run({"--plan", "/fast"});
    EXPECT_EQ(after.exit_code, 0);
    EXPECT_EQ(after.out.rfind("volswp --plan /FAST: what a run would do\n", 0), 0u) << after.out;
    EXPECT_EQ(after.out, first.out);
    EXPECT_TRUE(after.snapshots.empty()) << after.events();
    const RunResult drives = w.run({"/FAST", "--drives"});
    EXPECT_EQ(drives.out, w.run({"--drives"}).out);
    EXPECT_TRUE(drives.snapshots.empty()) << drives.events();
    EXPECT_EQ(w.files(), before);
}

}  // namespace
}  // namespace e2e
