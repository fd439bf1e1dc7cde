#include "platform/dos/block_files.h"

#include <utility>

#include "platform/dos/inside/file_failures.h"

namespace dos {

// --- BlockFile ---

struct BlockFile::Impl {
    std::unique_ptr<drives::DriveFile> file;
    std::optional<char> drive;  // nothing for a name that is no path
    std::string name;           // as a failure names the file
};

BlockFile::BlockFile(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
BlockFile::BlockFile(BlockFile&&) noexcept = default;
BlockFile& BlockFile::operator=(BlockFile&&) noexcept = default;
BlockFile::~BlockFile() = default;

BlockFile BlockFile::open(Host& host, std::string_view path, Access access) {
    auto impl = std::make_unique<Impl>();
    impl->drive = drive_of_path(host, path);
    const bool update = access == Access::update;
    impl->file = on_drive(impl->drive, doing(host, path, "opening", update ? " for update" : ""), [&] {
        if (!update) return open_present(host, path, impl->name);
        ResolvedPath where = resolve(host, path);
        auto file = where.drive->open(where.names, drives::OpenFor::update);
        impl->name = described(where.drive, where.drive->letter(), where.names);
        return file;
    });
    return BlockFile(std::move(impl));
}

// --- BlockDirectory ---

struct BlockDirectory::Impl {
    Host& host;
    std::string path;
    std::optional<char> drive;                          // nothing for a name that is no path
    ResolvedPath where;                                 // once opened
    std::unique_ptr<drives::DriveDirectory> directory;  // the same

    void open_directory() {
        where = resolve(host, path);
        if (where.kind != drives::EntryKind::directory) throw os::DosError{os::error::path_not_found};
        directory = where.drive->open_directory(where.names);
    }

    std::string path_of(std::string_view name) const {
        if (path.empty() || path.back() == ':' || path.back() == '\\' || path.back() == '/')
            return path + std::string(name);
        return path + "\\" + std::string(name);
    }

    // The file by its exact name, else by the one name that differs only in case, else (for
    // update) made with the name as given.
    std::unique_ptr<drives::DriveFile> open_file(const std::string& wanted, drives::OpenFor purpose,
                                                 std::string& name) {
        std::string actual = wanted;
        std::unique_ptr<drives::DriveFile> file = directory->open_present(actual, purpose);
        if (!file) {
            if (auto other = where.drive->name_ignoring_case(where.names, wanted)) {
                actual = std::move(*other);
                file = directory->open_present(actual, purpose);
            }
        }
        if (!file && purpose == drives::OpenFor::reading) throw os::DosError{os::error::file_not_found};
        if (!file) file = directory->open(actual = wanted, purpose);
        rules::Names names = where.names;
        names.push_back(actual);
        name = described(where.drive, where.drive->letter(), names);
        return file;
    }
};

BlockDirectory::BlockDirectory(Host& host, std::string directory)
    : impl_(std::make_unique<Impl>(Impl{host, std::move(directory), 0, {}, {}})) {
    impl_->drive = drive_of_path(host, impl_->path);
}
BlockDirectory::BlockDirectory(BlockDirectory&&) noexcept = default;
BlockDirectory& BlockDirectory::operator=(BlockDirectory&&) noexcept = default;
BlockDirectory::~BlockDirectory() = default;

BlockFile BlockDirectory::open(std::string_view name, BlockFile::Access access) {
    Impl& d = *impl_;
    const std::string path = d.path_of(name);
    const bool update = access == BlockFile::Access::update;
    auto file = std::make_unique<BlockFile::Impl>();
    file->drive = d.drive;
    file->file = on_drive(d.drive, doing(d.host, path, "opening", update ? " for update" : ""), [&] {
        const DosPath parsed = parse_dos_path(name);
        if (parsed.drive || parsed.rooted || parsed.names.size() != 1 || parsed.names[0] == "." ||
            parsed.names[0] == "..")
            throw os::DosError{os::error::bad_file_name};
        if (!d.directory) d.open_directory();
        return d.open_file(parsed.names[0], update ? drives::OpenFor::update : drives::OpenFor::reading, file->name);
    });
    return BlockFile(std::move(file));
}

std::uint64_t BlockFile::size() const {
    return on_drive(impl_->drive, doing_on(impl_->name, "reading"), [&] { return impl_->file->size(); });
}

std::size_t BlockFile::read(std::uint64_t offset, std::span<std::uint8_t> buffer) {
    return on_drive(impl_->drive, doing_on(impl_->name, "reading"), [&] { return impl_->file->read(offset, buffer); });
}

void BlockFile::write(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
    on_drive(impl_->drive, doing_on(impl_->name, "writing"), [&] { impl_->file->write(offset, bytes); });
}

os::SetCount BlockFile::set_bytes(std::span<const os::ByteSetting> settings, const os::BeforeChange& before_change) {
    return on_drive(impl_->drive, doing_on(impl_->name, "writing"),
                    [&] { return impl_->file->set_bytes(settings, before_change); });
}

}  // namespace dos
