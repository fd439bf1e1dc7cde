// Standard output a pipe whose reader has gone (volswp /FAST | head -0): the plain pictures
// have nowhere to go, and the run goes on to its end as it does with a reader.

#include <gtest/gtest.h>

#include "board_support.h"
#include "fault_board.h"

namespace e2e {
namespace {

using namespace fault;

// Drive 1 holds the disk the last run recorded, so its pause prints a picture before drive 2
// is served; drive 2's disk has changed.
void lay_out_pause_first(World& w) {
    lay_out_installation(w, mid_size_board(8, 40));
    w.write("C:\\VOLSWP\\disks.vsw", std::string(" 1") + std::string(12, ' ') + " 3 \r\n");
}

TEST(FaultOutputGone, TheRunEndsAsItDoesWithAReader) {
    World read;
    lay_out_pause_first(read);
    const RunResult expected = read.run(fast_run());
    ASSERT_EQ(expected.events(), "pause 12,1, pass 12,1, pass 12,1, exit 21,1");
    ASSERT_NE(expected.out, "");

    World gone;
    lay_out_pause_first(gone);
    RunOptions o = fast_run();
    o.output_unread = true;
    const RunResult r = gone.run(o);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(before_end_line(r.err), "");
    EXPECT_EQ(r.events(), expected.events());
    ASSERT_EQ(r.snapshots.size(), expected.snapshots.size());
    for (std::size_t i = 0; i < r.snapshots.size(); ++i) {
        EXPECT_EQ(r.snapshots[i].picture(), expected.snapshots[i].picture());
        EXPECT_EQ(r.snapshots[i].attributes, expected.snapshots[i].attributes);
    }
    EXPECT_TRUE(gone.files() == read.files());
    EXPECT_EQ(gone.read("C:\\VOLSWP\\disks.vsw"), std::string(" 1") + std::string(12, ' ') + " 2 \r\n");
}

}  // namespace
}  // namespace e2e
