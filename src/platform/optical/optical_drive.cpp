// A drive that is an optical device such as /dev/sr0: the files are those of the directory
// where the kernel has mounted the medium; libcdio tells, where the drive answers, whether
// the tray is open or the drive has no medium.

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cdio/cdio.h>
#include <cdio/iso9660.h>
#include <cdio/mmc.h>
#include <cdio/mmc_ll_cmds.h>

#include <fstream>
#include <sstream>
#include <utility>

#include "platform/directory/directory_drive.h"
#include "platform/drives/forwarding_drive.h"
#include "platform/names/medium_names.h"
#include "platform/optical/optical_drive.h"
#include "platform/os/cdio_support.h"
#include "platform/os/error_numbers.h"

namespace optical {

namespace {

constexpr const char* mount_table = "/proc/self/mountinfo";

// Only a block device is opened: a FIFO or another device put at the device's name meanwhile
// must not hold the run up.
bool is_block_device(const std::string& device) {
    struct stat st {};
    return ::stat(device.c_str(), &st) == 0 && S_ISBLK(st.st_mode);
}

// True when the drive says its tray is open or it has no medium; false when it is ready or
// cannot tell (a block device that is no MMC drive, a loop device for one).
bool drive_reports_no_medium(const std::string& device) {
    if (!is_block_device(device)) return false;
    os::quiet_cdio_messages();
    CdIo_t* cd = cdio_open(device.c_str(), DRIVER_DEVICE);
    if (!cd) return false;
    bool no_medium = mmc_get_tray_status(cd) == 1;
    if (!no_medium && mmc_test_unit_ready(cd, 0) == DRIVER_OP_MMC_SENSE_DATA) {
        cdio_mmc_request_sense_t* sense = nullptr;
        const int n = mmc_last_cmd_sense(cd, &sense);
        no_medium = n > 2 && sense && sense->sense_key == CDIO_MMC_SENSE_KEY_NOT_READY;
        cdio_free(sense);
    }
    cdio_destroy(cd);
    return no_medium;
}

// The disk's own volume identifier and serial number, read from the device.
struct DiskIdentity {
    std::optional<std::string> label;
    std::optional<std::uint32_t> serial;
};

DiskIdentity read_disk_identity(const std::string& device) {
    if (!is_block_device(device)) return {};
    os::quiet_cdio_messages();
    iso9660_t* iso = iso9660_open_ext(device.c_str(), ISO_EXTENSION_NONE);
    if (!iso) return {};
    DiskIdentity identity{os::volume_identifier(iso), os::volume_serial_number(iso)};
    iso9660_close(iso);
    return identity;
}

std::string mount_table_text() {
    std::ifstream in(mount_table);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class OpticalDrive final : public drives::ForwardingDrive {
public:
    OpticalDrive(char letter, std::string device, std::optional<std::string> label, names::Emulator emulator)
        : drives::ForwardingDrive(letter), device_(std::move(device)), given_label_(std::move(label)),
          emulator_(emulator) {}

    void check_ready() const override {
        if (drive_reports_no_medium(device_)) throw os::DosError{os::error::device_error};
        medium()->check_ready();
    }

    std::optional<std::string> label() const override {
        if (auto own = read_disk_identity(device_).label) return own;
        return given_label_;
    }
    // A disk that is no ISO 9660 disk is known by its mount, as a directory.
    std::uint32_t serial_number() const override {
        if (auto own = read_disk_identity(device_).serial) return *own;
        return medium()->serial_number();
    }
    std::uint64_t bytes_free() const override { return 0; }  // a pressed disk has no room
    std::optional<std::string> host_directory() const override {
        try {
            return medium()->host_directory();
        } catch (const os::DosError&) {
            return std::nullopt;
        }
    }

protected:
    // The mounted medium as a directory drive, found again at each use: a disk taken out and
    // another put in is mounted afresh, maybe elsewhere.
    std::shared_ptr<drives::Drive> medium() const override {
        struct stat st {};
        if (::stat(device_.c_str(), &st) != 0 || !S_ISBLK(st.st_mode)) throw os::DosError{os::error::device_error};
        const auto point = names::mount_point_of(mount_table_text(), major(st.st_rdev), minor(st.st_rdev));
        if (!point) throw os::DosError{os::error::device_error};
        if (!mount_ || mount_point_ != *point) {
            mount_ =
                std::shared_ptr<drives::Drive>(directory::make_directory_drive(letter(), *point, std::nullopt,
                                                                               directory::name_index_limit, emulator_));
            mount_point_ = *point;
        }
        return mount_;
    }

private:
    std::string device_;
    std::optional<std::string> given_label_;
    names::Emulator emulator_;
    mutable std::shared_ptr<drives::Drive> mount_;
    mutable std::string mount_point_;
};

}  // namespace

std::unique_ptr<drives::Drive> make_optical_drive(char letter, std::string device_path,
                                                  std::optional<std::string> label, names::Emulator emulator) {
    return std::make_unique<OpticalDrive>(letter, std::move(device_path), std::move(label), emulator);
}

}  // namespace optical
