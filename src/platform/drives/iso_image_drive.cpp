// A drive that is an ISO 9660 image file: its file tree, read with libiso9660, never written.
// Joliet names are used where the image has them, else Rock Ridge names, else the plain ISO
// names without their version suffix.

#include <sys/stat.h>

#include <cdio/cdio.h>
#include <cdio/iso9660.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <ctime>
#include <utility>

#include "platform/drives/medium_drives.h"
#include "platform/drives/medium_names.h"
#include "platform/os/cdio_support.h"
#include "platform/os/error_numbers.h"
#include "platform/os/fnv_hash.h"

namespace dos {

namespace {

constexpr std::size_t block_size = ISO_BLOCKSIZE;
constexpr std::size_t blocks_per_read = 16;
// The directory identities of an image are told apart from a host directory's (device, inode).
constexpr std::uint64_t image_identity_bit = std::uint64_t{1} << 63;

struct IsoEntry {
    std::string raw_name;  // as the image keeps it: "INDEX.TXT;1"
    std::string name;      // as DOS shows it: "INDEX.TXT"
    bool directory = false;
    std::uint64_t size = 0;
    lsn_t lsn = 0;
    std::time_t modified = 0;
};

struct IsoDirectory {
    lsn_t lsn = 0;  // of the directory itself
    std::vector<IsoEntry> entries;
};

// An open image, closed when the last drive or file that reads it lets go.
class IsoImage {
public:
    static std::shared_ptr<const IsoImage> open(const std::string& path) {
        quiet_cdio_messages();
        iso9660_t* iso = iso9660_open_ext(path.c_str(), ISO_EXTENSION_ALL);
        if (!iso) return nullptr;
        auto image = std::shared_ptr<IsoImage>(new IsoImage(iso));
        const auto serial = volume_serial_number(iso);
        if (!serial) return nullptr;
        image->serial_ = *serial;
        image->label_ = volume_identifier(iso);
        return image;
    }

    IsoImage(const IsoImage&) = delete;
    IsoImage& operator=(const IsoImage&) = delete;
    ~IsoImage() { iso9660_close(iso_); }

    const std::optional<std::string>& label() const { return label_; }
    std::uint32_t serial_number() const { return serial_; }

    // The directory at a path of raw names ("/", "/SHARE"); nothing when it cannot be read.
    std::optional<IsoDirectory> directory(const std::string& raw_path) const {
        CdioList_t* list = iso9660_ifs_readdir(iso_, raw_path.c_str());
        if (!list) return std::nullopt;
        IsoDirectory out;
        for (CdioListNode_t* node = _cdio_list_begin(list); node; node = _cdio_list_node_next(node)) {
            const auto* stat = static_cast<const iso9660_stat_t*>(_cdio_list_node_data(node));
            const std::string raw = stat->filename;
            if (raw == ".") out.lsn = stat->lsn;
            if (raw == "." || raw == ".." || raw.empty()) continue;
            IsoEntry entry;
            entry.raw_name = raw;
            entry.name = iso_plain_name(raw);
            entry.directory = stat->type == iso9660_stat_s::_STAT_DIR;
            entry.size = entry.directory ? 0 : stat->size;
            entry.lsn = stat->lsn;
            struct tm when = stat->tm;
            entry.modified = std::mktime(&when);
            out.entries.push_back(std::move(entry));
        }
        iso9660_filelist_free(list);
        return out;
    }

    // Reads whole blocks; fewer bytes than asked only when the image ends early.
    std::size_t read_blocks(lsn_t first, std::uint8_t* into, std::size_t blocks) const {
        const long got = iso9660_iso_seek_read(iso_, into, first, static_cast<long>(blocks));
        return got < 0 ? 0 : static_cast<std::size_t>(got);
    }

private:
    explicit IsoImage(iso9660_t* iso) : iso_(iso) {}

    iso9660_t* iso_;
    std::optional<std::string> label_;
    std::uint32_t serial_ = 0;
};

class IsoFile final : public DriveFile {
public:
    IsoFile(std::shared_ptr<const IsoImage> image, const IsoEntry& entry)
        : image_(std::move(image)), lsn_(entry.lsn), size_(entry.size) {}

    std::uint64_t size() const override { return size_; }

    std::size_t read(std::uint64_t offset, std::span<std::uint8_t> buffer) override {
        std::array<std::uint8_t, block_size * blocks_per_read> blocks;
        std::size_t done = 0;
        while (done < buffer.size() && offset + done < size_) {
            const std::uint64_t at = offset + done;
            const std::uint64_t first_block = at / block_size;
            const std::size_t skip = static_cast<std::size_t>(at % block_size);
            const std::size_t got =
                image_->read_blocks(static_cast<lsn_t>(lsn_ + first_block), blocks.data(), blocks_per_read);
            if (got <= skip) throw DosError{error::device_error};  // the image ends inside the file
            const std::size_t n = std::min({got - skip, buffer.size() - done, static_cast<std::size_t>(size_ - at)});
            std::memcpy(buffer.data() + done, blocks.data() + skip, n);
            done += n;
        }
        return done;
    }

