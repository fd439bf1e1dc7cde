/*
 * Passes the drive operations on to whatever drive medium() returns at that moment, and keeps no
 * state of its own between calls. Two calls in a row may therefore reach different drives, so a
 * result from one says nothing certain about the next. Exceptions thrown by the medium, or by
 * medium() itself, go straight through to the caller.
 */
#include "platform/drives/forwarding_drive.h"

namespace drives {

void ForwardingDrive::check_ready() const { medium()->check_ready(); }
std::optional<std::string> ForwardingDrive::label() const { return medium()->label(); }
std::uint32_t ForwardingDrive::serial_number() const { return medium()->serial_number(); }
std::uint64_t ForwardingDrive::bytes_free() const { return medium()->bytes_free(); }
std::optional<std::string> ForwardingDrive::host_directory() const { return medium()->host_directory(); }
EntryKind ForwardingDrive::kind(const rules::Names& path) const { return medium()->kind(path); }

void ForwardingDrive::for_each_entry(const rules::Names& directory,
                                     const std::function<void(const DriveEntry&)>& visit) const {
    // The temporary pointer from medium() lives until this statement ends, so the drive being
    // listed stays alive even if a visit causes another one to be made.
    medium()->for_each_entry(directory, visit);
}

void ForwardingDrive::for_each_entry_as_needed(const rules::Names& directory, const EntryNeeds& needs,
                                               const std::function<void(const DriveEntry&)>& visit) const {
    medium()->for_each_entry_as_needed(directory, needs, visit);
}

std::optional<std::string> ForwardingDrive::name_ignoring_case(const rules::Names& directory,
                                                               std::string_view wanted) const {
    return medium()->name_ignoring_case(directory, wanted);
}

bool ForwardingDrive::walks_pass_over(const rules::Names& directory) const {
    return medium()->walks_pass_over(directory);
}

std::optional<DirectoryIdentity> ForwardingDrive::directory_identity(const rules::Names& directory) const {
    return medium()->directory_identity(directory);
}

std::unique_ptr<DriveFile> ForwardingDrive::open(const rules::Names& path, OpenFor purpose) {
    // The file comes from the medium itself, so its later reads and writes do not pass through
    // here and do not follow a change of medium.
    return medium()->open(path, purpose);
}

void ForwardingDrive::remove(const rules::Names& path) { medium()->remove(path); }

std::unique_ptr<DriveReplacement> ForwardingDrive::begin_replace(const rules::Names& path, Readers readers) {
    return medium()->begin_replace(path, readers);
}

}  // namespace drives
