// A drive that is a CD image: an ISO 9660 image file, or the first track of a CUE/BIN pair.
// Its file tree is read from the image's logical blocks (see iso9660_tree.h for the names it
// matches and lists), never written.

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "platform/drives/read_only_drive.h"
#include "platform/iso/cue_sheet.h"
#include "platform/iso/image_drives.h"
#include "platform/iso/iso9660_tree.h"
#include "platform/os/error_numbers.h"
#include "platform/os/fnv_hash.h"
#include "platform/os/sector_file.h"

namespace iso {

namespace {

constexpr std::size_t blocks_per_read = 16;
// The directory identities of an image are told apart from a host directory's (device, inode),
// and a directory known only in the Joliet tree from the primary tree's.
constexpr std::uint64_t image_identity_bit = std::uint64_t{1} << 63;
constexpr std::uint64_t joliet_only_bit = std::uint64_t{1} << 32;

// An open image, closed when the last drive or file that reads it lets go; or why there is
// none beyond its being no readable ISO 9660 disk (a FIFO or a device where the file should be);
// or the process's trouble that kept it from being opened (no descriptor left), which every
// operation on the drive meets.
struct OpenedDisk {
    std::shared_ptr<const DiskTree> tree;
    std::string not_ready_reason;
    std::optional<os::DosError> trouble;
};

OpenedDisk open_disk(const std::string& path, const os::SectorLayout& layout, std::string_view what,
                     names::Emulator emulator, bool long_names) {
    std::shared_ptr<const os::SectorFile> blocks;
    try {
        blocks = std::make_shared<const os::SectorFile>(os::SectorFile::open(path, layout));
    } catch (const os::DosError& e) {
        if (e.number == os::error::too_many_files) return {nullptr, {}, e};
        if (e.reason.empty()) return {};
        return {nullptr, std::string(what) + " " + path + ": " + e.reason, std::nullopt};
    }
    ReadBlocks read = [blocks](std::uint64_t first, std::size_t count, std::uint8_t* into) {
        return blocks->read(first, count, into);
    };
    auto volume = read_volume(read);
    if (!volume) return {};
    return {std::make_shared<const DiskTree>(std::move(read), std::move(*volume), emulator, long_names),
            {},
            std::nullopt};
}

class ImageFile final : public drives::ReadOnlyFile {
public:
    ImageFile(std::shared_ptr<const DiskTree> disk, const Extent& data) : disk_(std::move(disk)), data_(data) {}

    std::uint64_t size() const override { return data_.size; }

    std::size_t read(std::uint64_t offset, std::span<std::uint8_t> buffer) override {
        std::array<std::uint8_t, block_size * blocks_per_read> blocks;
        std::size_t done = 0;
        while (done < buffer.size() && offset + done < data_.size) {
            const std::uint64_t at = offset + done;
            const std::size_t skip = static_cast<std::size_t>(at % block_size);
            const std::size_t got =
                disk_->read(data_.block + at / block_size, blocks_per_read, blocks.data()) * block_size;
            if (got <= skip) throw os::DosError{os::error::device_error};  // the image ends inside the file
            const std::size_t n =
                std::min({got - skip, buffer.size() - done, static_cast<std::size_t>(data_.size - at)});
            std::memcpy(buffer.data() + done, blocks.data() + skip, n);
            done += n;
        }
        return done;
    }

private:
    std::shared_ptr<const DiskTree> disk_;
    Extent data_;
};

class ImageDrive final : public drives::ReadOnlyDrive {
public:
    ImageDrive(char letter, const std::string& path, OpenedDisk disk, std::optional<std::string> label)
        : drives::ReadOnlyDrive(letter), disk_(std::move(disk.tree)),
          not_ready_reason_(std::move(disk.not_ready_reason)), trouble_(std::move(disk.trouble)),
          given_label_(std::move(label)) {
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0) {
            const std::uint64_t numbers[] = {static_cast<std::uint64_t>(st.st_dev),
                                             static_cast<std::uint64_t>(st.st_ino)};
            identity_ = image_identity_bit | os::fnv_hash(numbers, sizeof numbers);
        }
    }

    // A file that is no readable image is a drive with no readable disk.
    void check_ready() const override {
        if (disk_) return;
        if (trouble_) throw *trouble_;
        os::DosError e{os::error::device_error};
        e.reason = not_ready_reason_;
        throw e;
    }

