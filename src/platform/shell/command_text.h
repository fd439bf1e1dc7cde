#pragma once
// A command text as the built-in interpreter reads it: "attrib C:\volswp.ctl/s>where.ctl".
// Pure: no file is touched.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

struct CommandText {
    std::string word;                        // the command, upper case ("ATTRIB")
    std::vector<std::string> arguments;      // blank-separated, switches taken out ("C:\volswp.ctl")
    std::vector<std::string> switches;       // what follows each '/', upper case ("S")
    std::optional<std::string> output_file;  // the text after the last '>', blanks cut
};

// The output file is the text after the last '>'; in the rest, the command word ends at a
// blank, '/' or '\', the arguments are separated by blanks, and '/' starts a switch (as the
// DOS switch character, it is no path separator in a command's arguments). Nothing else in
// the text has a meaning: '|', '<', '&' and further '>' are plain characters.
CommandText parse_command_text(std::string_view text);

}  // namespace shell
