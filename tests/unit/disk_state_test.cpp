#include "outputs/disk_state.h"

#include <string>

#include <gtest/gtest.h>

namespace {

TEST(DiskStateText, PrintZonesOfFourteenColumns) {
    EXPECT_EQ(disk_state_text(3, 12), " 3" + std::string(12, ' ') + " 12 \r\n");
    EXPECT_EQ(disk_state_text(0, 0), " 0" + std::string(12, ' ') + " 0 \r\n");
    EXPECT_EQ(disk_state_text(40, 7), " 40" + std::string(11, ' ') + " 7 \r\n");
    EXPECT_EQ(disk_state_text(3, 12).size(), 20u);
    EXPECT_EQ(disk_state_text(0, 0).size(), 19u);
}

}  // namespace