    std::optional<std::string> label() const override {
        if (disk_ && disk_->volume().label) return disk_->volume().label;
        return given_label_;
    }
    std::uint32_t serial_number() const override { return disk_ ? disk_->volume().serial : 0; }
    std::uint64_t bytes_free() const override { return 0; }  // a pressed disk has no room
    std::optional<std::string> host_directory() const override { return std::nullopt; }

    drives::EntryKind kind(const rules::Names& path) const override {
        const auto found = locate(path);
        if (!found) return drives::EntryKind::missing;
        return found->directory() ? drives::EntryKind::directory : drives::EntryKind::file;
    }

    void for_each_entry(const rules::Names& directory,
                        const std::function<void(const drives::DriveEntry&)>& visit) const override {
        drives::DriveEntry shown;
        shown.read_only = true;
        // The directory first: on a drive that is not ready it throws, and there is no disk to call.
        const DirectoryPair listed = directory_at(directory);
        disk_->for_each(listed, [&](const Record& r) {
            shown.name = r.name;
            shown.directory = r.directory;
            shown.size = r.directory ? 0 : r.data.size;
            shown.modified = r.modified;
            visit(shown);
        });
    }

    // A lookup on the disk already ignores case: what it does not find is in no other case
    // either, and the directory is not listed for it.
    std::optional<std::string> name_ignoring_case(const rules::Names& directory,
                                                  std::string_view wanted) const override {
        rules::Names path = directory;
        path.emplace_back(wanted);
        if (kind(path) == drives::EntryKind::missing) return std::nullopt;
        return path.back();
    }

    std::optional<drives::DirectoryIdentity> directory_identity(const rules::Names& directory) const override {
        const auto found = locate(directory);
        if (!found || !found->directory()) return std::nullopt;
        const DirectoryPair pair = found->entry ? disk_->inside(*found->entry) : disk_->root();
        const std::uint64_t block = pair.primary ? pair.primary->block : (joliet_only_bit | pair.joliet->block);
        return drives::DirectoryIdentity{identity_, block};
    }

private:
    std::unique_ptr<drives::DriveFile> open_for_reading(const rules::Names& path) override {
        const auto found = locate(path);
        if (!found) {
            const rules::Names parent(path.begin(), path.end() - (path.empty() ? 0 : 1));
            throw os::DosError{kind(parent) == drives::EntryKind::directory ? os::error::file_not_found
                                                                            : os::error::path_not_found};
        }
        if (found->directory()) throw os::DosError{os::error::path_file_access_error};
        return std::make_unique<ImageFile>(disk_, found->entry->record.data);
    }

    // Follows the names from the root. Nothing when a name is missing or one on the way is a
    // file.
    std::optional<Located> locate(const rules::Names& path) const {
        check_ready();
        return disk_->locate(path);
    }

    DirectoryPair directory_at(const rules::Names& directory) const {
        const auto found = locate(directory);
        if (!found || !found->directory()) throw os::DosError{os::error::path_not_found};
        return found->entry ? disk_->inside(*found->entry) : disk_->root();
    }

    std::shared_ptr<const DiskTree> disk_;
    std::string not_ready_reason_;
    std::optional<os::DosError> trouble_;
    std::optional<std::string> given_label_;
    std::uint64_t identity_ = image_identity_bit;
};

}  // namespace

std::unique_ptr<drives::Drive> make_iso_image_drive(char letter, const std::string& image_path,
                                                    std::optional<std::string> label, names::Emulator emulator,
                                                    bool emulator_long_names) {
    return std::make_unique<ImageDrive>(
        letter, image_path, open_disk(image_path, os::SectorLayout{}, "image", emulator, emulator_long_names),
        std::move(label));
}

std::unique_ptr<drives::Drive> make_cue_bin_drive(char letter, const std::string& cue_path,
                                                  std::optional<std::string> label, names::Emulator emulator,
                                                  bool emulator_long_names) {
    std::optional<CueImage> image;
    try {
        image = cue_image(cue_path);
    } catch (const os::DosError& e) {
        return std::make_unique<ImageDrive>(letter, cue_path, OpenedDisk{nullptr, {}, e}, std::move(label));
    }
    OpenedDisk disk =
        image ? open_disk(image->bin, image->layout, "BIN file", emulator, emulator_long_names) : OpenedDisk{};
    return std::make_unique<ImageDrive>(letter, cue_path, std::move(disk), std::move(label));
}

}  // namespace iso
