// The built-in interpreter's command parser: any text gives a command word, arguments,
// switches and an output file; the output file is what follows the last '>' and nothing in
// the arguments can redirect.

#include "fuzz_input.h"
#include "platform/shell/command_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view t = fuzz::text(data, size);
    const shell::CommandText c = shell::parse_command_text(t);
    for (char ch : c.word) fuzz::require(!(ch >= 'a' && ch <= 'z'));
    if (c.output_file) fuzz::require(c.output_file->find('>') == std::string::npos);
    fuzz::require(c.output_file.has_value() == (t.find('>') != std::string_view::npos));
    return 0;
}
