#include "platform/shell/builtin_commands.h"

#include <time.h>

#include <array>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>

#include "platform/os/error_numbers.h"
#include "platform/dos/host_impl.h"

namespace dos {

namespace {

constexpr const char* line_end = "\r\n";
constexpr std::size_t attribute_columns = 8;
constexpr const char* attribute_gap = "     ";
constexpr std::size_t archive_column = 0;
constexpr std::size_t read_only_column = 7;
constexpr int size_field = 14;
constexpr int file_count_field = 9;
constexpr int bytes_free_field = 33;

void message(CommandOutput& out, std::string_view text) {
    out.messages += text;
    out.messages += '\n';
}

void line(CommandOutput& out, std::string_view text) {
    out.text(std::string(text) + line_end);
}

// DOS's words for a failed path, by error number.
void report_error(CommandOutput& out, const DosError& e, char drive) {
    switch (e.number) {
    case error::device_error: message(out, std::string("Not ready reading drive ") + drive); break;
    case error::path_not_found: message(out, "Path not found"); break;
    case error::file_not_found: message(out, "File not found"); break;
    case error::path_file_access_error: message(out, "Access denied"); break;
    case error::bad_file_name: message(out, "Invalid path"); break;
    default: message(out, "Error reading drive " + std::string(1, drive)); break;
    }
}

std::string right_aligned(std::string text, int width) {
    if (static_cast<int>(text.size()) < width) text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
    return text;
}

std::string with_thousands(std::uint64_t n) {
    const std::string digits = std::to_string(n);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}

std::string serial_text(std::uint32_t serial) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04X-%04X", static_cast<unsigned>(serial >> 16), static_cast<unsigned>(serial & 0xFFFF));
    return buf;
}

// "12-24-25   1:34p": month-day-year and the 12-hour time with a or p.
std::string date_and_time(std::time_t when) {
    struct tm t {};
    ::localtime_r(&when, &t);
    const int hour12 = t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d-%02d-%02d  %2d:%02d%c", t.tm_mon + 1, t.tm_mday, t.tm_year % 100, hour12, t.tm_min,
                  t.tm_hour < 12 ? 'a' : 'p');
    return buf;
}

void volume_lines(CommandOutput& out, const Drive& drive) {
    const auto label = drive.label();
    const std::string letter(1, drive.letter());
    line(out, "");
    line(out, label ? " Volume in drive " + letter + " is " + *label : " Volume in drive " + letter + " has no label");
    line(out, " Volume Serial Number is " + serial_text(drive.serial_number()));
}

// "E:": a drive letter and its colon, nothing more.
bool is_drive_name(std::string_view argument) { return argument.size() == 2 && argument[1] == ':'; }

// A drive named by an argument such as "E:" (or the current drive).
Drive* named_drive(const Host& host, CommandOutput& out, std::string_view argument) {
    DosPath path;
    try {
        path = parse_dos_path(argument, Wildcards::allowed);
    } catch (const DosError&) {
        message(out, "Invalid drive specification");
        return nullptr;
    }
    Drive* drive = drive_of(host, path);
    if (!drive) message(out, "Invalid drive specification");
    return drive;
}

// --- set ---

void set_command(const Host& host, const CommandText& command, CommandOutput& out) {
    if (!command.arguments.empty() || !command.switches.empty()) {
        message(out, "Syntax error");
        return;
    }
    for (const auto& entry : host.environment()) line(out, entry);
}

// --- cd ---

void cd_command(const Host& host, const CommandText& command, CommandOutput& out) {
    const Host::Impl& impl = host.impl();
    if (command.arguments.empty()) {
        line(out, full_dos_path(impl.current_drive, impl.current_directory));
        return;
    }
    const std::string& argument = command.arguments.front();
    if (command.arguments.size() > 1 || !is_drive_name(argument)) {
        message(out, "Only the current directory can be shown here");
        return;
    }
    if (Drive* drive = named_drive(host, out, argument)) line(out, full_dos_path(drive->letter(), impl.current_directory_of(drive->letter())));
}

// --- attrib ---

struct Pattern {
    DosPath directory;
    std::string name;
};

// "C:\volswp.ctl" is the name volswp.ctl in C:\; a path without a name means every file.
Pattern split_pattern(std::string_view argument) {
    Pattern p{parse_dos_path(argument, Wildcards::allowed), "*.*"};
    if (!p.directory.names.empty() && p.directory.names.back() != "." && p.directory.names.back() != "..") {
        p.name = p.directory.names.back();
        p.directory.names.pop_back();
    }
    return p;
}

