#pragma once
// Inside the host layer: how a failure of an operation on a file names the drive, the file and
// what was being done, for the stop line. Only platform/dos includes this.

#include <cerrno>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dos/dos_files.h"
#include "platform/dos/inside/host_impl.h"

namespace dos {

// Runs an operation on a file of `drive` (nothing for a name that is no path). A failure
// passing out of it is given the drive and `context()` (made only then) unless an operation
// inside, nearer the failure, gave its own: the stop line names the file a run stopped on.
// Memory running out on the way (a file's line, a directory's names) is no fault of the file,
// but the file is what the stop line names: it ends the run as 51.
template <class Operation, class Context>
decltype(auto) on_drive(std::optional<char> drive, Context&& context, Operation&& operation) {
    try {
        return operation();
    } catch (os::DosError& e) {
        if (!e.drive) e.drive = drive;
        if (!e.context) e.context = context();
        throw;
    } catch (const std::bad_alloc&) {
        throw os::DosError{os::error::internal_error, drive, ENOMEM, context()};
    }
}

// "C:\RA\CONFIG.RA (/srv/bbs/RA/CONFIG.RA)": the path from its drive's root, and the host's
// path for it when the drive stands for a host directory.
std::string described(const drives::Drive* drive, char letter, const rules::Names& names);

// What a failure of `action` on the file at `path` was doing: "opening C:\X (/x) for update".
inline auto doing(const Host& host, std::string_view path, std::string_view action, std::string_view tail = {}) {
    return [&host, path, action, tail] {
        return std::string(action) + " " + described_path(host, path) + std::string(tail);
    };
}

// The drive a path is on: the one it names, else the current drive; nothing for a name that
// is no path.
inline std::optional<char> drive_of_path(const Host& host, std::string_view path) {
    const std::optional<DosPath> parsed = try_parse_dos_path(path);
    if (!parsed) return std::nullopt;
    return parsed->drive.value_or(host.impl().current_drive);
}

// The context of a failure on a file already open.
inline auto doing_on(const std::string& name, std::string_view action) {
    return [&name, action] { return std::string(action) + " " + name; };
}

// Opens a file that must be there; `name` receives how a later failure names it.
std::unique_ptr<drives::DriveFile> open_present(Host& host, std::string_view path, std::string& name);

}  // namespace dos
