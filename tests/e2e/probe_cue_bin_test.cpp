// CD drives that are CUE/BIN images: a disk in CUE/BIN form is found as its ISO image is, the
// BIN may be named with its sheet beside it, and a sheet whose BIN is missing is an empty
// drive until the BIN is there.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>

#include <gtest/gtest.h>

#include "board_support.h"
#include "iso_authoring.h"
#include "world.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using media::TrackMode;

const Disk disk_a{5, "SHARE\\DISKA.ID", "DISK A"};
const Disk disk_b{7, "DISKB.ID", "DISK B"};

void check(const std::string& failure) {
    // Without its image a test would check nothing of the program: it stops here, with why.
    if (!failure.empty()) throw std::runtime_error(failure);
}

// Disk A's Joliet image in root/isos/disk_a.iso; disk B in F: as a directory.
fs::path lay_out_disks(World& w) {
    Board b;
    b.areas = {{5, "On disk A"}, {7, "On disk B"}, {9, "On no disk"}};
    b.control_file = control_for({disk_a, disk_b}, 2);
    lay_out(w, b);
    insert_disk(w, 'F', disk_b);
    const fs::path tree = w.root / "trees/disk_a";
    fs::create_directories(tree / "share");
    std::ofstream(tree / "share/diska.id") << "a\r\n";
    std::ofstream(tree / "Read Me First.txt") << "A\r\n";
    fs::create_directories(w.root / "isos");
    check(media::make_iso_image(tree, w.root / "isos/disk_a.iso", "DISK_A", media::IsoNames::joliet));
    return w.root / "isos/disk_a.iso";
}

struct Outcome {
    std::vector<std::string> screens;          // each snapshot's event and picture
    std::map<std::string, std::string> board;  // the files of drive C:
};

// A run with drive E: the host path that `form` makes of disk A's image, and what it leaves.
Outcome run_with(const std::function<fs::path(const fs::path& iso)>& form) {
    World w;
    const fs::path iso = lay_out_disks(w);
    w.map_drive('E', form(iso));
    const RunResult r = run_to_end(w);
    Outcome out;
    for (const Snapshot& s : r.snapshots) out.screens.push_back(s.event + "\n" + s.picture());
    for (auto& [key, bytes] : w.files())
        if (key.starts_with("drive_C/")) out.board[key] = std::move(bytes);
    return out;
}

std::vector<std::string> keys_of(const std::map<std::string, std::string>& files) {
    std::vector<std::string> keys;
    for (const auto& [key, bytes] : files) keys.push_back(key);
    return keys;
}

TEST(CueBinDrives, ADiskInCueBinFormIsFoundAsItsIsoImageIs) {
    const auto as_iso = [](const fs::path& iso) { return iso; };
    const Outcome expected = run_with(as_iso);
    ASSERT_EQ(expected.screens.size(), 3u);  // the two passes and the end

    const struct {
        const char* form;
        std::function<fs::path(const fs::path&)> make;
    } forms[] = {
        {"a sheet naming the ISO image as a MODE1/2048 track",
         [](const fs::path& iso) {
             const fs::path cue = iso.parent_path() / "disk_a.CUE";
             check(media::make_cue_sheet(cue, "disk_a.iso", TrackMode::mode1_2048));
             return cue;
         }},
        {"a MODE1/2352 BIN and its sheet",
         [](const fs::path& iso) {
             const fs::path dir = iso.parent_path();
             check(media::make_raw_bin(iso, dir / "Disk A (Track 1).bin"));
             check(media::make_cue_sheet(dir / "disk_a.cue", "Disk A (Track 1).bin", TrackMode::mode1_2352));
             return dir / "disk_a.cue";
         }},
        {"the BIN named, its sheet beside it",
         [](const fs::path& iso) {
             const fs::path dir = iso.parent_path();
             check(media::make_raw_bin(iso, dir / "disk_a.BIN"));
             check(media::make_cue_sheet(dir / "disk_a.Cue", "disk_a.BIN", TrackMode::mode1_2352));
             return dir / "disk_a.BIN";
         }},
        {"a changer's link to a sheet elsewhere",
         [](const fs::path& iso) {
             const fs::path dir = iso.parent_path();
             check(media::make_raw_bin(iso, dir / "disk_a.bin"));
             check(media::make_cue_sheet(dir / "disk_a.cue", "disk_a.bin", TrackMode::mode1_2352));
             fs::create_directories(dir.parent_path() / "changer");
             fs::create_symlink(dir / "disk_a.cue", dir.parent_path() / "changer/drive-e.iso");
             return dir.parent_path() / "changer/drive-e.iso";
         }},
    };
    for (const auto& f : forms) {
        SCOPED_TRACE(f.form);
        const Outcome got = run_with(f.make);
        ASSERT_EQ(got.screens.size(), expected.screens.size()) << got.screens.front();
        for (std::size_t i = 0; i < got.screens.size(); ++i) EXPECT_EQ(got.screens[i], expected.screens[i]);
        EXPECT_EQ(keys_of(got.board), keys_of(expected.board));
        for (const auto& [key, bytes] : expected.board) {
            const auto it = got.board.find(key);
            EXPECT_TRUE(it != got.board.end() && it->second == bytes) << key << " differs";
        }
    }
}

