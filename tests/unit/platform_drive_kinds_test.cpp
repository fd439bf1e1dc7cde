// The kinds of drive: what a host path names, each kind's name and not-ready reason in the
// drive report, and the refusals of writes that the read-only kinds share.
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "iso_authoring.h"
#include "platform/dos/host_path_kind.h"
#include "platform/dos/inside/host_path_drive.h"
#include "platform/drives/drive_kind.h"
#include "platform_fixture.h"

namespace {

using drives::DriveKind;
using platform_test::error_of;
namespace fs = std::filesystem;

// The report's texts are the drive report's screen: a change to one is a change to the screen.
TEST(DriveKinds, EachKindHasItsReportNameNotReadyReasonAndWhetherItIsAFile) {
    const struct {
        DriveKind kind;
        const char* name;
        const char* not_ready;
        bool host_file;
    } rows[] = {
        {DriveKind::directory, "directory", "not ready: directory cannot be read", false},
        {DriveKind::iso_image, "ISO image", "not ready: damaged or unreadable image", true},
        {DriveKind::cue_bin_image, "CUE/BIN image",
         "not ready: BIN file missing, or sheet or BIN damaged or unreadable", true},
        {DriveKind::optical_device, "optical device", "not ready: no medium, tray open or not mounted", false},
        {DriveKind::not_a_drive, "not a drive", "not ready: neither a directory, an image nor an optical device",
         false},
        {DriveKind::link_to_nothing, "link to nothing", "not ready: missing", false},
        {DriveKind::nothing, "nothing", "not ready: missing", false},
    };
    ASSERT_EQ(std::size(rows), drives::drive_kinds.size());
    for (const auto& row : rows) {
        EXPECT_EQ(drives::display_name(row.kind), row.name);
        EXPECT_EQ(drives::not_ready_reason(row.kind), row.not_ready) << row.name;
        EXPECT_EQ(drives::is_host_file(row.kind), row.host_file) << row.name;
    }
}

// Images are known by their names and sheets, not by their bytes: what is in them decides only
// whether the drive is ready.
class HostPaths : public platform_test::TempTree {
protected:
    void SetUp() override {
        TempTree::SetUp();
        dir("tree");
        file("disk.iso", "no ISO 9660 volume in it");
        file("sheet.cue", "FILE \"sheet.bin\" BINARY\r\n");
        file("paired.bin", "");
        file("paired.CUE", "");
        file("lone.bin", "");
        dir("folder.cue");
        fs::create_symlink(root / "disk.iso", root / "changer.iso");
        fs::create_symlink(root / "tree", root / "linked");
        fs::create_symlink(root / "gone.iso", root / "dangling");
        ASSERT_EQ(::mkfifo((root / "fifo").c_str(), 0600), 0);
    }

