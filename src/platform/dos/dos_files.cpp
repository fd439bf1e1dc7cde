#include "platform/dos/dos_files.h"

#include "platform/dos/inside/file_failures.h"
#include "platform/dos/inside/host_impl.h"

namespace dos {

// Names the drive holds as it spells them, the rest as written.
std::string described_path(const Host& host, std::string_view path) {
    const std::optional<DosPath> parsed = try_parse_dos_path(path);
    if (!parsed) return std::string(path);
    const Host::Impl& impl = host.impl();
    const char letter = parsed->drive.value_or(impl.current_drive);
    rules::Names names = apply_dots(parsed->rooted ? rules::Names{} : impl.current_directory_of(letter), parsed->names);
    try {
        names = resolve(host, *parsed).names;
    } catch (const os::DosError&) {
        // Not there, or not to be looked at: the names as written.
    }
    return described(impl.drive(letter), letter, names);
}

void append_and_close(Host& host, std::string_view path) {
    on_drive(drive_of_path(host, path), doing(host, path, "creating"), [&] {
        ResolvedPath where = resolve(host, path);
        where.drive->open(where.names, drives::OpenFor::append_or_create);
    });
}

void delete_file(Host& host, std::string_view path) {
    on_drive(drive_of_path(host, path), doing(host, path, "deleting"), [&] {
        ResolvedPath where = resolve(host, path);
        if (where.kind == drives::EntryKind::missing) throw os::DosError{os::error::file_not_found};
        where.drive->remove(where.names);
    });
}

}  // namespace dos
