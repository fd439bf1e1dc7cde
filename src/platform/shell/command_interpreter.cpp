#include "platform/shell/command_interpreter.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos/file_replacement.h"
#include "platform/dos/inside/host_impl.h"
#include "platform/os/error_numbers.h"
#include "platform/os/standard_streams.h"
#include "platform/shell/builtin_commands.h"
#include "platform/shell/command_text.h"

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

// COMSPEC names a host program: it gets "/C" and the text, the environment and the working
// directory, and is waited for. A program that ends with a status other than 0, or is killed,
// did not finish its output file: that failure is returned, so that nothing reads the file.
[[nodiscard]] std::optional<os::DosError> run_interpreter_program(const dos::Host& host, const std::string& program,
                                                                  std::string_view text) {
    const dos::Host::Impl& impl = host.impl();
    std::string command_text(text);
    std::string slash_c = "/C";
    std::vector<char*> argv{const_cast<char*>(program.c_str()), slash_c.data(), command_text.data(), nullptr};
    std::vector<std::string> environment = impl.environment;
    std::vector<char*> envp;
    envp.reserve(environment.size() + 1);
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!impl.working_directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, impl.working_directory.c_str());
    // The program gets the standard streams and nothing else: libiso9660 keeps an open disk
    // image without close-on-exec, and it is none of the program's business.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    // The console ignores SIGPIPE for this process; an ignored signal stays ignored across
    // exec, and the program must get the default every program expects.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int started = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) throw os::DosError{os::error::illegal_function_call};

    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return std::nullopt;
    os::DosError failed{os::error::illegal_function_call};
    failed.context = "running " + std::string(text);
    failed.reason = WIFSIGNALED(status)
                        ? "the command interpreter was killed by signal " + std::to_string(WTERMSIG(status))
                        : "the command interpreter ended with status " +
                              std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return failed;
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
    if (const auto comspec = host.variable("COMSPEC")) return run_interpreter_program(host, *comspec, text);
    return run_in_built_in_interpreter(host, text);
}

bool runs_a_program(const dos::Host& host) { return host.variable("COMSPEC").has_value(); }

}  // namespace shell
