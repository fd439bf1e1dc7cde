/*
 * Puts new contents in a file's place through the drive's replacement object, either in one call
 * or in blocks gathered from pieces. Both ways resolve the path first and refuse a directory, and
 * the new contents take effect at commit. The piecewise form settles drive and names in begin(),
 * and finish() must follow the last write().
 */
#include "platform/dos/file_replacement.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "platform/dos/inside/file_failures.h"
#include "platform/dos/inside/host_impl.h"

namespace dos {

namespace {

// The pieces of the contents are gathered and written in blocks of this many bytes.
constexpr std::size_t replacement_block_size = std::size_t{64} * 1024;

// As a file opened on the host says it (platform/os/host_files.h).
[[noreturn]] void directory_is_no_file() {
    os::DosError e{os::error::path_file_access_error};
    e.reason = "a directory, not a file";
    throw e;
}

}  // namespace

void replace_file(Host& host, std::string_view path, std::string_view bytes, drives::Readers readers) {
    on_drive(drive_of_path(host, path), doing(host, path, "replacing"), [&] {
        // Resolved inside on_drive so that a path failure also carries the drive and what was
        // being done.
        ResolvedPath where = resolve(host, path);
        if (where.kind == drives::EntryKind::directory) directory_is_no_file();
        const auto replacement = where.drive->begin_replace(where.names, readers);
        replacement->write(bytes);
        replacement->commit();
    });
}

struct FileReplacement::Impl {
    drives::Drive* drive = nullptr;
    rules::Names names;
    drives::Readers readers = drives::Readers::as_before;
    std::unique_ptr<drives::DriveReplacement> file;  // opened with the first full block
    std::string pending;

    // The closure holds a pointer to this Impl, which stays put on the heap when the
    // FileReplacement is moved.
    auto replacing() const {
        return [this] { return "replacing " + described(drive, drive->letter(), names); };
    }

    // Called with nothing pending it still opens the file, which is how empty contents become an
    // empty file.
    void write_pending() {
        if (!file) file = drive->begin_replace(names, readers);
        file->write(pending);
        pending.clear();
    }
};

FileReplacement::FileReplacement(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
FileReplacement::FileReplacement(FileReplacement&&) noexcept = default;
FileReplacement& FileReplacement::operator=(FileReplacement&&) noexcept = default;
FileReplacement::~FileReplacement() = default;

FileReplacement FileReplacement::begin(Host& host, std::string_view path, drives::Readers readers) {
    // The path is checked before the caller produces any contents; nothing is opened for writing
    // yet.
    ResolvedPath where = on_drive(drive_of_path(host, path), doing(host, path, "replacing"), [&] {
        ResolvedPath found = resolve(host, path);
        if (found.kind == drives::EntryKind::directory) directory_is_no_file();
        return found;
    });
    auto impl = std::make_unique<Impl>();
    impl->drive = where.drive;
    impl->names = std::move(where.names);
    impl->readers = readers;
    impl->pending.reserve(replacement_block_size);
    return FileReplacement(std::move(impl));
}

void FileReplacement::write(std::string_view bytes) {
    Impl& r = *impl_;
    on_drive(r.drive->letter(), r.replacing(), [&] {
        while (!bytes.empty()) {
            // Room is never 0 here, because a full block is written at once. With 65,000 bytes
            // pending and 1,000 arriving, room is 536: those complete the block, it is written,
            // and the next turn gathers the other 464.
            const std::size_t room = replacement_block_size - r.pending.size();
            r.pending.append(bytes.substr(0, room));
            bytes.remove_prefix(std::min(room, bytes.size()));
            if (r.pending.size() == replacement_block_size) r.write_pending();
        }
    });
}

void FileReplacement::finish() {
    on_drive(impl_->drive->letter(), impl_->replacing(), [&] {
        // Writes the last, partly filled block. It also opens the file when no block ever filled,
        // so the commit below has one to work on.
        impl_->write_pending();
        impl_->file->commit();
    });
}

}  // namespace dos
