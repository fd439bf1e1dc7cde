#include "platform/os/standard_streams.h"

#include <unistd.h>

#include "platform/os/descriptor.h"
#include "platform/os/terminal_text.h"

namespace os {

namespace {

// One write for all the lines: a short text from several runs at once stays whole. A stream
// that cannot be written has nowhere else to say so, and must not stop the run.
void write_lines(int fd, const std::vector<std::string>& lines) {
    const std::string text = visible_lines(lines);
    if (!text.empty()) static_cast<void>(write_best_effort(fd, text));
}

}  // namespace

std::string visible_lines(const std::vector<std::string>& lines) {
    std::string text;
    for (std::string_view line : lines) {
        if (line.ends_with('\n')) line.remove_suffix(1);
        text.append(visible_text(line)).push_back('\n');
    }
    return text;
}

void write_standard_error(const std::vector<std::string>& lines) { write_lines(STDERR_FILENO, lines); }

void write_standard_output(const std::vector<std::string>& lines) { write_lines(STDOUT_FILENO, lines); }

std::vector<std::string> lines_of(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        lines.emplace_back(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return lines;
}

}  // namespace os
