#pragma once
// The console: the terminal (or plain standard output), the keyboard and the bell; the clock;
// and the host file a screen log is appended to.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace dos {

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

// How many leading bytes of terminal input make up the first key: a whole escape sequence
// (ESC [ ... final, ESC O x, ESC x), a whole UTF-8 character, else one byte. 0 when the bytes
// end inside a key that may still be arriving; an empty text gives 0 as well.
std::size_t terminal_key_length(std::string_view bytes);

// Text as a terminal shows it and obeys nothing in it: line feeds, printable ASCII and whole
// UTF-8 characters stay; every other byte (the C0 and C1 controls and DEL, also as UTF-8, and
// bytes that are no UTF-8) is shown as \xHH. Whatever a label, a path or a command's message
// holds from outside, the line stays what it looks like.
std::string visible_text(std::string_view text);

// Text for standard error, the program's word to whoever started it beside the screen; a
// failure to write it has nowhere to be shown and is passed over. Written as visible_text.
void write_standard_error(std::string_view text);
// Text for standard output outside a run (the answers to --help and the like), also as
// visible_text.
void write_standard_output(std::string_view text);

// Seconds on a clock that only moves forward (for pauses).
double monotonic_seconds();
void sleep_seconds(double);

// A host file that text is appended to and flushed (the screen log).
class HostLog {
public:
    static std::optional<HostLog> open(const std::string& host_path);
    HostLog(HostLog&&) noexcept;
    HostLog& operator=(HostLog&&) noexcept;
    ~HostLog();
    // Appends the text and hands it to the file system at once: a reader of the log sees each
    // event as soon as it happened.
    void append(std::string_view text);

    struct Impl;

private:
    explicit HostLog(std::unique_ptr<Impl>);
    std::unique_ptr<Impl> impl_;
};

}  // namespace dos