    void write(std::uint64_t, std::span<const std::uint8_t>) override { throw DosError{error::permission_denied}; }

private:
    std::shared_ptr<const IsoImage> image_;
    lsn_t lsn_;
    std::uint64_t size_;
};

// A name followed from the root: the raw path that libiso9660 reads it by, and its entry.
struct LocatedEntry {
    std::string raw_path;
    IsoEntry entry;
};

class IsoImageDrive final : public Drive {
public:
    IsoImageDrive(char letter, const std::string& image_path, std::optional<std::string> label)
        : letter_(letter), image_(IsoImage::open(image_path)), given_label_(std::move(label)) {
        struct stat st {};
        if (::stat(image_path.c_str(), &st) == 0) {
            const std::uint64_t numbers[] = {static_cast<std::uint64_t>(st.st_dev),
                                             static_cast<std::uint64_t>(st.st_ino)};
            identity_ = image_identity_bit | fnv_hash(numbers, sizeof numbers);
        }
    }

    char letter() const override { return letter_; }

    // A file that is no ISO 9660 image, or cannot be read, is a drive with no readable disk.
    void check_ready() const override {
        if (!image_) throw DosError{error::device_error};
    }

    std::optional<std::string> label() const override {
        if (image_ && image_->label()) return image_->label();
        return given_label_;
    }
    std::uint32_t serial_number() const override { return image_ ? image_->serial_number() : 0; }
    std::uint64_t bytes_free() const override { return 0; }  // a pressed disk has no room
    std::optional<std::string> host_directory() const override { return std::nullopt; }

    EntryKind kind(const Names& path) const override {
        const auto found = locate(path);
        if (!found) return EntryKind::missing;
        return found->entry.directory ? EntryKind::directory : EntryKind::file;
    }

    std::vector<std::string> names(const Names& directory) const override {
        std::vector<std::string> out;
        for (const auto& entry : entries_of(directory).entries) out.push_back(entry.name);
        std::sort(out.begin(), out.end());
        return out;
    }

    void for_each_entry(const Names& directory, const std::function<void(const DriveEntry&)>& visit) const override {
        DriveEntry shown;
        shown.read_only = true;
        for (const auto& entry : entries_of(directory).entries) {
            shown.name = entry.name;
            shown.directory = entry.directory;
            shown.size = entry.size;
            shown.modified = entry.modified;
            visit(shown);
        }
    }

    bool is_pseudo_directory(const Names&) const override { return false; }

    std::optional<DirectoryIdentity> directory_identity(const Names& directory) const override {
        const auto found = locate(directory);
        if (!found || !found->entry.directory) return std::nullopt;
        return DirectoryIdentity{identity_, static_cast<std::uint64_t>(found->entry.lsn)};
    }

    std::unique_ptr<DriveFile> open(const Names& path, OpenFor purpose) override {
        check_ready();
        if (purpose != OpenFor::reading) throw DosError{error::permission_denied};
        const auto found = locate(path);
        if (!found) {
            const Names parent(path.begin(), path.end() - (path.empty() ? 0 : 1));
            throw DosError{kind(parent) == EntryKind::directory ? error::file_not_found : error::path_not_found};
        }
        if (found->entry.directory) throw DosError{error::path_file_access_error};
        return std::make_unique<IsoFile>(image_, found->entry);
    }

    void remove(const Names&) override {
        check_ready();
        throw DosError{error::permission_denied};
    }

    std::unique_ptr<DriveReplacement> begin_replace(const Names&) override {
        check_ready();
        throw DosError{error::permission_denied};
    }

private:
    IsoDirectory read_directory(const std::string& raw_path) const {
        check_ready();
        auto directory = image_->directory(raw_path);
        if (!directory) throw DosError{error::device_error};  // named by its parent, yet unreadable
        return std::move(*directory);
    }

    // Follows the names from the root: each one as the host's lookup takes it, without its
    // version suffix. Nothing when a name is missing or one on the way is a file.
    std::optional<LocatedEntry> locate(const Names& path) const {
        LocatedEntry found{"/", {}};
        found.entry.directory = true;
        IsoDirectory directory = read_directory(found.raw_path);
        found.entry.lsn = directory.lsn;
        for (std::size_t i = 0; i < path.size(); ++i) {
            if (i > 0) {
                if (!found.entry.directory) return std::nullopt;
                directory = read_directory(found.raw_path);
            }
            std::vector<std::string> names;
            for (const auto& entry : directory.entries) names.push_back(entry.name);
            std::sort(names.begin(), names.end());
            const auto chosen = choose_name(iso_plain_name(path[i]), names);
            if (!chosen) return std::nullopt;
            const auto entry = std::find_if(directory.entries.begin(), directory.entries.end(),
                                            [&](const IsoEntry& e) { return e.name == *chosen; });
            if (found.raw_path.back() != '/') found.raw_path += '/';
            found.raw_path += entry->raw_name;
            found.entry = *entry;
        }
        return found;
    }

    IsoDirectory entries_of(const Names& directory) const {
        const auto found = locate(directory);
        if (!found || !found->entry.directory) throw DosError{error::path_not_found};
        return read_directory(found->raw_path);
    }

    char letter_;
    std::shared_ptr<const IsoImage> image_;
    std::optional<std::string> given_label_;
    std::uint64_t identity_ = image_identity_bit;
};

}  // namespace

std::unique_ptr<Drive> make_iso_image_drive(char letter, const std::string& image_path,
                                            std::optional<std::string> label) {
    return std::make_unique<IsoImageDrive>(letter, image_path, std::move(label));
}

}  // namespace dos
