#include "setup/read_control_file.h"

#include <cstddef>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/dos/dos_files.h"
#include "platform/dos/drive_letters.h"
#include "platform/dos/drive_map.h"
#include "platform/dos/text_input.h"
#include "platform/os/error_numbers.h"
#include "rules/numbers.h"
#include "rules/text_rules.h"

namespace setup {

using rules::upper_case;
using rules::without_leading_spaces;

namespace {

constexpr std::string_view comment_mark = ";";
constexpr std::string_view area_keyword = "AREA";
constexpr std::string_view group_keyword = "GROUP";
constexpr std::string_view drive_keyword = "DRIVEPATH";
constexpr std::string_view hdrpath_keyword = "HDRPATH";
constexpr char probe_separator = '@';

std::string_view from(std::string_view text, std::size_t offset) {
    return offset < text.size() ? text.substr(offset) : std::string_view{};
}

// The number's rule needs the digits after a keyword directly: "AREA5" counts, "AREA0",
// "AREA-3" and "AREAS" do not.
bool is_entry_line(std::string_view line) {
    if (line.starts_with(area_keyword)) return rules::leading_number(from(line, area_keyword.size())) > 0;
    if (line.starts_with(group_keyword)) return rules::leading_number(from(line, group_keyword.size())) > 0;
    return false;
}

// Where a line's fault lies, for the stop line: "VOLSWP.CTL line 3".
std::string line_place(std::size_t line_number) { return "VOLSWP.CTL line " + std::to_string(line_number); }

[[noreturn]] void refuse_line(os::ErrorNumber number, std::string where, std::string reason) {
    os::DosError e{number};
    e.where = std::move(where);
    e.reason = std::move(reason);
    throw e;
}

std::int16_t group_number(std::string_view number_text, std::size_t line_number) {
    const double rounded = rules::round_half_even(rules::leading_number(number_text));
    if (!(rounded >= std::numeric_limits<std::int16_t>::min() && rounded <= std::numeric_limits<std::int16_t>::max())) {
        const std::string written(number_text.substr(0, number_text.find_last_not_of(' ') + 1));
        refuse_line(os::error::overflow, line_place(line_number), "group number " + written + " is out of range");
    }
    return static_cast<std::int16_t>(rounded);
}

// The number must stand right after the keyword and be followed by a blank: otherwise the
// cut at the first blank makes it group 0, the group of the board's local areas.
void check_group_number(std::string_view after_keyword, std::string_view keyword, std::size_t line_number) {
    if (after_keyword.empty() || !rules::is_digit(after_keyword.front()))
        throw BadGroupNumber{line_number, "no group number right after " + std::string(keyword)};
    std::size_t end = 0;
    while (end < after_keyword.size() && rules::is_digit(after_keyword[end])) ++end;
    if (end < after_keyword.size() && after_keyword[end] == '.') {
        ++end;
        while (end < after_keyword.size() && rules::is_digit(after_keyword[end])) ++end;
    }
    if (end >= after_keyword.size() || after_keyword[end] != ' ')
        throw BadGroupNumber{line_number, "no blank after the group number of " + std::string(keyword)};
}

// "AREA12 SHARE\INDEX.TXT@SHAREWARE": the number runs to the first space, the probe path to
// the first "@", the description is the rest.
DiskEntry read_entry(std::string_view line, std::size_t line_number) {
    const std::string_view keyword = line.starts_with(group_keyword) ? group_keyword : area_keyword;
    if (line.starts_with(group_keyword)) line.remove_prefix(group_keyword.size());
    if (line.starts_with(area_keyword)) line.remove_prefix(area_keyword.size());
    check_group_number(line, keyword, line_number);

    const std::size_t space = line.find(' ');
    const std::size_t number_length = space == std::string_view::npos ? 0 : space + 1;
    DiskEntry entry;
    entry.group = group_number(line.substr(0, number_length), line_number);
    line.remove_prefix(number_length);

    const std::size_t at = line.find(probe_separator);
    if (at == std::string_view::npos) {
        // The line is this clause's subject: the clause names it itself.
        refuse_line(os::error::illegal_function_call, {},
                    line_place(line_number) + " has no \"@\" between probe path and description");
    }
    entry.probe_path = std::string(line.substr(0, at));
    entry.description = std::string(without_leading_spaces(line.substr(at + 1)));
    return entry;
}

// "DRIVEPATH1 E:": one character of drive number, then the value. A bare "DRIVEPATH" has no
// value at all: the reader refuses it with error 5, illegal function call, as it refuses an
// AREA line it cannot take apart, so that every malformed line stops the run the same way.
void read_drive_line(std::string_view line, std::size_t line_number, ControlFile& control) {
    constexpr std::size_t number_column = 9;  // offset of the drive digit
    constexpr std::size_t value_column = 10;
    if (line.size() <= number_column)
        refuse_line(os::error::illegal_function_call, line_place(line_number), "DRIVEPATH without a drive number");
    const char digit = line[number_column];
    const int drive = rules::is_digit(digit) ? digit - '0' : 0;
    control.drives[static_cast<std::size_t>(drive)] = std::string(without_leading_spaces(from(line, value_column)));
    control.drive_lines[static_cast<std::size_t>(drive)] = line_number;
    if (drive > control.drive_count) control.drive_count = drive;
}

// A bare drive letter gains its colon, one trailing backslash goes.
std::string normalised_hdrpath(std::string value) {
    if (value.empty()) return value;
    if (value.size() == 1) value += ':';
    if (value.back() == '\\') value.pop_back();
    return value;
}

// Only the first character of a drive value counts: "F:\CD" serves drive F.
void normalise_drive_roots(ControlFile& control) {
    for (int d = 1; d <= control.drive_count; ++d) {
        std::string& slot = control.drives[static_cast<std::size_t>(d)];
        slot = slot.substr(0, 1) + ":\\";
    }
}

}  // namespace

ControlFile read_control_file(const std::vector<std::string>& lines) {
    ControlFile control;
    int entries = 0;
    std::string hdrpath;

    for (std::size_t number = 1; number <= lines.size(); ++number) {
        const std::string line = upper_case(lines[number - 1]);
        if (line.starts_with(comment_mark)) continue;
        if (is_entry_line(line)) {
            if (entries == max_disk_entries) throw TooManyDiskEntries{};
            control.entry(++entries) = read_entry(line, number);
            control.entry(entries).line = number;
        } else if (line.starts_with(drive_keyword)) {
            read_drive_line(line, number, control);
        } else if (line.starts_with(hdrpath_keyword)) {
            hdrpath = std::string(without_leading_spaces(from(line, hdrpath_keyword.size())));
        }
    }

    control.hdrpath = normalised_hdrpath(std::move(hdrpath));
    normalise_drive_roots(control);
    control.disk_count = entries;
    return control;
}

std::string bad_group_number_line(const BadGroupNumber& bad) { return line_place(bad.line) + ": " + bad.fault; }

Outcome<ControlFile> load_control_file(dos::Host& host, const std::string& path) {
    const std::vector<std::string> lines = dos::read_text_lines(host, path);
    try {
        return read_control_file(lines);
    } catch (const TooManyDiskEntries&) {
        return Stop{"Too many disk entries in VOLSWP.CTL - 40 at most",
                    dos::described_path(host, path) + " has more than " + std::to_string(max_disk_entries) +
                        " disk entries"};
    } catch (const BadGroupNumber& bad) {
        return Stop{"Bad group number in VOLSWP.CTL line " + std::to_string(bad.line), bad_group_number_line(bad)};
    }
}

namespace {

bool is_drive_letter(char c) { return c >= 'A' && c <= 'Z'; }

// The character a drive line gives for its letter, as the stop line shows it.
std::string shown_character(char c) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte > ' ' && byte < 0x7F) return std::string("'") + c + "'";
    constexpr char digits[] = "0123456789ABCDEF";
    return std::string("byte 0x") + digits[byte >> 4] + digits[byte & 0xF];
}

