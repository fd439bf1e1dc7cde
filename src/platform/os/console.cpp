#include "platform/os/console.h"

#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <iterator>
#include <thread>
#include <utility>

#include "platform/os/descriptor.h"
#include "platform/os/terminal_text.h"

namespace os {

namespace {

constexpr int input_fd = STDIN_FILENO;
constexpr int output_fd = STDOUT_FILENO;
// A key whose bytes stop coming for this long is complete (a lone Esc key).
constexpr int key_rest_milliseconds = 40;
// Longer runs of bytes that never complete a sequence are taken whole as one key.
constexpr std::size_t longest_key = 32;
// More than a typist gets ahead by, and little enough to throw away at once.
constexpr std::size_t most_keys_discarded = 4096;

// The terminal's modes as they were before the keyboard was made raw. A signal handler can
// reach nothing but globals, so the saved modes live here for the whole process; only one
// console owns the terminal at a time.
termios saved_modes{};
volatile sig_atomic_t modes_saved = 0;
volatile sig_atomic_t output_is_terminal = 0;
// Set by SIGWINCH, taken by the painter of the live picture.
volatile sig_atomic_t terminal_resized = 0;

constexpr int ending_signals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction previous_actions[std::size(ending_signals)];
std::terminate_handler previous_terminate = nullptr;

// Async-signal-safe: only tcflush, tcsetattr and write. Keys typed and not read are thrown
// away, so that they never reach the shell the terminal goes back to.
void give_terminal_back() {
    if (modes_saved) {
        tcflush(input_fd, TCIFLUSH);
        tcsetattr(input_fd, TCSANOW, &saved_modes);
    }
    if (output_is_terminal) {
        static const char reset_colours[] = "\x1b[0m";
        (void)!::write(output_fd, reset_colours, sizeof reset_colours - 1);
    }
}

void restore_and_reraise(int signal_number) {
    give_terminal_back();
    // The handler was installed with SA_RESETHAND: the default action ends the process once
    // the handler returns and the signal is unblocked.
    raise(signal_number);
}

[[noreturn]] void restore_and_terminate() {
    give_terminal_back();
    if (previous_terminate) previous_terminate();
    std::abort();
}

void install_handlers() {
    for (std::size_t i = 0; i < std::size(ending_signals); ++i) {
        struct sigaction current {};
        sigaction(ending_signals[i], nullptr, &current);
        previous_actions[i] = current;
        // A signal the caller chose to ignore (nohup) stays ignored.
        if (current.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = restore_and_reraise;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND;
        sigaction(ending_signals[i], &action, nullptr);
    }
    previous_terminate = std::set_terminate(restore_and_terminate);
}

void remove_handlers() {
    for (std::size_t i = 0; i < std::size(ending_signals); ++i)
        sigaction(ending_signals[i], &previous_actions[i], nullptr);
    std::set_terminate(previous_terminate);
}

void note_resize(int) { terminal_resized = 1; }

// A terminal that cannot place the cursor (TERM unset or "dumb") gets the plain pictures.
bool terminal_can_draw() {
    const char* term = std::getenv("TERM");
    return term != nullptr && *term != '\0' && std::string_view(term) != "dumb";
}

// The character set of the user's locale, asked without changing the process's own locale
// (the program's text rules must not depend on it).
bool locale_is_utf8() {
    locale_t user = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
    if (user == static_cast<locale_t>(nullptr)) return false;
    const std::string_view codeset = nl_langinfo_l(CODESET, user);
    const bool utf8 = codeset == "UTF-8" || codeset == "utf8" || codeset == "UTF8";
    freelocale(user);
    return utf8;
}

}  // namespace

struct Console::Impl {
    bool output_terminal = false;
    bool utf8 = true;
    bool input_terminal = false;
    bool raw = false;
    bool ended = false;
    // Standard output is a pipe whose reader has gone: nothing more is written to it.
    bool output_gone = false;
    std::string pending;  // bytes read from the keyboard and not yet taken as keys
    // A closed standard output must not end the run half done (a batch file's "| head"): the
    // write fails with EPIPE instead. The disposition the process came with is given back.
    struct sigaction previous_pipe_action {};
    bool pipe_ignored = false;

    Impl() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        pipe_ignored = sigaction(SIGPIPE, &ignore, &previous_pipe_action) == 0;
    }
    struct sigaction previous_resize_action {};
    bool resize_noted = false;

