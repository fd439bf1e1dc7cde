#pragma once
// The console: the terminal (or plain standard output), the keyboard and the bell; the clock;
// and the host file a screen log is appended to.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace dos {

class Console {
public:
    // Takes standard input and output. When standard output is a terminal its modes are saved
    // and the keyboard made raw and unechoed; they are restored by the destructor and also
    // when SIGINT, SIGTERM or SIGHUP ends the process.
    static Console open_standard();
    Console(Console&&) noexcept;
    Console& operator=(Console&&) noexcept;
    ~Console();

    bool is_terminal() const;
    // Text for standard output, UTF-8 with ANSI sequences when it is a terminal.
    void write(std::string_view text);
    void bell();

    // True when a key can be read without blocking.
    bool key_waiting();
    // Waits for one key (a whole escape sequence from a terminal counts as one; otherwise one
    // byte). Returns nothing at the end of input.
    std::optional<std::string> read_key();

    struct Impl;

private:
    explicit Console(std::unique_ptr<Impl>);
    std::unique_ptr<Impl> impl_;
};

// Seconds on a clock that only moves forward (for pauses).
double monotonic_seconds();
// The time of day in seconds since midnight, with hundredths.
double time_of_day();
void sleep_seconds(double);

// A host file that text is appended to and flushed (the screen log).
class HostLog {
public:
    static std::optional<HostLog> open(const std::string& host_path);
    HostLog(HostLog&&) noexcept;
    HostLog& operator=(HostLog&&) noexcept;
    ~HostLog();
    void append(std::string_view text);

    struct Impl;

private:
    explicit HostLog(std::unique_ptr<Impl>);
    std::unique_ptr<Impl> impl_;
};

}  // namespace dos
