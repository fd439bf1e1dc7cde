#pragma once
// Inside the host layer: the drives, the current drive and directory, and the resolution of
// DOS paths onto a drive. Only platform/dos, platform/shell and the tests of the host layer
// have this folder on their include path; above them Host::Impl stays incomplete.

#include <array>
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/dos/dos_path.h"
#include "platform/dos/drive_letters.h"
#include "platform/dos/host.h"
#include "platform/drives/drive.h"
#include "platform/names/emulator_kind.h"
#include "platform/os/error_numbers.h"
#include "platform/os/threads.h"

namespace dos {

// What a drive letter stands for and what said so, for the sysop's check of the map.
inline constexpr std::string_view default_drive_source = "the host root: nothing else names C:";

struct DriveOrigin {
    std::string host_path;
    std::string source;  // "VOLSWP_DRIVE_E", "dosbox.conf line 3", ...
};

// A letter's drive (none when nothing names the letter) and what gave it.
struct LetterDrive {
    std::unique_ptr<drives::Drive> drive;
    DriveOrigin origin;
};

// A file the run changed in place and closed before its changes were forced to the disk: its
// path on its drive, and how a failure names it.
struct ChangedFile {
    char letter = 'C';
    rules::Names names;
    std::string name;
    friend bool operator==(const ChangedFile& a, const ChangedFile& b) {
        return a.letter == b.letter && a.names == b.names;
    }
};

// Changed files handed over at their close, still open, to be forced to the disk on threads
// beside the run's (see block_files.cpp); and those whose flush or close failed, with what
// failed, for the flush that follows to report.
struct ClosedFilesFlush {
    ClosedFilesFlush(std::size_t threads, std::size_t at_most, std::size_t batch) : workers(threads, at_most, batch) {}
    std::mutex lock;
    std::vector<std::pair<ChangedFile, std::exception_ptr>> failed;  // under `lock`
    bool failure_unkept = false;  // one more, with no memory to keep it; under `lock`
    // Last, so that it is destroyed first: every job has run before what it reports to goes.
    os::Workers workers;
};

struct Host::Impl {
    std::vector<std::string> environment;
    std::string command_tail;
    std::string working_directory;  // host path, inherited by programs the host runs
    std::array<LetterDrive, drive_letters> letters;
    // From VOLSWP_DOSBOX_CONF: why its files are not used (a run stops), and the lines that
    // are no drive.
    std::optional<std::string> configuration_problem;
    std::vector<std::string> configuration_notes;
    std::string configuration_rules;  // whose rules read them, and why
    // The emulator whose DOS the board sees its host directories' names in.
    names::Emulator emulator = names::Emulator::dosbox_074;
    bool emulator_long_names = false;  // DOSBox-X's, by the configuration's lfn or ver
    // What the configuration's lines mount at each letter, whether or not a drive variable
    // names the letter too.
    std::array<std::optional<DriveOrigin>, drive_letters> configuration_mounts;
    char current_drive = 'C';
    rules::Names current_directory;  // on the current drive: actual names from its root
    std::optional<std::vector<std::string>> held_messages;
    // What flush_changed_files() forces to the disk, each file once, in the order of its
    // first change; and a changed file that could not be put there (memory ran out): the
    // flush fails on it rather than pass it over.
    std::vector<ChangedFile> changed_files;
    std::optional<std::string> changed_file_lost;
    // Nothing until the first changed file is closed; after the drives, so that it ends before
    // them.
    std::unique_ptr<ClosedFilesFlush> closed_files;

    drives::Drive* drive(char letter) const;
    // What gave a letter of A to Z its drive; empty for a letter without one.
    const DriveOrigin& origin(char letter) const { return letters[static_cast<std::size_t>(letter - 'A')].origin; }
    // Every other drive's current directory is its root.
    rules::Names current_directory_of(char letter) const;
};

// A DOS path found on its drive.
struct ResolvedPath {
    drives::Drive* drive = nullptr;  // the drive behind the letter for this operation
    rules::Names names;              // actual names from the root; a missing last name as written
    drives::EntryKind kind = drives::EntryKind::missing;
    std::shared_ptr<drives::Drive> held;  // keeps `drive` while the path is in use
};

// Throws 64 for a bad name, 76 for a letter without a drive or a directory on the way that is
// missing or no directory, 57 for a drive that is not ready, 75 for a directory that cannot
// be read.
ResolvedPath resolve(const Host&, std::string_view dos_path);
ResolvedPath resolve(const Host&, const DosPath&);

// What `look` makes of the path found on its drive (an optional), or nothing when the path
// cannot be followed or looked at: a text that is no path, a letter without a drive, a
// directory on the way missing, a drive not ready. For callers to whom that is no failure;
// too many open files is passed on all the same.
template <class Look>
std::invoke_result_t<Look, ResolvedPath> try_resolve(const Host& host, std::string_view dos_path, Look&& look) {
    const std::optional<DosPath> parsed = try_parse_dos_path(dos_path);
    if (!parsed) return std::nullopt;
    try {
        return look(resolve(host, *parsed));
    } catch (const os::DosError& e) {
        os::pass_on_process_trouble(e);
        return std::nullopt;
    }
}
inline std::optional<ResolvedPath> try_resolve(const Host& host, std::string_view dos_path) {
    return try_resolve(host, dos_path, [](ResolvedPath found) { return std::optional(std::move(found)); });
}

// The drive a path names (its letter or the current drive); nullptr when no drive has it.
drives::Drive* drive_of(const Host&, const DosPath&);

// A host path with links and dots taken out, as its names; nothing when it does not exist.
std::optional<rules::Names> canonical_host_names(const std::string& host_path);

// A drive that stands for a host directory, with that directory as canonical host names.
struct DriveRoot {
    char letter;
    rules::Names names;
};
// Every such drive, in letter order.
std::vector<DriveRoot> drive_roots(const Host::Impl&);

// The drive whose directory holds a host path, and the path's names inside that drive.
struct HoldingDrive {
    char letter;
    rules::Names inside;
};
// The holder is the drive with the deepest directory that holds `host_names` (canonical
// names); of two drives on one directory, the lower letter. When `host_names` is itself the
// directory of drive `held`, that drive never holds it and of the drives on that same
// directory only lower letters do: so two letters over one directory do not hold each other.
std::optional<HoldingDrive> deepest_holder(const std::vector<DriveRoot>& roots, const rules::Names& host_names,
                                           std::optional<char> held = std::nullopt);

}  // namespace dos