    std::string at(const std::string& relative) const { return (root / relative).string(); }
};

// The first block device of /dev, if any, for an optical drive's row.
std::optional<std::string> some_block_device() {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/dev", ec))
        if (e.is_block_file(ec)) return e.path().string();
    return std::nullopt;
}

// Two block devices of /dev with different numbers, if there are.
std::optional<std::pair<std::string, std::string>> two_block_devices() {
    std::error_code ec;
    std::optional<std::pair<std::string, dev_t>> first;
    for (const auto& e : fs::directory_iterator("/dev", ec)) {
        struct stat st {};
        if (!e.is_block_file(ec) || ::stat(e.path().c_str(), &st) != 0) continue;
        if (!first) first.emplace(e.path().string(), st.st_rdev);
        else if (st.st_rdev != first->second) return std::pair{first->first, e.path().string()};
    }
    return std::nullopt;
}

// The drive behind a letter is made anew when its host path comes to name another medium, and
// kept while it names the same one: a link to a block device moved to another device is
// another optical drive, though the host path and the kind stay.
TEST_F(HostPaths, AHostPathThatNamesAnotherMediumGetsANewDrive) {
    const auto devices = two_block_devices();
    if (!devices) GTEST_SKIP() << "no two block devices in /dev to stand in for optical drives";
    const struct {
        const char* what;
        std::string from, to;
        bool new_drive;
    } rows[] = {
        {"the same device", devices->first, devices->first, false},
        {"another device", devices->first, devices->second, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        fs::remove(root / "cd");
        fs::create_symlink(row.from, root / "cd");
        const auto drive = dos::make_host_path_drive('O', at("cd"), std::nullopt);
        const auto before = drive->for_one_operation();
        fs::remove(root / "cd");
        fs::create_symlink(row.to, root / "cd");
        EXPECT_EQ(drive->for_one_operation() != before, row.new_drive);
    }
}

TEST_F(HostPaths, EachPathIsTheKindOfWhatItNames) {
    const struct {
        const char* path;
        DriveKind kind;
    } rows[] = {
        {"tree", DriveKind::directory},
        {"linked", DriveKind::directory},
        {"folder.cue", DriveKind::directory},  // a directory whatever its name
        {"disk.iso", DriveKind::iso_image},
        {"changer.iso", DriveKind::iso_image},
        {"lone.bin", DriveKind::iso_image},  // no sheet beside it
        {"sheet.cue", DriveKind::cue_bin_image},
        {"paired.bin", DriveKind::cue_bin_image},  // its sheet beside it, ".CUE" in another case
        {"fifo", DriveKind::not_a_drive},
        {"dangling", DriveKind::link_to_nothing},
        {"missing.iso", DriveKind::nothing},
        {"disk.iso/inside", DriveKind::nothing},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(dos::host_path_kind(at(row.path)), row.kind) << row.path;
        const dos::HostPathLook look = dos::look_at_host_path(at(row.path));
        EXPECT_EQ(look.sheet.has_value(), row.kind == DriveKind::cue_bin_image) << row.path;
    }
    EXPECT_EQ(dos::host_path_kind("/dev/null"), DriveKind::not_a_drive);
    if (const auto device = some_block_device()) {
        EXPECT_EQ(dos::host_path_kind(*device), DriveKind::optical_device) << *device;
    }
}

// A write to a drive nobody writes fails as it always has: 5 where there is a disk to refuse
// it, 57 where the drive is not ready, whichever of the ways of writing is tried.
TEST_F(HostPaths, EachReadOnlyKindRefusesEveryWriteWithItsError) {
    file("tree/README.TXT", "read me\r\n");
    ASSERT_EQ(media::make_iso_image(root / "tree", root / "good.iso", "GOOD", media::IsoNames::plain), "");
    fs::copy_file(root / "good.iso", root / "track.bin");
    ASSERT_EQ(media::make_cue_sheet(root / "track.cue", "track.bin", media::TrackMode::mode1_2048), "");

    using Write = std::function<void(drives::Drive&)>;
    const rules::Names readme{"README.TXT"};
    const std::pair<const char*, Write> writes[] = {
        {"update", [&](drives::Drive& d) { d.open(readme, drives::OpenFor::update); }},
        {"create", [&](drives::Drive& d) { d.open({"NEW.TXT"}, drives::OpenFor::append_or_create); }},
        {"remove", [&](drives::Drive& d) { d.remove(readme); }},
        {"replace", [&](drives::Drive& d) { d.begin_replace(readme, drives::Readers::as_before); }},
        {"write to a file opened for reading",
         [&](drives::Drive& d) {
             const std::uint8_t byte = 'x';
             d.open(readme, drives::OpenFor::reading)->write(0, std::span<const std::uint8_t>(&byte, 1));
         }},
    };
    const struct {
        const char* path;
        os::ErrorNumber error;
    } kinds[] = {
        {"good.iso", os::error::permission_denied},  {"track.cue", os::error::permission_denied},
        {"track.bin", os::error::permission_denied}, {"disk.iso", os::error::device_error},  // no readable disk in it
        {"fifo", os::error::device_error},           {"dangling", os::error::device_error},
        {"missing.iso", os::error::device_error},
    };
    for (const auto& kind : kinds) {
        const auto drive = dos::make_host_path_drive('R', at(kind.path), std::nullopt);
        for (const auto& [how, write] : writes)
            EXPECT_EQ(error_of([&] { write(*drive); }), kind.error) << kind.path << ": " << how;
    }
    const auto good = dos::make_host_path_drive('R', at("good.iso"), std::nullopt);
    EXPECT_EQ(error_of([&] { good->open(readme, drives::OpenFor::reading); }), std::nullopt);
}

}  // namespace
