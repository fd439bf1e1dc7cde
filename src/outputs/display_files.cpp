#include "outputs/display_files.h"

#include <string>
#include <vector>

#include "outputs/templates.h"
#include "platform/dos/file_replacement.h"
#include "platform/dos/same_file.h"
#include "platform/dos/text_input.h"
#include "platform/shell/dos_idioms.h"

namespace outputs {

namespace {

constexpr std::string_view plain_name = "cdin.asc";
constexpr std::string_view ansi_name = "cdin.ans";

using LineRule = std::string (*)(std::string_view, DriveDescriptions);

// With an empty home directory the templates are looked for in the current drive's root.
std::string template_path(const model::Installation& installation, std::string_view name) {
    return installation.home_directory + "\\" + std::string(name);
}

// The text directory as the board configuration gives it, ending in its own separator.
std::string display_path(const model::Installation& installation, std::string_view name) {
    return installation.text_directory + std::string(name);
}

// One output line for each template line, each ended by CR LF.
void make_display_file(dos::Host& host, const model::Installation& installation, const model::PerDrive<int>& disks_now,
                       std::string_view name, LineRule rule) {
    const std::string from = template_path(installation, name);
    const std::string to = display_path(installation, name);
    if (dos::same_file(host, from, to)) return;  // the template is its own display file: keep it

    std::vector<std::string_view> drives;
    for (int drive = 1; drive <= model::recorded_drives(installation.control); ++drive)
        drives.emplace_back(model::description_of(installation.control, disks_now[drive]));
    std::string text;
    for (const std::string& line : dos::read_text_lines(host, from)) {
        text += rule(line, drives);
        text += "\r\n";
    }
    dos::replace_file(host, to, text);
}

}  // namespace

void display_files(dos::Host& host, const model::Installation& installation, const model::PerDrive<int>& disks_now) {
    if (!shell::holds_text(host, template_path(installation, plain_name))) return;
    make_display_file(host, installation, disks_now, plain_name, plain_line);
    if (!shell::holds_text(host, template_path(installation, ansi_name))) return;
    make_display_file(host, installation, disks_now, ansi_name, ansi_line);
}

}  // namespace outputs
