// The drive of a drive variable. What its host path names (dos::host_path_kind) is looked at
// each time the drive is used, following links, so that the sysop can point a link at another
// image while the program waits for a key.

#include <sys/stat.h>

#include <utility>

#include "platform/directory/directory_drive.h"
#include "platform/dos/host_path_kind.h"
#include "platform/dos/inside/host_path_drive.h"
#include "platform/drives/forwarding_drive.h"
#include "platform/drives/read_only_drive.h"
#include "platform/iso/cue_sheet.h"
#include "platform/iso/image_drives.h"
#ifndef _WIN32
#include "platform/optical/optical_drive.h"
#endif
#include "platform/os/error_numbers.h"

namespace dos {

namespace {

// Nothing at the path (or nothing a drive can be): no disk in the drive.
class NoMediumDrive final : public drives::ReadOnlyDrive {
public:
    explicit NoMediumDrive(char letter) : drives::ReadOnlyDrive(letter) {}

    void check_ready() const override { not_ready(); }
    std::optional<std::string> label() const override { return std::nullopt; }
    std::uint32_t serial_number() const override { return 0; }
    std::uint64_t bytes_free() const override { return 0; }
    std::optional<std::string> host_directory() const override { return std::nullopt; }
    drives::EntryKind kind(const rules::Names&) const override { not_ready(); }
    void for_each_entry(const rules::Names&, const std::function<void(const drives::DriveEntry&)>&) const override {
        not_ready();
    }
    std::optional<drives::DirectoryIdentity> directory_identity(const rules::Names&) const override {
        return std::nullopt;
    }

private:
    std::unique_ptr<drives::DriveFile> open_for_reading(const rules::Names&) override { not_ready(); }
    [[noreturn]] static void not_ready() { throw os::DosError{os::error::device_error}; }
};

// A file as one look at it finds it: another file at the path, or the same one rewritten in
// place (its last change also when a copy keeps the old modification time), is another medium.
struct FileState {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    struct timespec modified {};
    struct timespec changed {};

    static FileState of(const struct stat& st) { return {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim}; }

    friend bool operator==(const FileState& a, const FileState& b) {
        const auto same = [](const timespec& x, const timespec& y) {
            return x.tv_sec == y.tv_sec && x.tv_nsec == y.tv_nsec;
        };
        return a.device == b.device && a.inode == b.inode && a.size == b.size && same(a.modified, b.modified) &&
               same(a.changed, b.changed);
    }
};

// What the host path names at one look. An image is known by its file, a CUE/BIN image by its
// sheet and the BIN it names; a directory is followed by its path alone.
struct PathTarget {
    drives::DriveKind kind = drives::DriveKind::nothing;
    FileState file;     // the image, or the CUE sheet
    FileState bin;      // of a CUE sheet; all 0 while it is missing
    std::string sheet;  // the CUE sheet's path
    dev_t device = 0;   // of an optical device
    friend bool operator==(const PathTarget&, const PathTarget&) = default;
};

PathTarget target_of(const std::string& path) {
    HostPathLook look = look_at_host_path(path);
    PathTarget now;
    now.kind = look.kind;
    struct stat& st = look.target;
    switch (look.kind) {
    case drives::DriveKind::iso_image:
    case drives::DriveKind::cue_bin_image:
        now.kind = drives::DriveKind::iso_image;
        now.file = FileState::of(st);
        if (look.sheet && ::stat(look.sheet->c_str(), &st) == 0) {
            now.kind = drives::DriveKind::cue_bin_image;
            now.file = FileState::of(st);
            now.sheet = std::move(*look.sheet);
            try {
                if (const auto image = iso::cue_image(now.sheet); image && ::stat(image->bin.c_str(), &st) == 0)
                    now.bin = FileState::of(st);
            } catch (const os::DosError&) {
                // No descriptor left to read the sheet: the drive made now meets it, and the BIN
                // is looked for again once the sheet can be read.
            }
        }
        break;
    case drives::DriveKind::optical_device: now.device = st.st_rdev; break;
    // Nothing a drive can be: no disk in the drive.
    case drives::DriveKind::not_a_drive:
    case drives::DriveKind::link_to_nothing: now.kind = drives::DriveKind::nothing; break;
    case drives::DriveKind::directory:
    case drives::DriveKind::nothing: break;
    }
    return now;
}

class HostPathDrive final : public drives::ForwardingDrive {
public:
    HostPathDrive(char letter, std::string path, std::optional<std::string> label, names::Emulator emulator,
                  bool long_names)
        : drives::ForwardingDrive(letter), path_(std::move(path)), label_(std::move(label)), emulator_(emulator),
          long_names_(long_names) {}

    std::shared_ptr<drives::Drive> for_one_operation() override { return medium(); }

protected:
    std::shared_ptr<drives::Drive> medium() const override {
        const PathTarget now = target_of(path_);
        if (medium_ && now == target_) return medium_;
        switch (now.kind) {
        case drives::DriveKind::directory:
            medium_ = directory::make_directory_drive(letter(), path_, label_, directory::name_index_limit, emulator_);
            break;
        case drives::DriveKind::iso_image:
            medium_ = iso::make_iso_image_drive(letter(), path_, label_, emulator_, long_names_);
            break;
        case drives::DriveKind::cue_bin_image:
            medium_ = iso::make_cue_bin_drive(letter(), now.sheet, label_, emulator_);
            break;
#ifdef _WIN32
        // Windows shows no block devices: its CD drives are drive letters, directories.
        case drives::DriveKind::optical_device: medium_ = std::make_shared<NoMediumDrive>(letter()); break;
#else
        case drives::DriveKind::optical_device:
            medium_ = optical::make_optical_drive(letter(), path_, label_, emulator_);
            break;
#endif
        case drives::DriveKind::not_a_drive:
        case drives::DriveKind::link_to_nothing:
        case drives::DriveKind::nothing: medium_ = std::make_shared<NoMediumDrive>(letter()); break;
        }
        target_ = now;
        return medium_;
    }

private:
    std::string path_;
    std::optional<std::string> label_;
    names::Emulator emulator_;
    bool long_names_;
    mutable std::shared_ptr<drives::Drive> medium_;
    mutable PathTarget target_;  // what medium_ was made for
};

}  // namespace

std::unique_ptr<drives::Drive> make_host_path_drive(char letter, std::string host_path,
                                                    std::optional<std::string> label, names::Emulator emulator,
                                                    bool emulator_long_names) {
    return std::make_unique<HostPathDrive>(letter, std::move(host_path), std::move(label), emulator,
                                           emulator_long_names);
}

}  // namespace dos
