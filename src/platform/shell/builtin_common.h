#pragma once
// What the built-in commands share: their output lines and messages, DOS's words for a failed
// path, the volume heading, and the drive an argument names. Only shell/ includes this.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos/inside/host_impl.h"
#include "platform/os/error_numbers.h"
#include "platform/shell/builtin_commands.h"

namespace shell::built_in {

// A line of standard error.
void message(CommandOutput&, std::string_view text);
// A line of the output file, ended by CR LF.
void line(CommandOutput&, std::string_view text);
// DOS's words for a failed path, by error number. Too many open files is the process's trouble,
// not the path's: it is thrown on, so that the command fails with it.
void report_error(CommandOutput&, const os::DosError&, char drive);

std::string right_aligned(std::string text, int width);
std::string with_thousands(std::uint64_t n);

// The blank line, " Volume in drive C is ..." and " Volume Serial Number is ..." that vol
// and DIR begin with.
void volume_lines(CommandOutput&, const drives::Drive&);

// "E:": a drive letter and its colon, nothing more.
bool is_drive_name(std::string_view argument);
// The drive an argument such as "E:" or "E:\x" names (or the current drive); nullptr, with
// DOS's message for a bad drive said, when no drive has that letter.
drives::Drive* named_drive(const dos::Host&, CommandOutput&, std::string_view argument);

void attrib_command(const dos::Host&, const CommandText&, CommandOutput&);
void dir_command(const dos::Host&, const CommandText&, CommandOutput&);

}  // namespace shell::built_in
