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

// Near misses are command tails of a run, as before: a run draws its screens.
TEST(HostSwitches, OtherTailsAreRuns) {
    for (const char* tail : {"--help me", "/?x", "-help", "--versions"}) {
        SCOPED_TRACE(tail);
        World w;
        const RunResult r = w.run({tail});
        EXPECT_FALSE(r.snapshots.empty());
        EXPECT_EQ(r.out.find("Usage: volswp"), std::string::npos);
    }
}

}  // namespace
}  // namespace e2e
