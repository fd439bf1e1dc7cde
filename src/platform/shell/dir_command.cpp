// DIR: a directory's entries as DOS lists them, with the volume heading and the summary. The
// header-directory probe counts the board's header files with it.

#include <time.h>

#include <array>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/names/emulator_names.h"
#include "platform/os/error_numbers.h"
#include "platform/shell/builtin_common.h"

namespace shell::built_in {

namespace {

constexpr int size_field = 14;
constexpr int file_count_field = 9;
constexpr int bytes_free_field = 33;

// "12-24-25   1:34p": month-day-year and the 12-hour time with a or p.
std::string date_and_time(std::time_t when) {
    struct tm t {};
    ::localtime_r(&when, &t);
    const int hour12 = t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d-%02d-%02d  %2d:%02d%c", t.tm_mon + 1, t.tm_mday, t.tm_year % 100, hour12,
                  t.tm_min, t.tm_hour < 12 ? 'a' : 'p');
    return buf;
}

std::string entry_line(const drives::DriveEntry& entry, const std::string& name_8_3) {
    const std::string size =
        entry.directory ? std::string(" <DIR>        ") : right_aligned(with_thousands(entry.size), size_field);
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

// "COLLEC~1.TXT" as DIR lists it, "COLLEC~1 TXT": split at the last dot, each part padded.
std::string emulator_listing_name(const std::string& shown) {
    const std::size_t dot = shown.rfind('.');
    std::string base = shown.substr(0, dot);
    std::string extension = dot == std::string::npos ? std::string() : shown.substr(dot + 1);
    base.resize(std::max<std::size_t>(base.size(), 8), ' ');
    extension.resize(std::max<std::size_t>(extension.size(), 3), ' ');
    return base + " " + extension;
}

struct DirListing {
    const drives::Drive& drive;
    const rules::Names& directory;
    const std::string& pattern;
    CommandOutput& out;
    bool headed = false;
    ShortFormNumbers short_forms{};
    // On a host directory, the short names DOS in the emulator shows there.
    std::optional<names::EmulatorShortNames> emulator_names{};
    names::Emulator emulator = names::Emulator::dosbox_074;
    std::uint64_t count = 0;
    std::uint64_t bytes = 0;

    void heading() {
        if (headed) return;
        headed = true;
        volume_lines(out, drive);
        line(out, " Directory of " + dos::full_dos_path(drive.letter(), directory));
        line(out, "");
    }

    void entry(const drives::DriveEntry& entry) {
        heading();
        if (emulator_names) return host_entry(entry);
        if (!dos::matches_pattern(pattern, entry.name)) return;
        const int number = dos::fits_8_3(entry.name) ? 1 : short_forms.next(dos::dir_listing_name(entry.name, 0));
        listed(entry, dos::dir_listing_name(entry.name, number));
    }

    // Every entry counts for the emulator's numbering, listed or not; one it shows no name for
    // does not.
    void host_entry(const drives::DriveEntry& entry) {
        const std::optional<std::string> shown = emulator_names->next(entry.name);
        if (!shown || !dos::matches_pattern(pattern, entry.name) || !names::listed_by_dir(entry.name, emulator)) return;
        listed(entry, emulator_listing_name(*shown));
    }

    void listed(const drives::DriveEntry& entry, const std::string& name_8_3) {
        line(out, entry_line(entry, name_8_3));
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

struct ListedDirectory {
    dos::ResolvedPath directory;
    std::string pattern;
};

// "X\FDB*.HDR" lists the matches in X; "X" lists all of X when it is a directory, else the
// file X in its directory.
ListedDirectory directory_to_list(const dos::Host& host, std::string_view argument) {
    dos::DosPath path = dos::parse_dos_path(argument, dos::Wildcards::allowed);
    ListedDirectory listed{{}, "*.*"};
    if (!path.names.empty() && dos::has_wildcards(path.names.back())) {
        listed.pattern = path.names.back();
        path.names.pop_back();
        listed.directory = dos::resolve(host, path);
    } else {
        listed.directory = dos::resolve(host, path);
        dos::ResolvedPath& directory = listed.directory;
        if (directory.kind != drives::EntryKind::directory && !directory.names.empty()) {
            listed.pattern = directory.names.back();
            directory.names.pop_back();
            directory.kind = drives::EntryKind::directory;
        }
    }
    if (listed.directory.kind != drives::EntryKind::directory) throw os::DosError{os::error::path_not_found};
    return listed;
}

}  // namespace

// The entries in the order the directory keeps them, as DOS lists them, each line written as
// it is made: a directory of any size is listed in the same memory.
void dir_command(const dos::Host& host, const CommandText& command, CommandOutput& out) {
    const std::string argument = command.arguments.empty() ? std::string() : command.arguments.front();
    drives::Drive* drive = named_drive(host, out, argument);
    if (!drive) return;
    try {
        const ListedDirectory listed = directory_to_list(host, argument);
        const names::Emulator emulator = host.impl().emulator;
        DirListing listing{*drive, listed.directory.names, listed.pattern, out};
        listing.emulator = emulator;
        if (drive->host_directory()) listing.emulator_names.emplace(emulator);
        // The heading comes with the first entry, once the directory has been opened: one
        // that cannot be read gives its error alone.
        // A listing shows no attributes, and of an entry it does not show only the name counts.
        const drives::EntryNeeds needs{
            .read_only = false,
            .in_full = [&](std::string_view name) { return dos::matches_pattern(listed.pattern, name); },
            .dot_entries = true};
        drive->for_each_entry_as_needed(listed.directory.names, needs,
                                        [&](const drives::DriveEntry& entry) { listing.entry(entry); });
        listing.heading();
        listing.summary();
    } catch (const os::DosError& e) {
        report_error(out, e, drive->letter());
    }
}

}  // namespace shell::built_in
