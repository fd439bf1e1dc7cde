/*
 * Looks a parsed command's word up in a fixed table and runs the handler found there, which writes
 * its listing through line() and its complaints through message(). The handlers defined here only
 * show state: the environment, a current directory, the substituted drives or a volume's heading.
 * Those that need a drive get it from named_drive, which has already said what is wrong when it
 * returns null.
 */
#include "platform/shell/builtin_commands.h"

#include <string>

#include "platform/os/error_numbers.h"
#include "platform/shell/builtin_common.h"

namespace shell {

namespace built_in {

namespace {

void set_command(const dos::Host& host, const CommandText& command, CommandOutput& out) {
    if (!command.arguments.empty() || !command.switches.empty()) {
        message(out, "Syntax error");
        return;
    }
    // A DOS environment holds no line ends: a value with one would read as more variables.
    for (const auto& entry : host.environment())
        if (entry.find_first_of("\r\n") == std::string::npos) line(out, entry);
}

void cd_command(const dos::Host& host, const CommandText& command, CommandOutput& out) {
    const dos::Host::Impl& impl = host.impl();
    if (command.arguments.empty()) {
        line(out, dos::full_dos_path(impl.current_drive, impl.current_directory));
        return;
    }
    const std::string& argument = command.arguments.front();
    // "E:" asks for that drive's own current directory; "E:\GAMES" is longer than a drive name and
    // is refused, since nothing here changes a directory.
    if (command.arguments.size() > 1 || !is_drive_name(argument)) {
        message(out, "Only the current directory can be shown here");
        return;
    }
    if (drives::Drive* drive = named_drive(host, out, argument))
        line(out, dos::full_dos_path(drive->letter(), impl.current_directory_of(drive->letter())));
}

// Each drive whose directory lies inside another drive's, as that drive's path.
void subst_command(const dos::Host& host, const CommandText& command, CommandOutput& out) {
    if (!command.arguments.empty() || !command.switches.empty()) {
        message(out, "Only the substitutes can be listed here");
        return;
    }
    const std::vector<dos::DriveRoot> roots = dos::drive_roots(host.impl());
    for (const dos::DriveRoot& root : roots) {
        const auto holder = dos::deepest_holder(roots, root.names, root.letter);
        if (!holder) continue;
        // If D: stands for the directory C:\GAMES, the line reads "D:\: => C:\GAMES".
        line(out, std::string(1, root.letter) + ":\\: => " + dos::full_dos_path(holder->letter, holder->inside));
    }
}

void vol_command(const dos::Host& host, const CommandText& command, CommandOutput& out) {
    const std::string argument = command.arguments.empty() ? std::string() : command.arguments.front();
    if (command.arguments.size() > 1 || (!argument.empty() && !is_drive_name(argument))) {
        message(out, "Invalid drive specification");
        return;
    }
    // A bare VOL passes an empty argument, which names the current drive.
    drives::Drive* drive = named_drive(host, out, argument);
    if (!drive) return;
    try {
        // Checked before volume_lines writes anything, so a drive that is not ready gives its
        // error without a heading in the output.
        drive->check_ready();
    } catch (const os::DosError& e) {
        report_error(out, e, drive->letter());
        return;
    }
    volume_lines(out, *drive);
}

struct BuiltInCommand {
    std::string_view word;  // upper case, as CommandText has it
    void (*run)(const dos::Host&, const CommandText&, CommandOutput&);
};

// The words are compared exactly, so an entry in lower case would never match. Two words may share
// a handler, as CD and CHDIR do.
constexpr BuiltInCommand commands[] = {
    {"SET", set_command},     {"CD", cd_command},   {"CHDIR", cd_command}, {"ATTRIB", attrib_command},
    {"SUBST", subst_command}, {"DIR", dir_command}, {"VOL", vol_command},
};

}  // namespace

}  // namespace built_in

void dispatch_built_in_command(const dos::Host& host, const CommandText& command, CommandOutput& out) {
    // An empty command does nothing and is no error; without this test it would reach the message
    // for an unknown word.
    if (command.word.empty()) return;
    for (const auto& known : built_in::commands) {
        if (known.word == command.word) {
            known.run(host, command, out);
            return;
        }
    }
    built_in::message(out, "Bad command or file name");
}

}  // namespace shell