struct AttribWalk {
    const Drive& drive;
    const std::string& pattern;
    bool subdirectories;
    CommandOutput& out;
    std::set<DirectoryIdentity> open_directories;  // the directories being walked
    bool any = false;

    void attribute_line(const Names& path, const DriveEntry& entry) {
        std::string columns(attribute_columns, ' ');
        columns[archive_column] = 'A';
        if (entry.read_only) columns[read_only_column] = 'R';
        line(out, columns + attribute_gap + full_dos_path(drive.letter(), path));
        any = true;
    }

    // The files of a directory first, then each subdirectory, in byte order of the names.
    void walk(Names& directory, const std::vector<DriveEntry>& entries) {
        for (const auto& entry : entries) {
            if (entry.directory || !matches_pattern(pattern, entry.name)) continue;
            directory.push_back(entry.name);
            attribute_line(directory, entry);
            directory.pop_back();
        }
        if (!subdirectories) return;
        for (const auto& entry : entries) {
            if (!entry.directory || entry.link) continue;
            directory.push_back(entry.name);
            enter(directory);
            directory.pop_back();
        }
    }

    void enter(Names& directory) {
        if (drive.is_pseudo_directory(directory)) return;
        const auto identity = drive.directory_identity(directory);
        if (!identity || !open_directories.insert(*identity).second) return;  // a mount loop
        std::vector<DriveEntry> entries;
        try {
            entries = drive.list(directory);
        } catch (const DosError&) {
            entries.clear();  // a directory that cannot be read is passed over
        }
        walk(directory, entries);
        open_directories.erase(*identity);
    }
};

void attrib_command(const Host& host, const CommandText& command, CommandOutput& out) {
    if (command.arguments.size() > 1) {
        message(out, "Parameter format not correct");
        return;
    }
    bool subdirectories = false;
    for (const auto& s : command.switches) {
        if (s != "S") {
            message(out, "Invalid switch - /" + s);
            return;
        }
        subdirectories = true;
    }
    const std::string argument = command.arguments.empty() ? std::string("*.*") : command.arguments.front();
    Drive* drive = named_drive(host, out, argument);
    if (!drive) return;
    try {
        const Pattern pattern = split_pattern(argument);
        ResolvedPath start = resolve(host, pattern.directory);
        if (start.kind != EntryKind::directory) throw DosError{error::path_not_found};
        AttribWalk walk{*drive, pattern.name, subdirectories, out, {}, false};
        if (const auto identity = drive->directory_identity(start.names)) walk.open_directories.insert(*identity);
        walk.walk(start.names, drive->list(start.names));
        if (!walk.any) message(out, "File not found - " + upper_case(argument));
    } catch (const DosError& e) {
        report_error(out, e, drive->letter());
    }
}

// --- subst ---

void subst_command(const Host& host, const CommandText& command, CommandOutput& out) {
    if (!command.arguments.empty() || !command.switches.empty()) {
        message(out, "Only the substitutes can be listed here");
        return;
    }
    const Host::Impl& impl = host.impl();
    std::map<char, Names> roots;
    for (const auto& drive : impl.drives) {
        if (!drive || !drive->host_directory()) continue;
        if (auto names = canonical_host_names(*drive->host_directory())) roots[drive->letter()] = std::move(*names);
    }
    for (const auto& [letter, names] : roots) {
        // The holder is the drive with the deepest directory that holds this one; of two drives
        // on one directory, the lower letter holds the higher.
        std::optional<char> holder;
        std::size_t depth = 0;
        for (const auto& [other, other_names] : roots) {
            if (other == letter || other_names.size() > names.size()) continue;
            if (other_names.size() == names.size() && other > letter) continue;
            if (!std::equal(other_names.begin(), other_names.end(), names.begin())) continue;
            if (holder && other_names.size() <= depth) continue;
            holder = other;
            depth = other_names.size();
        }
        if (!holder) continue;
        const Names inside(names.begin() + static_cast<std::ptrdiff_t>(depth), names.end());
        line(out, std::string(1, letter) + ":\\: => " + full_dos_path(*holder, inside));
    }
}

// --- DIR ---

std::string entry_line(const DriveEntry& entry, const std::string& name_8_3) {
    const std::string size = entry.directory ? std::string(" <DIR>        ") : right_aligned(with_thousands(entry.size), size_field);
    return name_8_3 + size + " " + date_and_time(entry.modified);
}

