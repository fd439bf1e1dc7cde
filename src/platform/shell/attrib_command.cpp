// attrib: the files of a name in a directory, and with /S in every directory below it, each
// with its attribute columns. The control-file search finds its files with it.

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/os/error_numbers.h"
#include "platform/shell/builtin_common.h"

namespace shell::built_in {

namespace {

constexpr std::size_t attribute_columns = 8;
constexpr const char* attribute_gap = "     ";
constexpr std::size_t archive_column = 0;
constexpr std::size_t read_only_column = 7;

// An argument split into the directory to look in and the pattern of names to show.
struct AttribArgument {
    dos::DosPath directory;
    std::string name_pattern;
};

// "C:\volswp.ctl" is the name volswp.ctl in C:\; a path without a name means every file.
AttribArgument split_argument(std::string_view argument) {
    AttribArgument a{dos::parse_dos_path(argument, dos::Wildcards::allowed), "*.*"};
    if (!a.directory.names.empty() && a.directory.names.back() != "." && a.directory.names.back() != "..") {
        a.name_pattern = a.directory.names.back();
        a.directory.names.pop_back();
    }
    return a;
}

struct AttribWalk {
    const drives::Drive& drive;
    const std::string& pattern;
    bool subdirectories;
    CommandOutput& out;
    std::set<drives::DirectoryIdentity> open_directories;  // the directories being walked
    bool any = false;

    void attribute_line(const rules::Names& path, const drives::DriveEntry& entry) {
        std::string columns(attribute_columns, ' ');
        columns[archive_column] = 'A';
        if (entry.read_only) columns[read_only_column] = 'R';
        line(out, columns + attribute_gap + dos::full_dos_path(drive.letter(), path));
        any = true;
    }

    // The files of a directory first, then each subdirectory, in byte order of the names.
    void walk(rules::Names& directory, const std::vector<drives::DriveEntry>& entries) {
        for (const auto& entry : entries) {
            if (entry.directory || !dos::matches_pattern(pattern, entry.name)) continue;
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

    // Of a name that does not match, only whether it is a directory to enter counts.
    std::vector<drives::DriveEntry> entries_of(const rules::Names& directory) const {
        return drive.list(directory, {.read_only = true, .in_full = [this](std::string_view name) {
                                          return dos::matches_pattern(pattern, name);
                                      }});
    }

    // What anybody may write, anybody may have put there: a walk believes nothing it would
    // find in such a directory or below it.
    bool passed_over(const rules::Names& directory) const { return drive.walks_pass_over(directory); }

    void enter(rules::Names& directory) {
        if (passed_over(directory)) return;
        const auto identity = drive.directory_identity(directory);
        if (!identity || !open_directories.insert(*identity).second) return;  // a mount loop
        std::vector<drives::DriveEntry> entries;
        try {
            entries = entries_of(directory);
        } catch (const os::DosError& e) {
            os::pass_on_process_trouble(e);
            entries.clear();  // a directory that cannot be read is passed over
        }
        walk(directory, entries);
        open_directories.erase(*identity);
    }
};

// Only /S is known; nothing when another switch was given (and said).
std::optional<bool> subdirectories_switch(const CommandText& command, CommandOutput& out) {
    bool subdirectories = false;
    for (const auto& s : command.switches) {
        if (s != "S") {
            message(out, "Invalid switch - /" + s);
            return std::nullopt;
        }
        subdirectories = true;
    }
    return subdirectories;
}

}  // namespace

void attrib_command(const dos::Host& host, const CommandText& command, CommandOutput& out) {
    if (command.arguments.size() > 1) {
        message(out, "Parameter format not correct");
        return;
    }
    const auto subdirectories = subdirectories_switch(command, out);
    if (!subdirectories) return;
    const std::string argument = command.arguments.empty() ? std::string("*.*") : command.arguments.front();
    drives::Drive* drive = named_drive(host, out, argument);
    if (!drive) return;
    try {
        const AttribArgument split = split_argument(argument);
        dos::ResolvedPath start = dos::resolve(host, split.directory);
        if (start.kind != drives::EntryKind::directory) throw os::DosError{os::error::path_not_found};
        AttribWalk walk{*drive, split.name_pattern, *subdirectories, out, {}, false};
        if (const auto identity = drive->directory_identity(start.names)) walk.open_directories.insert(*identity);
        if (!*subdirectories || !walk.passed_over(start.names)) walk.walk(start.names, walk.entries_of(start.names));
        if (!walk.any) message(out, "File not found - " + rules::upper_case(argument));
    } catch (const os::DosError& e) {
        report_error(out, e, drive->letter());
    }
}

}  // namespace shell::built_in