TEST(CueBinDrives, ASheetWhoseBinIsMissingIsAnEmptyDriveUntilTheBinIsThere) {
    const struct {
        const char* what;
        // Makes the disk's sheet and what it names from the image, before the run and at the
        // key of the empty-drive message.
        std::function<void(const fs::path&iso, const fs::path&cue)> before, at_key;
    } cases[] = {
        {"the BIN comes",
         [](const fs::path&, const fs::path& cue) {
             check(media::make_cue_sheet(cue, "disk.bin", TrackMode::mode1_2048));
         },
         [](const fs::path& iso, const fs::path& cue) { fs::copy_file(iso, cue.parent_path() / "disk.bin"); }},
        {"the sheet is rewritten to name a BIN that is there",
         [](const fs::path& iso, const fs::path& cue) {
             check(media::make_raw_bin(iso, cue.parent_path() / "disk.bin"));
             check(media::make_cue_sheet(cue, "gone.bin", TrackMode::mode1_2352));
         },
         [](const fs::path&, const fs::path& cue) {
             check(media::make_cue_sheet(cue, "disk.bin", TrackMode::mode1_2352));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        const fs::path iso = lay_out_disks(w);
        const fs::path cue = w.root / "isos/disk.cue";
        c.before(iso, cue);
        w.map_drive('E', cue);
        RunOptions o;
        o.keys = {"x"};
        o.before_key = [&](int) { c.at_key(iso, cue); };
        const RunResult r = run_to_end(w, o);
        EXPECT_EQ(event_names(r), "beep key pass pass exit") << r.events();
        const auto keys = r.of("key");
        ASSERT_FALSE(keys.empty());
        EXPECT_EQ(keys[0].text(5, 20, 43), "NO DISK IN CD-ROM DRIVE OR CD-ROM NOT READY") << keys[0].picture();
        EXPECT_EQ(found_disks(r),
                  (std::vector<std::string>{"CD-Rom in drive E: is DISK A", "CD-Rom in drive F: is DISK B"}));
    }
}

// What the sheet names is read only when it is a regular file: a FIFO there (or a link to
// one, a directory, a device) is never opened, so the run never blocks on it; the drive is
// empty, and with standard input at its end the run ends at the empty-drive message.
TEST(CueBinDrives, ABinThatIsNoRegularFileIsAnEmptyDriveAndNothingBlocks) {
    const struct {
        const char* what;
        std::function<void(const fs::path& bin)> make;
    } cases[] = {
        {"a FIFO", [](const fs::path& bin) { ASSERT_EQ(::mkfifo(bin.c_str(), 0600), 0); }},
        {"a link to a FIFO",
         [](const fs::path& bin) {
             ASSERT_EQ(::mkfifo((bin.string() + ".fifo").c_str(), 0600), 0);
             fs::create_symlink(bin.string() + ".fifo", bin);
         }},
        {"a directory", [](const fs::path& bin) { fs::create_directory(bin); }},
        {"a device", [](const fs::path& bin) { fs::create_symlink("/dev/zero", bin); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        lay_out_disks(w);
        const fs::path cue = w.root / "isos/disk.cue";
        check(media::make_cue_sheet(cue, "disk.bin", TrackMode::mode1_2048));
        c.make(w.root / "isos/disk.bin");
        w.map_drive('E', cue);
        const RunResult r = w.run();  // one that blocks on the data file meets the hang guard
        ASSERT_FALSE(r.hung);
        EXPECT_EQ(event_names(r), "beep key exit") << r.events();
        EXPECT_EQ(r.last().text(5, 20, 43), "NO DISK IN CD-ROM DRIVE OR CD-ROM NOT READY") << r.last().picture();
    }
}

}  // namespace
}  // namespace e2e
