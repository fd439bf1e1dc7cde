#pragma once
// volswp on a pseudo-terminal, for the end-to-end tests of the live screen and the keyboard.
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

#include "world.h"

namespace e2e {

struct TerminalOptions {
    int rows = 25;
    int columns = 80;
    const char* term = "xterm";    // nullptr: TERM unset
    const char* lang = "C.UTF-8";  // nullptr: LANG unset
    std::string drives = "C";      // the drives of the world the run is given
};

using Clock = std::chrono::steady_clock;

// volswp with a pseudo-terminal as its controlling terminal, standard input and output.
class TerminalRun {
public:
    TerminalRun(World& w, std::vector<std::string> args, const TerminalOptions& o = {}) : log_(w.screen_log()) {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) throw std::runtime_error("no pty");
        const std::string slave_name = ptsname(master_);
        slave_ = open(slave_name.c_str(), O_RDWR | O_NOCTTY);
        resize(o.rows, o.columns);

        std::vector<std::string> env = {"VOLSWP_SCREEN_LOG=" + log_.string()};
        for (char letter : o.drives)
            env.push_back(std::string("VOLSWP_DRIVE_") + letter + "=" + w.drive(letter).string());
        for (const auto& [name, value] : w.env) env.push_back(name + "=" + value);
        if (o.term) env.push_back(std::string("TERM=") + o.term);
        if (o.lang) env.push_back(std::string("LANG=") + o.lang);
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

    // Reads what the program drew until `done` holds; false, with the test failed as a hang,
    // when the picture has not come by the hang guard.
    template <class Done>
    bool pump_until(Done done) {
        const auto start = Clock::now();
        while (!done()) {
            if (Clock::now() - start > hang_guard::picture) {
                ADD_FAILURE() << hang_guard::message << ": " << hang_guard::picture.count() << " s";
                return false;
            }
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, 20) > 0) {
                char buffer[4096];
                const ssize_t n = read(master_, buffer, sizeof buffer);
                if (n > 0) output.append(buffer, static_cast<std::size_t>(n));
            }
        }
        return true;
    }

    // What the program wrote before it ended and is still to be read.
    bool drain() {
        pollfd p{master_, POLLIN, 0};
        char buffer[4096];
        ssize_t n = 0;
        while (poll(&p, 1, 100) > 0 && (n = read(master_, buffer, sizeof buffer)) > 0)
            output.append(buffer, static_cast<std::size_t>(n));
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
               }) &&
               drain();
    }

    bool wait_for_log(const std::string& text) {
        return pump_until([&] {
            std::ifstream in(log_);
            std::stringstream s;
            s << in.rdbuf();
            return s.str().find(text) != std::string::npos;
        });
    }

    void type(const std::string& keys) { (void)!write(master_, keys.data(), keys.size()); }
    // A new window size: the kernel sends SIGWINCH to the program.
    void resize(int rows, int columns) {
        winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(columns), 0, 0};
        ioctl(slave_, TIOCSWINSZ, &size);
    }
    // The bytes typed and not yet read by anyone, waiting in the terminal's input.
    int unread_input() const {
        int n = 0;
        ioctl(slave_, FIONREAD, &n);
        return n;
    }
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

}  // namespace e2e

namespace e2e {

// What a terminal of a given size shows after the bytes the program sent: the cursor
// positions, the clearing and the colours the program uses (colours are not kept), UTF-8
// characters one a cell. A character written past the last column wraps onto the next row,
// as on a real terminal, and is counted, so that a test sees any row that was not cut.
class TerminalScreen {
public:
    TerminalScreen(int rows, int columns) : rows_(rows), columns_(columns) { clear(); }

    void clear() { cells_.assign(static_cast<std::size_t>(rows_), std::vector<std::string>(columns_, " ")); }

    void feed(std::string_view bytes) {
        for (std::size_t i = 0; i < bytes.size();) {
            const auto b = static_cast<unsigned char>(bytes[i]);
            if (b == 0x1b && i + 1 < bytes.size() && bytes[i + 1] == '[') {
                std::size_t end = i + 2;
                while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7e)) ++end;
                if (end < bytes.size()) control(bytes.substr(i + 2, end - i - 2), bytes[end]);
                i = end + 1;
            } else if (b == '\r') {
                column_ = 1, pending_wrap_ = false, ++i;
            } else if (b == '\n') {
                next_row(), ++i;
            } else if (b < 0x20) {
                ++i;
            } else {
                std::size_t n = b < 0xC0 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
                put(std::string(bytes.substr(i, n)));
                i += n;
            }
        }
    }

    // Row r (from 1), trailing blanks cut.
    std::string row(int r) const {
        std::string line;
        for (const std::string& c : cells_[static_cast<std::size_t>(r - 1)]) line += c;
        line.erase(line.find_last_not_of(' ') + 1);
        return line;
    }
    int wraps = 0;

private:
    void control(std::string_view parameters, char final) {
        if (final == 'H') {
            const std::size_t semicolon = parameters.find(';');
            const auto number = [](std::string_view t) { return t.empty() ? 1 : std::stoi(std::string(t)); };
            row_ = number(parameters.substr(0, semicolon));
            column_ = semicolon == std::string_view::npos ? 1 : number(parameters.substr(semicolon + 1));
            pending_wrap_ = false;
        } else if (final == 'J' && parameters == "2") {
            clear();
        }
    }
    void next_row() {
        pending_wrap_ = false;
        if (row_ < rows_) {
            ++row_;
            return;
        }
        cells_.erase(cells_.begin());
        cells_.emplace_back(static_cast<std::size_t>(columns_), " ");
    }
    void put(std::string character) {
        if (pending_wrap_) {
            ++wraps;
            column_ = 1;
            next_row();
        }
        cells_[static_cast<std::size_t>(row_ - 1)][static_cast<std::size_t>(column_ - 1)] = std::move(character);
        if (column_ == columns_) pending_wrap_ = true;
        else ++column_;
    }

    int rows_, columns_;
    int row_ = 1, column_ = 1;
    bool pending_wrap_ = false;
    std::vector<std::vector<std::string>> cells_;
};

}  // namespace e2e
