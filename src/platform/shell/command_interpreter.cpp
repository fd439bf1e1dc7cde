#include "platform/shell/command_interpreter.h"

#include <optional>
#include <string>
#include <vector>

#include "platform/dos/file_replacement.h"
#include "platform/os/error_numbers.h"
#include "platform/os/standard_streams.h"
#include "platform/shell/builtin_commands.h"
#include "platform/shell/command_text.h"
#include "platform/shell/interpreter_program.h"

namespace shell {

namespace {

// A command's message is DOS text whose line ends are its own.
void to_standard_error(dos::Host& host, std::string_view text) { host.message(os::lines_of(text)); }

// A command writes DOS text, its lines ended by CR LF; on the host's standard output they end
// as the host's do, and a line feed alone is a byte of the line.
void to_standard_output(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        const std::size_t end = text.find("\r\n");
        lines.emplace_back(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 2);
    }
    os::write_standard_output(lines);
}

// Runs the command; a failure it does not report itself (too many open files) is returned.
[[nodiscard]] std::optional<os::DosError> run_built_in(dos::Host& host, std::string_view text,
                                                       const CommandText& command, CommandOutput& out) {
    std::optional<os::DosError> failure;
    try {
        dispatch_built_in_command(host, command, out);
    } catch (os::DosError& e) {
        if (!e.context) e.context = "running " + std::string(text);
        failure = std::move(e);
    }
    to_standard_error(host, out.messages);
    return failure;
}

// The built-in interpreter: the command runs with its output going to standard output, or,
// after a '>', to the output file. Returns the failure of the output file or of the command.
[[nodiscard]] std::optional<os::DosError> run_in_built_in_interpreter(dos::Host& host, std::string_view text) {
    const CommandText command = parse_command_text(text);
    if (!command.output_file) {
        CommandOutput out{to_standard_output, {}};
        return run_built_in(host, text, command, out);
    }
    // As DOS does, the output file is made before the command runs: a command that fails
    // leaves it empty. The text then goes to its replacement as it comes, so a long listing
    // is never held whole. Only the owner may read it: `set` puts the whole environment there.
    // It is one of the program's scratch files, read back at once, so it is not forced to the
    // disk (see Readers).
    std::optional<dos::FileReplacement> file;
    try {
        if (command.output_file->empty()) throw os::DosError{os::error::bad_file_name};
        dos::replace_file(host, *command.output_file, {}, drives::Readers::owner_only);
        file.emplace(dos::FileReplacement::begin(host, *command.output_file, drives::Readers::owner_only));
    } catch (const os::DosError& e) {
        to_standard_error(host, "File creation error\n");
        return e;
    }
    bool any_text = false;
    std::optional<os::DosError> failure;
    CommandOutput out{[&](std::string_view bytes) {
                          if (failure || bytes.empty()) return;
                          any_text = true;
                          try {
                              file->write(bytes);
                          } catch (const os::DosError& e) {
                              failure = e;
                          }
                      },
                      {}};
    if (auto own = run_built_in(host, text, command, out)) return own;
    try {
        if (any_text && !failure) file->finish();
    } catch (const os::DosError& e) {
        failure = e;
    }
    if (failure) to_standard_error(host, "File creation error\n");
    return failure;
}

}  // namespace

std::optional<os::DosError> run_command(dos::Host& host, std::string_view text) {
    if (text.size() > max_command_length) throw os::DosError{os::error::illegal_function_call};
    if (const auto comspec = host.variable("COMSPEC"); comspec && interpreter_programs_run_here())
        return run_interpreter_program(host, *comspec, text);
    return run_in_built_in_interpreter(host, text);
}

bool runs_a_program(const dos::Host& host) {
    return host.variable("COMSPEC").has_value() && interpreter_programs_run_here();
}

}  // namespace shell