std::string drive_keyword_of(int drive) { return std::string(drive_keyword) + std::to_string(drive); }

}  // namespace

std::optional<Stop> drive_line_stop(const ControlFile& control) {
    for (int drive = 1; drive <= control.drive_count; ++drive) {
        const std::size_t line = control.drive_lines[static_cast<std::size_t>(drive)];
        if (line == 0) {
            const std::size_t last = control.drive_lines[static_cast<std::size_t>(control.drive_count)];
            return Stop{"NO CD-ROM DRIVE " + std::to_string(drive) + " IN VOLSWP.CTL",
                        "VOLSWP.CTL has no " + drive_keyword_of(drive) + " line but " +
                            drive_keyword_of(control.drive_count) + " on line " + std::to_string(last) +
                            ": number the CD drives from 1 without a gap"};
        }
        const char letter = model::drive_letter(control, drive);
        if (!is_drive_letter(letter)) {
            // Only the first character counts; a line with nothing after the number has the ':'
            // of its root in that place.
            const std::string what = letter == ':' ? "nothing before its ':'" : shown_character(letter);
            return Stop{"BAD CD-ROM DRIVE LETTER IN VOLSWP.CTL LINE " + std::to_string(line),
                        line_place(line) + ": " + drive_keyword_of(drive) + " gives no drive letter A to Z (" + what +
                            ")"};
        }
        for (int earlier = 1; earlier < drive; ++earlier) {
            if (model::drive_letter(control, earlier) != letter) continue;
            const std::string l(1, letter);
            return Stop{"CD-ROM DRIVE " + l + ": IS NAMED TWICE IN VOLSWP.CTL",
                        "VOLSWP.CTL lines " + std::to_string(control.drive_lines[static_cast<std::size_t>(earlier)]) +
                            " and " + std::to_string(line) + ": CD drives " + std::to_string(earlier) + " and " +
                            std::to_string(drive) + " are both " + l + ":"};
        }
    }
    return std::nullopt;
}

std::string unmapped_drive_line(const dos::Host& host, int drive, char letter) {
    const std::string l(1, letter);
    return "CD drive " + std::to_string(drive) + " (" + l + ":) of VOLSWP.CTL is no drive: set " +
           dos::drive_variable(letter) + " to its host path" +
           (host.variable("VOLSWP_DOSBOX_CONF") ? ", or mount " + l + ": in VOLSWP_DOSBOX_CONF's files" : "");
}

std::optional<Stop> unmapped_drive_stop(const dos::Host& host, const ControlFile& control) {
    for (int drive = 1; drive <= model::served_drives(control); ++drive) {
        const char letter = model::drive_letter(control, drive);
        // A root that is no letter is the drive lines' check's to stop on.
        if (!is_drive_letter(letter) || dos::has_drive(host, letter)) continue;
        return Stop{"CD-ROM DRIVE " + std::string(1, letter) + ": IS NOT MAPPED",
                    unmapped_drive_line(host, drive, letter)};
    }
    return std::nullopt;
}

}  // namespace setup
