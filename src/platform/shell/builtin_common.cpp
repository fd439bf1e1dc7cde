/*
 * Formats what the built-in commands print and puts failures into DOS wording. Listing lines go
 * straight to the output's text callback, ended by CR LF, while messages gather in a string with
 * plain line feeds for the command's caller to show afterwards.
 */
#include "platform/shell/builtin_common.h"

#include <cstdio>

#include "platform/os/error_numbers.h"

namespace shell::built_in {

namespace {

constexpr const char* line_end = "\r\n";

std::string serial_text(std::uint32_t serial) {
    char buf[16];
    // High half first, each padded to four hex digits: 0x1A2B3C4D gives 1A2B-3C4D.
    std::snprintf(buf, sizeof buf, "%04X-%04X", static_cast<unsigned>(serial >> 16),
                  static_cast<unsigned>(serial & 0xFFFF));
    return buf;
}

}  // namespace

void message(CommandOutput& out, std::string_view text) {
    out.messages += text;
    out.messages += '\n';
}

void line(CommandOutput& out, std::string_view text) { out.text(std::string(text) + line_end); }

void report_error(CommandOutput& out, const os::DosError& e, char drive) {
    // Must come before the switch, whose default would otherwise turn the process's trouble into a
    // drive read error.
    os::pass_on_process_trouble(e);
    switch (e.number) {
    case os::error::device_error: message(out, std::string("Not ready reading drive ") + drive); break;
    case os::error::path_not_found: message(out, "Path not found"); break;
    case os::error::file_not_found: message(out, "File not found"); break;
    case os::error::path_file_access_error: message(out, "Access denied"); break;
    case os::error::bad_file_name: message(out, "Invalid path"); break;
    default: message(out, "Error reading drive " + std::string(1, drive)); break;
    }
}

std::string right_aligned(std::string text, int width) {
    // Text already as wide as the column is kept whole, so a long number pushes the line out
    // instead of losing digits.
    if (static_cast<int>(text.size()) < width) text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
    return text;
}

std::string with_thousands(std::uint64_t n) {
    const std::string digits = std::to_string(n);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits left are a multiple of three: for 1234567 at i = 1 (6
        // left) and i = 4 (3 left), giving 1,234,567. Testing i > 0 keeps 123456 from starting
        // with one.
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}

void volume_lines(CommandOutput& out, const drives::Drive& drive) {
    const auto label = drive.label();
    const std::string letter(1, drive.letter());
    line(out, "");
    line(out, label ? " Volume in drive " + letter + " is " + *label : " Volume in drive " + letter + " has no label");
    line(out, " Volume Serial Number is " + serial_text(drive.serial_number()));
}

bool is_drive_name(std::string_view argument) { return argument.size() == 2 && argument[1] == ':'; }

drives::Drive* named_drive(const dos::Host& host, CommandOutput& out, std::string_view argument) {
    const std::optional<dos::DosPath> path = dos::try_parse_dos_path(argument, dos::Wildcards::allowed);
    // An argument that does not parse and a letter without a drive both end as null with the same
    // message, so a caller only has to return.
    drives::Drive* drive = path ? dos::drive_of(host, *path) : nullptr;
    if (!drive) message(out, "Invalid drive specification");
    return drive;
}

}  // namespace shell::built_in
