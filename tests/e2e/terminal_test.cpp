// The program on a terminal (a pseudo-terminal): the keyboard raw and unechoed while it runs,
// the screen drawn live in colour, the cursor left where the program put it, and the
// terminal's modes given back at the end and when a signal ends the run.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "world.h"

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

// volswp with a pseudo-terminal as its controlling terminal, standard input and output.
class TerminalRun {
public:
    TerminalRun(World& w, std::vector<std::string> args) : log_(w.screen_log()) {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) throw std::runtime_error("no pty");
        const std::string slave_name = ptsname(master_);
        slave_ = open(slave_name.c_str(), O_RDWR | O_NOCTTY);
        winsize size{25, 80, 0, 0};
        ioctl(slave_, TIOCSWINSZ, &size);

        std::vector<std::string> env = {"VOLSWP_DRIVE_C=" + (w.root / "drive_C").string(),
                                        "VOLSWP_SCREEN_LOG=" + log_.string(), "TERM=xterm"};
        pid_ = fork();
        if (pid_ == 0) {
            setsid();
            const int tty = open(slave_name.c_str(), O_RDWR);  // becomes the controlling terminal
            for (int fd : {0, 1, 2}) dup2(tty, fd);
            if (chdir((w.root / "drive_C").c_str()) != 0) _exit(126);
            std::vector<char*> argv{const_cast<char*>(VOLSWP_BINARY)};
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            std::vector<char*> envp;
            for (auto& e : env) envp.push_back(e.data());
            envp.push_back(nullptr);
            execve(VOLSWP_BINARY, argv.data(), envp.data());
            _exit(127);
        }
    }
    ~TerminalRun() {
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(master_);
        close(slave_);
    }

    // Reads what the program drew until `done` holds or 20 seconds pass.
    template <class Done>
    bool pump_until(Done done) {
        const auto start = Clock::now();
        while (!done()) {
            if (Clock::now() - start > std::chrono::seconds(20)) return false;
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, 20) > 0) {
                char buffer[4096];
                const ssize_t n = read(master_, buffer, sizeof buffer);
                if (n > 0) output.append(buffer, static_cast<std::size_t>(n));
            }
        }
        return true;
    }

    bool wait_for_key_wait() {
        return pump_until([&] {
            std::ifstream in(log_);
            std::stringstream s;
            s << in.rdbuf();
            return s.str().find("--- key ") != std::string::npos;
        });
    }

    // The wait status once the program has ended.
    bool wait_for_end(int& status) {
        return pump_until([&] {
            if (!ended_ && waitpid(pid_, &status_, WNOHANG) == pid_) ended_ = true;
            status = status_;
            return ended_;
        });
    }

    void type(const std::string& keys) { (void)!write(master_, keys.data(), keys.size()); }
    pid_t pid() const { return pid_; }

    termios modes() const {
        termios t{};
        tcgetattr(slave_, &t);
        return t;
    }

    std::string output;

private:
    fs::path log_;
    int master_ = -1, slave_ = -1;
    pid_t pid_ = -1;
    bool ended_ = false;
    int status_ = 0;
};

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
