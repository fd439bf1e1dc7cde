#include "platform/shell/dos_idioms.h"

#include "platform/dos/block_files.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/text_input.h"
#include "platform/shell/builtin_commands.h"
#include "platform/shell/command_interpreter.h"
#include "platform/shell/command_text.h"

namespace shell {

namespace {

bool holds_no_bytes(dos::Host& host, std::string_view path) {
    return dos::BlockFile::open(host, path, dos::BlockFile::Access::read_only).size() == 0;
}

// A program the interpreter runs may leave the scratch file alone (it cannot write it, or it is
// killed first): a scratch file an earlier run left behind is removed before, so that it is
// never read as this command's output. Only a file that is not there is no failure.
void remove_stale_scratch(dos::Host& host, std::string_view scratch) {
    try {
        dos::delete_file(host, scratch);
    } catch (const os::DosError& e) {
        if (e.number != os::error::file_not_found && e.number != os::error::path_not_found) throw;
    }
}

// command>scratch: the command's output goes to the scratch file. When the scratch file cannot
// be written, or the interpreter's program fails, the capture fails with that error: what the
// file holds then (nothing, or an older run's listing) is not this command's output, so it is
// removed rather than read.
void run_into(dos::Host& host, std::string_view command, std::string_view scratch) {
    if (runs_a_program(host)) remove_stale_scratch(host, scratch);
    const std::optional<os::DosError> failed = run_command(host, std::string(command) + ">" + std::string(scratch));
    if (!failed) return;
    try {
        dos::delete_file(host, scratch);
    } catch (const os::DosError&) {
        // Missing, or not to be removed either: the capture's own failure is the one to report.
    }
    throw *failed;
}

}  // namespace

bool file_exists(dos::Host& host, std::string_view path, EmptyFile empty) {
    dos::append_and_close(host, path);
    {
        dos::TextInput in = dos::TextInput::open(host, path);
        if (!in.at_end()) return true;
    }
    // At its end at once: the file counts as missing. A text can also be at its end because
    // its first byte is 26; such a file still holds bytes and is left alone, so that only a
    // file the test itself may have created empty is ever deleted.
    if (empty == EmptyFile::delete_it && holds_no_bytes(host, path)) dos::delete_file(host, path);
    return false;
}

bool holds_text(dos::Host& host, std::string_view path) {
    try {
        return !dos::TextInput::open(host, path).at_end();
    } catch (const os::DosError& e) {
        if (e.number == os::error::file_not_found) return false;
        throw;
    }
}

void for_each_captured_line(dos::Host& host, std::string_view command, std::string_view scratch,
                            const std::function<void(const std::string&)>& line) {
    run_into(host, command, scratch);
    {
        dos::TextInput in = dos::TextInput::open(host, scratch);
        while (!in.at_end()) line(in.read_line());
    }
    dos::delete_file(host, scratch);
}

std::vector<std::string> capture_command(dos::Host& host, std::string_view command, std::string_view scratch) {
    std::vector<std::string> lines;
    for_each_captured_line(host, command, scratch, [&](const std::string& l) { lines.push_back(l); });
    return lines;
}

std::string capture_first_line(dos::Host& host, std::string_view command, std::string_view scratch) {
    run_into(host, command, scratch);
    std::string line;
    {
        dos::TextInput in = dos::TextInput::open(host, scratch);
        line = in.read_line();
    }
    dos::delete_file(host, scratch);
    return line;
}

std::vector<std::string> built_in_output(dos::Host& host, std::string_view command) {
    std::string text;
    CommandOutput out{[&text](std::string_view bytes) { text.append(bytes); }, {}};
    dispatch_built_in_command(host, parse_command_text(command), out);
    // As a scratch file would be read: lines end at CR LF, the text at a byte 26.
    text = text.substr(0, text.find('\x1a'));
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

}  // namespace shell
