/*
 * Words the name by which a failure reports a file, and opens a file that must exist, leaving that
 * wording with the caller for failures that come later.
 */
#include "platform/dos/inside/file_failures.h"

#include "platform/directory/host_paths.h"

namespace dos {

std::string described(const drives::Drive* drive, char letter, const rules::Names& names) {
    std::string text = full_dos_path(letter, names);
    // A null drive, or one that stands for no host directory, gives the DOS path alone.
    const std::optional<std::string> root = drive ? drive->host_directory() : std::nullopt;
    if (!root) return text;
    return text + " (" + directory::host_path_below(*root, names) + ")";
}

std::unique_ptr<drives::DriveFile> open_present(Host& host, std::string_view path, std::string& name) {
    ResolvedPath where = resolve(host, path);
    // resolve() returns a missing last name as a kind instead of throwing, so it becomes a failure
    // here.
    if (where.kind == drives::EntryKind::missing) throw os::DosError{os::error::file_not_found};
    auto file = where.drive->open(where.names, drives::OpenFor::reading);
    name = described(where.drive, where.drive->letter(), where.names);
    return file;
}

}  // namespace dos
