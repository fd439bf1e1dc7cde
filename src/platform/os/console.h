#pragma once
// The console: the terminal (or plain standard output), the keyboard and the bell.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace os {

struct TerminalSize {
    int rows = 0;
    int columns = 0;
};

class Console {
public:
    // Takes standard input and output. When standard input is a terminal its modes are saved
    // and the keyboard made raw and unechoed; they are restored by the destructor (or
    // restore_modes) and also when SIGINT, SIGTERM or SIGHUP ends the process.
    static Console open_standard();
    Console(Console&&) noexcept;
    Console& operator=(Console&&) noexcept;
    ~Console();

    // True when standard output is a terminal that can place the cursor (TERM set and not
    // "dumb"): the screen is drawn live on it.
    bool is_terminal() const;
    // True when the user's locale has UTF-8 as its character set (always for a non-terminal).
    bool is_utf8() const;
    // The terminal's size, when it tells it.
    std::optional<TerminalSize> size() const;
    // True once after each change of the terminal's size (SIGWINCH).
    bool take_resize();
    // Text for standard output, UTF-8 with ANSI sequences when it is a terminal.
    void write(std::string_view text);
    // The console bell; only a terminal gets it (a batch log would only collect a byte 7).
    void bell();

    // Throws away the keys typed before now: what can be read without blocking, but never more
    // than a few KiB, so that input which never runs dry (/dev/zero) leaves a key to take.
    void discard_waiting_keys();
    // Waits for one key (a whole escape sequence from a terminal counts as one; otherwise one
    // byte). Returns nothing at the end of input.
    std::optional<std::string> read_key();

    // Gives the terminal its saved modes back (also done by the destructor).
    void restore_modes();

    struct Impl;

private:
    explicit Console(std::unique_ptr<Impl>);
    std::unique_ptr<Impl> impl_;
};

}  // namespace os
