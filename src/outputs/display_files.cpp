#include "outputs/display_files.h"

#include <string>

#include "outputs/templates.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/same_file.h"
#include "platform/shell/dos_idioms.h"

namespace outputs {

namespace {

constexpr std::string_view plain_name = "cdin.asc";
constexpr std::string_view ansi_name = "cdin.ans";

using LineRule = std::string (*)(std::string_view, std::string_view, std::string_view);

// With an empty home directory the templates are looked for in the current drive's root.
std::string template_path(const RunState& rs, std::string_view name) {
    return rs.home_directory + "\\" + std::string(name);
}

// The text directory as the board configuration gives it, ending in its own separator.
std::string display_path(const RunState& rs, std::string_view name) { return rs.text_directory + std::string(name); }

const std::string& description_now_in(const RunState& rs, int drive) {
    return model::description_of(rs.control, rs.previous_disk[static_cast<std::size_t>(drive)]);
}

// One output line for each template line, each ended by CR LF.
void make_display_file(RunState& rs, std::string_view name, LineRule rule) {
    const std::string from = template_path(rs, name);
    const std::string to = display_path(rs, name);
    if (dos::same_file(rs.host, from, to)) return;  // the template is its own display file: keep it

    std::string text;
    for (const std::string& line : dos::read_text_lines(rs.host, from)) {
        text += rule(line, description_now_in(rs, 1), description_now_in(rs, 2));
        text += "\r\n";
    }
    dos::replace_file(rs.host, to, text);
}

}  // namespace

void display_files(RunState& rs) {
    if (!dos::file_exists(rs.host, template_path(rs, plain_name))) return;
    make_display_file(rs, plain_name, plain_line);
    if (!dos::file_exists(rs.host, template_path(rs, ansi_name))) return;
    make_display_file(rs, ansi_name, ansi_line);
}

}  // namespace outputs
