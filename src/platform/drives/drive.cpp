#include "platform/drives/drive.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/os/error_numbers.h"

namespace drives {

namespace {

// A read of the file on the way of its stores: a failure is named as a read.
std::size_t read_for_stores(DriveFile& file, std::uint64_t offset, std::span<std::uint8_t> buffer) {
    try {
        return file.read(offset, buffer);
    } catch (os::DosError& e) {
        e.failed_read = true;
        throw;
    }
}

constexpr std::size_t setting_block_size = std::size_t{64} * 1024;

// The bytes of one setting, read in blocks; each run of adjoining changed bytes is one write.
// The file's size is looked at again before a block's writes, so a file cut short before then
// is not grown back; one cut short between that look and a write can be. A setting of some
// bits writes each byte as read with those bits put in: a write has no atomic form, so a change
// of its other bits made between the read and the write is lost.
class SettingByWrites {
public:
    // Keeps references to all three arguments, so they must live until run returns.
    SettingByWrites(DriveFile& file, const os::ByteSetting& s, const os::BeforeChange& before_change)
        : file_(file), s_(s), before_change_(before_change) {}

    // How many bytes it has stored.
    std::uint64_t changed() const { return changed_; }
    // Returns how many of the setting's bytes lay within the file.
    std::uint64_t run() {
        std::uint64_t k = 0;
        while (k < s_.count) {
            const std::uint64_t offset = s_.first + k * s_.stride;
            const std::uint64_t span = std::min<std::uint64_t>(setting_block_size, (s_.count - k - 1) * s_.stride + 1);
            const std::size_t got = read_for_stores(file_, offset, std::span<std::uint8_t>(block_.data(), span));
            const std::uint64_t in_block = got == 0 ? 0 : std::min(s_.count - k, (got - 1) / s_.stride + 1);
            const std::uint64_t written = write_changes(offset, in_block);
            k += written;
            if (written < in_block || got < span) break;  // the file ends here
        }
        return k;
    }

private:
    // Returns how many of the block's bytes lay within the file.
    std::uint64_t write_changes(std::uint64_t offset, std::uint64_t in_block) {
        std::uint64_t j = 0;
        while (j < in_block && os::holds(s_, block_[j * s_.stride])) ++j;
        if (j == in_block) return in_block;
        if (!announced_) {
            before_change_();
            announced_ = true;
            // The announcement may take a while (the run forces a file to the disk first), and
            // another program may change the bytes meanwhile: they are read afresh after it.
            read_for_stores(file_, offset, std::span<std::uint8_t>(block_.data(), (in_block - 1) * s_.stride + 1));
        }
        const std::uint64_t size = file_.size();
        for (; j < in_block; ++j) {
            const std::uint64_t position = offset + j * s_.stride;
            if (position >= size) break;
            if (const std::uint8_t byte = block_[j * s_.stride]; !os::holds(s_, byte)) {
                mark(position, os::with_setting(s_, byte));
                ++changed_;
            }
        }
        flush();
        return j;
    }

    void mark(std::uint64_t position, std::uint8_t value) {
        if (length_ == 0 || position != start_ + length_ || length_ == run_.size()) {
            flush();
            start_ = position;
        }
        run_[length_++] = value;
    }
    void flush() {
        if (length_ == 0) return;
        file_.write(start_, std::span<const std::uint8_t>(run_.data(), length_));
        length_ = 0;
    }

    DriveFile& file_;
    const os::ByteSetting& s_;
    const os::BeforeChange& before_change_;
    std::array<std::uint8_t, setting_block_size> block_{};
    std::array<std::uint8_t, 4096> run_{};
    std::uint64_t start_ = 0;
    std::size_t length_ = 0;
    bool announced_ = false;
    std::uint64_t changed_ = 0;
};

// Each file by its path from the drive's root.
class PathDirectory final : public DriveDirectory {
public:
    PathDirectory(Drive& drive, rules::Names directory) : drive_(drive), directory_(std::move(directory)) {}

    std::unique_ptr<DriveFile> open(const std::string& name, OpenFor purpose) override {
        return drive_.open(path_of(name), purpose);
    }
    std::unique_ptr<DriveFile> open_present(const std::string& name, OpenFor purpose) override {
        const rules::Names path = path_of(name);
        // Checked first because opening for update or append_or_create would make the missing
        // file.
        if (drive_.kind(path) == EntryKind::missing) return nullptr;
        return drive_.open(path, purpose);
    }

private:
    rules::Names path_of(const std::string& name) const {
        rules::Names path = directory_;
        path.push_back(name);
        return path;
    }

    Drive& drive_;
    rules::Names directory_;
};

}  // namespace

std::unique_ptr<DriveDirectory> Drive::open_directory(const rules::Names& directory) {
    // A file at that path is refused just like a missing directory.
    if (kind(directory) != EntryKind::directory) throw os::DosError{os::error::path_not_found};
    return std::make_unique<PathDirectory>(*this, directory);
}

os::SetCount DriveFile::set_bytes(std::span<const os::ByteSetting> settings, const os::BeforeChange& before_change) {
    os::SetCount done;
    for (const os::ByteSetting& s : settings) {
        if (s.count == 0) continue;
        const auto by_writes = std::make_unique<SettingByWrites>(*this, s, before_change);
        const std::uint64_t n = by_writes->run();
        done.within += n;
        done.changed += by_writes->changed();
        if (n < s.count) break;
    }
    return done;
}

void Drive::for_each_entry_as_needed(const rules::Names& directory, const EntryNeeds&,
                                     const std::function<void(const DriveEntry&)>& visit) const {
    for_each_entry(directory, visit);
}

std::vector<DriveEntry> Drive::list(const rules::Names& directory, const EntryNeeds& needs) const {
    std::vector<DriveEntry> out;
    // Goes through the virtual method, so a drive that overrides it saves the lookups that needs
    // leaves out.
    for_each_entry_as_needed(directory, needs, [&](const DriveEntry& entry) { out.push_back(entry); });
    std::sort(out.begin(), out.end(), [](const DriveEntry& a, const DriveEntry& b) { return a.name < b.name; });
    return out;
}

std::vector<std::string> Drive::names(const rules::Names& directory) const {
    std::vector<std::string> out;
    for_each_entry(directory, [&](const DriveEntry& entry) { out.push_back(entry.name); });
    std::sort(out.begin(), out.end());
    return out;
}

std::optional<std::string> Drive::name_ignoring_case(const rules::Names& directory, std::string_view wanted) const {
    return rules::choose_name(wanted, names(directory));
}

bool Drive::walks_pass_over(const rules::Names&) const { return false; }

// The shared_ptr owns nothing: it points at this drive without keeping it alive, so the drive must
// outlive the operation.
std::shared_ptr<Drive> Drive::for_one_operation() { return std::shared_ptr<Drive>(std::shared_ptr<Drive>(), this); }

}  // namespace drives
