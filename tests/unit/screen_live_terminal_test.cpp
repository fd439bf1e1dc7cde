// The live terminal painter: a stream of prints is drawn at most about 60 times a second, and
// the last picture of a burst reaches the terminal without waiting for another print.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "hang_guard.h"
#include "screen/display.h"
#include "screen/live_terminal.h"

namespace {

using Clock = std::chrono::steady_clock;

// Standard output redirected into a pipe for the life of the fixture.
class LivePainter : public ::testing::Test {
protected:
    int pipe_fds[2] = {-1, -1};
    int saved_stdout = -1;
    std::string output;

    void SetUp() override {
        ASSERT_EQ(pipe(pipe_fds), 0);
        fcntl(pipe_fds[0], F_SETFL, O_NONBLOCK);
        fcntl(pipe_fds[0], F_SETPIPE_SZ, 1 << 20);
        saved_stdout = dup(1);
        dup2(pipe_fds[1], 1);
    }
    void TearDown() override {
        dup2(saved_stdout, 1);
        close(saved_stdout);
        close(pipe_fds[0]);
        close(pipe_fds[1]);
    }
    void drain() {
        char buffer[65536];
        ssize_t n;
        while ((n = read(pipe_fds[0], buffer, sizeof buffer)) > 0) output.append(buffer, static_cast<std::size_t>(n));
    }
    // Each drawing sends one colour selection before its first changed cell, and these tests
    // draw in one colour (black on light grey) only: the selections count the drawings.
    int drawings() const {
        int n = 0;
        for (std::size_t at = output.find(one_colour); at != std::string::npos; at = output.find(one_colour, at + 1))
            ++n;
        return n;
    }
    static constexpr const char* one_colour = "\x1b[30;47m";
    bool output_ends_with(const std::string& tail) {
        return output.size() >= tail.size() && output.compare(output.size() - tail.size(), tail.size(), tail) == 0;
    }
};

TEST_F(LivePainter, AStreamOfPrintsIsDrawnAtMost60TimesASecondAndItsLastPictureArrives) {
    os::Console console = os::Console::open_standard();
    screen::LiveTerminal live(console);
    screen::LiveTerminal::Cells cells{};
    cells.fill(' ' | 0x70 << 8);

    const auto start = Clock::now();
    int updates = 0;
    while (Clock::now() - start < std::chrono::milliseconds(300)) {
        cells[0] = static_cast<std::uint16_t>(('a' + updates % 26) | 0x70 << 8);
        live.update(cells, 1, 2);
        ++updates;
        drain();
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    cells[0] = 'Z' | 0x70 << 8;
    live.update(cells, 7, 9);  // the last print of the burst; nothing follows it

    const auto guard = Clock::now() + hang_guard::picture;
    while (!output_ends_with("Z\x1b[7;9H") && Clock::now() < guard) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        drain();
    }
    EXPECT_TRUE(output_ends_with("Z\x1b[7;9H")) << output.substr(output.size() > 40 ? output.size() - 40 : 0);
    EXPECT_GT(updates, 1000);
    EXPECT_LE(drawings(), static_cast<int>(seconds * 60) + 3) << updates << " updates in " << seconds << " s";
    live.stop();
}

TEST_F(LivePainter, DrawNowSendsOnlyTheChangedCells) {
    os::Console console = os::Console::open_standard();
    screen::LiveTerminal live(console);
    screen::LiveTerminal::Cells cells{};
    cells.fill(' ' | 0x70 << 8);
    live.draw_now(cells, 1, 1);
    drain();
    EXPECT_EQ(output.rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u);  // the first drawing clears the terminal
    output.clear();

    cells[5 * 80 + 9] = static_cast<std::uint16_t>(0xC4 | 0x7f << 8);
    live.draw_now(cells, 6, 11);
    drain();
    EXPECT_EQ(output, "\x1b[6;10H\x1b[97;47m\u2500\x1b[6;11H");
    live.stop();
}

}  // namespace
