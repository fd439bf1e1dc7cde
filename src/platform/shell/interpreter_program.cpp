// COMSPEC's program run as a host process.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/dos/inside/host_impl.h"
#include "platform/os/error_numbers.h"
#include "platform/shell/interpreter_program.h"

namespace shell {

bool interpreter_programs_run_here() { return true; }

// COMSPEC names a host program: it gets "/C" and the text, the environment and the working
// directory, and is waited for. A program that ends with a status other than 0, or is killed,
// did not finish its output file: that failure is returned, so that nothing reads the file.
std::optional<os::DosError> run_interpreter_program(const dos::Host& host, const std::string& program,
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

}  // namespace shell