    ~Impl() {
        if (pipe_ignored) sigaction(SIGPIPE, &previous_pipe_action, nullptr);
        if (resize_noted) sigaction(SIGWINCH, &previous_resize_action, nullptr);
    }

    void note_resizes() {
        struct sigaction action {};
        action.sa_handler = note_resize;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        resize_noted = sigaction(SIGWINCH, &action, &previous_resize_action) == 0;
    }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    // Reads what standard input holds, waiting up to timeout_ms (-1: until something comes).
    // False when nothing came; at the end of input `ended` is set.
    bool fill(int timeout_ms) {
        if (ended) return false;
        pollfd p{input_fd, POLLIN, 0};
        int ready;
        do {
            ready = poll(&p, 1, timeout_ms);
        } while (ready < 0 && errno == EINTR && timeout_ms < 0);
        if (ready <= 0) return false;
        char buffer[256];
        ssize_t n;
        do {
            n = ::read(input_fd, buffer, sizeof buffer);
        } while (n < 0 && errno == EINTR);
        if (n <= 0) {
            ended = true;
            return false;
        }
        pending.append(buffer, static_cast<std::size_t>(n));
        return true;
    }

    std::size_t next_key_length() {
        if (!input_terminal) return 1;
        for (;;) {
            const std::size_t n = terminal_key_length(pending);
            if (n > 0) return n;
            if (pending.size() >= longest_key || !fill(key_rest_milliseconds)) return pending.size();
        }
    }

    void restore() {
        if (!raw) return;
        tcflush(input_fd, TCIFLUSH);
        tcsetattr(input_fd, TCSANOW, &saved_modes);
        remove_handlers();
        modes_saved = 0;
        raw = false;
    }
};

Console::Console(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Console::Console(Console&&) noexcept = default;
Console& Console::operator=(Console&& other) noexcept {
    if (this != &other) {
        if (impl_) impl_->restore();
        impl_ = std::move(other.impl_);
    }
    return *this;
}
Console::~Console() {
    if (impl_) impl_->restore();
}

Console Console::open_standard() {
    auto impl = std::make_unique<Impl>();
    impl->output_terminal = isatty(output_fd) == 1 && terminal_can_draw();
    impl->input_terminal = isatty(input_fd) == 1;
    output_is_terminal = impl->output_terminal ? 1 : 0;
    if (impl->output_terminal) {
        impl->utf8 = locale_is_utf8();
        impl->note_resizes();
    }
    termios modes{};
    if (impl->input_terminal && tcgetattr(input_fd, &modes) == 0) {
        saved_modes = modes;
        modes_saved = 1;
        install_handlers();
        // Keys come one by one and unechoed; Ctrl-C still interrupts the run.
        modes.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | IEXTEN));
        modes.c_cc[VMIN] = 1;
        modes.c_cc[VTIME] = 0;
        if (tcsetattr(input_fd, TCSANOW, &modes) == 0) {
            impl->raw = true;
        } else {
            remove_handlers();
            modes_saved = 0;
        }
    }
    return Console(std::move(impl));
}

bool Console::is_terminal() const { return impl_->output_terminal; }

bool Console::is_utf8() const { return impl_->utf8; }

std::optional<TerminalSize> Console::size() const {
    winsize w{};
    if (!impl_->output_terminal || ioctl(output_fd, TIOCGWINSZ, &w) != 0 || w.ws_row == 0 || w.ws_col == 0)
        return std::nullopt;
    return TerminalSize{w.ws_row, w.ws_col};
}

bool Console::take_resize() {
    if (!terminal_resized) return false;
    terminal_resized = 0;
    return true;
}

void Console::write(std::string_view text) {
    if (impl_->output_gone) return;
    if (write_best_effort(output_fd, text) == EPIPE) impl_->output_gone = true;
}

void Console::bell() {
    if (impl_->output_terminal) write("\a");
}

void Console::discard_waiting_keys() {
    std::size_t discarded = impl_->pending.size();
    impl_->pending.clear();
    while (discarded < most_keys_discarded && impl_->fill(0)) {
        discarded += impl_->pending.size();
        impl_->pending.clear();
    }
}

std::optional<std::string> Console::read_key() {
    if (impl_->pending.empty() && !impl_->fill(-1)) return std::nullopt;
    const std::size_t n = impl_->next_key_length();
    std::string key = impl_->pending.substr(0, n);
    impl_->pending.erase(0, n);
    return key;
}

void Console::restore_modes() { impl_->restore(); }

}  // namespace os
