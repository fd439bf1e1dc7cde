// The program on a terminal (a pseudo-terminal): the keyboard raw and unechoed while it runs,
// the screen drawn live in colour, the cursor left where the program put it, and the
// terminal's modes given back at the end and when a signal ends the run.
#include <gtest/gtest.h>

#include "terminal_run.h"

namespace e2e {
namespace {

bool canonical_and_echoing(const termios& t) { return (t.c_lflag & ICANON) && (t.c_lflag & ECHO); }

TEST(Terminal, RawKeyboardLiveColoursAndTheCursorLeftWhereTheProgramPutIt) {
    World w;
    TerminalRun run(w, {"/V"});
    ASSERT_TRUE(canonical_and_echoing(run.modes()));
    ASSERT_TRUE(run.wait_for_key_wait());
    EXPECT_FALSE(canonical_and_echoing(run.modes()));

    run.type("\x1b[A");  // arrow up: one key
    int status = 0;
    ASSERT_TRUE(run.wait_for_end(status));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(canonical_and_echoing(run.modes()));

    EXPECT_NE(run.output.find("Volswp Utility"), std::string::npos);
    EXPECT_NE(run.output.find("Version 1.6a - Feb 16 1995"), std::string::npos);
    EXPECT_NE(run.output.find("\u250C\u2500\u2500"), std::string::npos);  // frames as UTF-8
    EXPECT_NE(run.output.find("\x1b[97;47m"), std::string::npos);         // bright white on light grey
    EXPECT_NE(run.output.find("\x1b[30;47m"), std::string::npos);         // black on light grey
    EXPECT_EQ(run.output.find("[A"), std::string::npos);                  // the key was not echoed
    // The last thing sent: the cursor to row 18, column 1, and the terminal's own colours back.
    const std::string end = "\x1b[18;1H\x1b[0m";
    ASSERT_GE(run.output.size(), end.size());
    EXPECT_EQ(run.output.substr(run.output.size() - end.size()), end);
}

TEST(Terminal, ModesComeBackWhenASignalEndsTheRun) {
    const struct {
        const char* how;
        int signal_number;
        bool typed;  // Ctrl-C on the keyboard rather than a signal sent from outside
    } cases[] = {{"Ctrl-C", SIGINT, true}, {"SIGTERM", SIGTERM, false}, {"SIGHUP", SIGHUP, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        World w;
        TerminalRun run(w, {"/V"});
        ASSERT_TRUE(run.wait_for_key_wait());
        ASSERT_FALSE(canonical_and_echoing(run.modes()));
        if (c.typed) run.type("\x03");
        else kill(run.pid(), c.signal_number);
        int status = 0;
        ASSERT_TRUE(run.wait_for_end(status));
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), c.signal_number);
        EXPECT_TRUE(canonical_and_echoing(run.modes()));
    }
}

}  // namespace
}  // namespace e2e
