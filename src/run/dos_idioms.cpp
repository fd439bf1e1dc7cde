#include "run/dos_idioms.h"

#include "platform/command_interpreter.h"
#include "platform/dos_files.h"

namespace {

bool holds_no_bytes(RunState& rs, std::string_view path) {
    return dos::BlockFile::open(rs.host, path, dos::BlockFile::Access::read_only).size() == 0;
}

// command>scratch: the command's output goes to the scratch file.
void run_into(RunState& rs, std::string_view command, std::string_view scratch) {
    dos::run_command(rs.host, std::string(command) + ">" + std::string(scratch));
}

}  // namespace

bool file_exists(RunState& rs, std::string_view path, EmptyFile empty) {
    dos::append_and_close(rs.host, path);
    {
        dos::TextInput in = dos::TextInput::open(rs.host, path);
        if (!in.at_end()) return true;
    }
    // At its end at once: the file counts as missing. A text can also be at its end because
    // its first byte is 26; such a file still holds bytes and is left alone, so that only a
    // file the test itself may have created empty is ever deleted.
    if (empty == EmptyFile::delete_it && holds_no_bytes(rs, path)) dos::delete_file(rs.host, path);
    return false;
}

void for_each_captured_line(RunState& rs, std::string_view command, std::string_view scratch,
                            const std::function<void(const std::string&)>& line) {
    run_into(rs, command, scratch);
    {
        dos::TextInput in = dos::TextInput::open(rs.host, scratch);
        while (!in.at_end()) line(in.read_line());
    }
    dos::delete_file(rs.host, scratch);
}

std::vector<std::string> capture_command(RunState& rs, std::string_view command, std::string_view scratch) {
    std::vector<std::string> lines;
    for_each_captured_line(rs, command, scratch, [&](const std::string& l) { lines.push_back(l); });
    return lines;
}

std::string capture_first_line(RunState& rs, std::string_view command, std::string_view scratch) {
    run_into(rs, command, scratch);
    std::string line;
    {
        dos::TextInput in = dos::TextInput::open(rs.host, scratch);
        line = in.read_line();
    }
    dos::delete_file(rs.host, scratch);
    return line;
}
