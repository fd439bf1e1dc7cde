#pragma once
// What a set-up step decides: the value the run goes on with, or a stop. A step only reads (the
// board, the program's files, the drive map, what the built-in commands print); it draws
// nothing and writes nothing of its own, so that a plan takes the very decisions the run takes
// and the run draws its screens around them.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "model/ui.h"
#include "platform/dos/host.h"
#include "platform/shell/dos_idioms.h"

namespace setup {

// A stop of set-up: the text of its box and the line naming its cause.
struct Stop {
    std::string text;
    std::string stop_line;
    // A box that ends the run quietly (no beep, no key), at this row and width; without one,
    // the message box.
    struct Quiet {
        int top_row = 0;
        int width = 0;
    };
    std::optional<Quiet> quiet = std::nullopt;
};

template <class T>
using Outcome = std::variant<T, Stop>;

template <class T>
const Stop* stop_of(const Outcome<T>& outcome) {
    return std::get_if<Stop>(&outcome);
}

// Draws the stop's box and ends the program with its stop line.
[[noreturn]] void draw_stop(model::Ui&, const Stop&);

// The run's side of a step: its value, or its stop drawn.
template <class T>
T value_or_draw_stop(model::Ui& ui, Outcome<T> outcome) {
    if (const Stop* stop = stop_of(outcome)) draw_stop(ui, *stop);
    return std::get<T>(std::move(outcome));
}
inline void draw_any_stop(model::Ui& ui, const std::optional<Stop>& stop) {
    if (stop) draw_stop(ui, *stop);
}

// How set-up hears what a command prints. A run goes through the command interpreter and a
// scratch file, which it deletes again; a plan takes the built-in command's lines in memory and
// writes nothing. The decisions read the lines the same way either way.
class CommandOutput {
public:
    static CommandOutput through_interpreter(dos::Host& host) { return CommandOutput(host, false); }
    static CommandOutput in_memory(dos::Host& host) { return CommandOutput(host, true); }

    // The output's lines one at a time, as they come.
    void for_each_line(std::string_view command, std::string_view scratch,
                       const std::function<void(const std::string&)>& line) const;
    std::vector<std::string> lines(std::string_view command, std::string_view scratch) const;
    // The first line, for a command read without an end test: an empty output fails with input
    // past the end (62).
    std::string first_line(std::string_view command, std::string_view scratch) const;

    dos::Host& host() const { return host_; }

private:
    CommandOutput(dos::Host& host, bool in_memory) : host_(host), in_memory_(in_memory) {}
    dos::Host& host_;
    bool in_memory_;
};

using shell::holds_text;

}  // namespace setup