// The "~N" of each long name in one listing: the long names of one short form are numbered
// 1, 2, 3 in the order they are listed. So that a directory of any size is listed in bounded
// memory, only so many short forms are counted each on its own; the rest share counters by a
// hash of the short form, so their numbers still differ within one short form but may skip.
class ShortFormNumbers {
public:
    int next(const std::string& short_form) {
        if (const auto it = own_.find(short_form); it != own_.end()) return ++it->second;
        if (own_.size() < own_counters) return own_[short_form] = 1;
        return ++shared_[std::hash<std::string>{}(short_form) % shared_.size()];
    }

private:
    static constexpr std::size_t own_counters = 1024;
    static constexpr std::size_t shared_counters = 1024;
    std::unordered_map<std::string, int> own_;
    std::array<int, shared_counters> shared_{};
};

struct DirListing {
    const Drive& drive;
    const Names& directory;
    const std::string& pattern;
    CommandOutput& out;
    bool headed = false;
    ShortFormNumbers short_forms;
    std::uint64_t count = 0;
    std::uint64_t bytes = 0;

    void heading() {
        if (headed) return;
        headed = true;
        volume_lines(out, drive);
        line(out, " Directory of " + full_dos_path(drive.letter(), directory));
        line(out, "");
    }

    void entry(const DriveEntry& entry) {
        heading();
        if (!matches_pattern(pattern, entry.name)) return;
        const int number = fits_8_3(entry.name) ? 1 : short_forms.next(dir_listing_name(entry.name, 0));
        line(out, entry_line(entry, dir_listing_name(entry.name, number)));
        ++count;
        if (!entry.directory) bytes += entry.size;
    }

    void summary() {
        if (count == 0) {
            message(out, "File not found");
            return;
        }
        line(out, right_aligned(std::to_string(count), file_count_field) + " file(s)" +
                      right_aligned(with_thousands(bytes), size_field + 1) + " bytes");
        line(out, right_aligned(with_thousands(drive.bytes_free()), bytes_free_field) + " bytes free");
    }
};

// The entries in the order the directory keeps them, as DOS lists them, each line written as
// it is made: a directory of any size is listed in the same memory.
void dir_command(const Host& host, const CommandText& command, CommandOutput& out) {
    const std::string argument = command.arguments.empty() ? std::string() : command.arguments.front();
    Drive* drive = named_drive(host, out, argument);
    if (!drive) return;
    try {
        DosPath path = parse_dos_path(argument, Wildcards::allowed);
        std::string pattern = "*.*";
        ResolvedPath directory;
        if (!path.names.empty() && has_wildcards(path.names.back())) {
            pattern = path.names.back();
            path.names.pop_back();
            directory = resolve(host, path);
        } else {
            directory = resolve(host, path);
            if (directory.kind != EntryKind::directory && !directory.names.empty()) {
                pattern = directory.names.back();
                directory.names.pop_back();
                directory.kind = EntryKind::directory;
            }
        }
        if (directory.kind != EntryKind::directory) throw DosError{error::path_not_found};

        DirListing listing{*drive, directory.names, pattern, out, false, {}, 0, 0};
        // The heading comes with the first entry, once the directory has been opened: one
        // that cannot be read gives its error alone.
        drive->for_each_entry(directory.names, [&](const DriveEntry& entry) { listing.entry(entry); });
        listing.heading();
        listing.summary();
    } catch (const DosError& e) {
        report_error(out, e, drive->letter());
    }
}

// --- vol ---

void vol_command(const Host& host, const CommandText& command, CommandOutput& out) {
    const std::string argument = command.arguments.empty() ? std::string() : command.arguments.front();
    if (command.arguments.size() > 1 || (!argument.empty() && !is_drive_name(argument))) {
        message(out, "Invalid drive specification");
        return;
    }
    Drive* drive = named_drive(host, out, argument);
    if (!drive) return;
    try {
        drive->check_ready();
    } catch (const DosError& e) {
        report_error(out, e, drive->letter());
        return;
    }
    volume_lines(out, *drive);
}

}  // namespace

void run_builtin(const Host& host, const CommandText& command, CommandOutput& out) {
    if (command.word == "SET") set_command(host, command, out);
    else if (command.word == "CD" || command.word == "CHDIR") cd_command(host, command, out);
    else if (command.word == "ATTRIB") attrib_command(host, command, out);
    else if (command.word == "SUBST") subst_command(host, command, out);
    else if (command.word == "DIR") dir_command(host, command, out);
    else if (command.word == "VOL") vol_command(host, command, out);
    else if (!command.word.empty()) message(out, "Bad command or file name");
}

}  // namespace dos
