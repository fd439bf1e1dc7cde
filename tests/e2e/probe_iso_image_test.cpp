// CD drives that are ISO images: disks recognised in images, probe names as DOS gives them
// (plain ISO 9660 names and long ones), the volume label of an image, and images that are
// missing, swapped or damaged.
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>

#include <gtest/gtest.h>

#include "board_support.h"
#include "iso_authoring.h"
#include "raw_iso.h"
#include "world.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using media::IsoNames;

const Disk disk_a{5, "SHARE\\DISKA.ID", "DISK A"};
const Disk disk_b{7, "DISKB.ID", "DISK B"};

void lay_out_two_disks(World& w, int drives = 2) {
    Board b;
    b.areas = {{5, "On disk A"}, {7, "On disk B"}, {9, "On no disk"}};
    b.control_file = control_for({disk_a, disk_b}, drives);
    lay_out(w, b);
}

// An image of a disk holding these files (host paths from its root), under root/isos.
fs::path disk_image(World& w, const std::string& name, const std::string& volume_id, IsoNames names,
                    const std::map<std::string, std::string>& files) {
    const fs::path tree = w.root / "trees" / name;
    fs::create_directories(tree);
    for (const auto& [path, bytes] : files) {
        fs::create_directories((tree / path).parent_path());
        std::ofstream(tree / path, std::ios::binary) << bytes;
    }
    fs::create_directories(w.root / "isos");
    const fs::path image = w.root / "isos" / (name + ".iso");
    // Without its image a test would check nothing of the program: it stops here, with why.
    if (const std::string failure = media::make_iso_image(tree, image, volume_id, names); !failure.empty())
        throw std::runtime_error(failure);
    return image;
}

fs::path disk_a_image(World& w) {
    return disk_image(w, "disk_a", "DISK_A", IsoNames::plain, {{"share/diska.id", "a\r\n"}, {"readme.txt", "A\r\n"}});
}

// The text of the unknown-disk box, "Disk in CD-Rom Drive is <label>", from row 5.
std::string label_text(const RunResult& r) {
    const auto keys = r.of("key");
    if (keys.size() != 1) return "no single key wait: " + r.events();
    const std::string row = keys[0].row_text(5);
    const auto from = row.find("Disk in CD-Rom Drive is ");
    return from == std::string::npos ? row : row.substr(from, row.rfind("│") - from - 1);
}

// Disk A's areas on drive E: and online, disk B's on drive F: and online.
BoardExpectation both_disks_in_their_drives(const World& w) {
    BoardExpectation expect(w);
    expect.letter(1, 'E');
    expect.online(1);
    expect.letter(2, 'F');
    expect.online(2);
    return expect;
}

RunOptions one_key() {
    RunOptions o;
    o.keys = {"x"};
    return o;
}

// A directory A that is the image's root again: A\A\...\A\P.TXT opens at any depth, but DOS
// opens no path longer than 80 characters, "E:\" and the name included. The probe passes over
// the longer ones as over missing files, without looking them up: the thousand steps take no
// longer than one.
TEST(IsoImageDrives, AProbePathLongerThanDosOpensIsNotFound) {
    const auto steps = [](int n) {
        std::string path;
        for (int i = 0; i < n; ++i) path += "A\\";
        return path + "P.TXT";
    };
    World w;
    Board b;
    b.areas = {{1, "Thousand"}, {2, "Eighty-four"}, {3, "Eighty"}};
    b.control_file =
        control_for({{1, steps(1000), "THOUSAND"}, {2, steps(38), "EIGHTY-FOUR"}, {3, steps(36), "EIGHTY"}}, 1);
    lay_out(w, b);
    raw_iso::write(w.root / "deep.iso", "DEEP", {{"A", "", true}, {"P.TXT;1", "probe\r\n"}});
    w.map_drive('E', w.root / "deep.iso");
    ASSERT_EQ(("E:\\" + steps(36)).size(), 80u);
    const RunResult r = w.run({"--plan"});
    ASSERT_FALSE(r.hung);
    EXPECT_NE(r.out.find(": disk entry 3 (line 5) EIGHTY; previous disk none; full update"), std::string::npos)
        << r.out << r.err;
    EXPECT_EQ(r.exit_code, 0) << r.err;
}

TEST(IsoImageDrives, EachDriveRecognisesTheDiskInItsImage) {
    World w;
    lay_out_two_disks(w);
    w.map_drive('E', disk_a_image(w));
    w.map_drive('F', disk_image(w, "disk_b", "DISK_B", IsoNames::rock_ridge, {{"diskb.id", ""}}));
    // The images themselves stay as they were, byte for byte.
    const BoardExpectation expect = both_disks_in_their_drives(w);

    const RunResult r = run_to_end(w);
    EXPECT_EQ(found_disks(r),
              (std::vector<std::string>{"CD-Rom in drive E: is DISK A", "CD-Rom in drive F: is DISK B"}))
        << r.events();
    expect.check(w);
    EXPECT_EQ(w.read("C:\\VOLSWP\\disks.vsw"), disk_state(1, 2));
}

TEST(IsoImageDrives, ProbePathsFindNamesWhateverTheirCaseVersionSuffixOrLength) {
    struct Case {
        const char* name;
        IsoNames names;
        std::string file;   // on the disk
        std::string probe;  // in the control file
        bool found;
    };
    const std::string long_name = "Collection-Index-2024.txt";
    const Case cases[] = {
        {"a plain ISO name, with its version suffix", IsoNames::plain, "share/index.txt", "SHARE\\INDEX.TXT;1", true},
        {"a plain ISO name of no extension", IsoNames::plain, "readme", "README", true},
        {"a Rock Ridge name in lower case", IsoNames::rock_ridge, "Share/Index.txt", "SHARE\\INDEX.TXT", true},
        {"a Joliet-only long name", IsoNames::joliet, long_name, "COLLECTION-INDEX-2024.TXT", true},
        {"a long name on a disk with only ISO names", IsoNames::plain, long_name, "COLLECTION-INDEX-2024.TXT", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        Board b;
        b.areas = {{5, "On the disk"}};
        b.control_file = control_for({{5, c.probe, "THE DISK"}}, 1);
        lay_out(w, b);
        w.map_drive('E', disk_image(w, "disk", "LABEL", c.names, {{c.file, "probe\r\n"}}));

        const RunResult r = run_to_end(w, one_key());
        if (c.found) {
            EXPECT_EQ(found_disks(r), std::vector<std::string>{"CD-Rom in drive E: is THE DISK"}) << r.events();
        } else {
            EXPECT_EQ(label_text(r), "Disk in CD-Rom Drive is LABEL");
        }
    }
}

// One file in two directories of long names, and the plain ISO 9660 names genisoimage gives
// them (as DOS under an emulator lists the disk): COLLECTI\INDEX_19\COLLECTI.TXT. A second
// directory beside them (OTHER_FI) leaves the Joliet tree's directories to be paired by the
// files beneath them.
TEST(IsoImageDrives, ProbePathsInPlainLongOrMixedNamesRecogniseTheirDisk) {
    const struct {
        const char* form;
        std::string probe;
        bool needs_long_names;  // found only on an image that records them
    } paths[] = {
        {"plain 8.3 names", "COLLECTI\\INDEX_19\\COLLECTI.TXT", false},
        {"plain names in mixed case, a version suffix", "Collecti\\index_19\\CoLLecti.Txt;1", false},
        {"long names", "COLLECTIONS\\INDEX-1995\\COLLECTION-INDEX-1995.TXT", true},
        {"long names in mixed case", "Collections\\index-1995\\COLLECTION-Index-1995.txt", true},
        {"plain directory names, a long file name", "COLLECTI\\INDEX_19\\COLLECTION-INDEX-1995.TXT", true},
        {"long directory names, a plain file name", "COLLECTIONS\\INDEX-1995\\COLLECTI.TXT", true},
        {"a long directory name inside a plain one", "COLLECTI\\INDEX-1995\\COLLECTI.TXT", true},
    };
    const std::pair<const char*, IsoNames> images[] = {{"plain", IsoNames::plain},
                                                       {"Rock Ridge", IsoNames::rock_ridge},
                                                       {"Joliet", IsoNames::joliet}};
    for (const auto& [image_kind, names] : images) {
        for (const auto& path : paths) {
            SCOPED_TRACE(std::string(image_kind) + " image, " + path.form);
            World w;
            Board b;
            b.areas = {{5, "On the disk"}};
            b.control_file = control_for({{5, path.probe, "THE DISK"}}, 1);
            lay_out(w, b);
            w.map_drive('E', disk_image(w, "disk", "LABEL", names,
                                        {{"Collections/Index-1995/Collection-Index-1995.txt", "probe\r\n"},
                                         {"Other Files/Index-1995.txt", "other\r\n"}}));

            const RunResult r = run_to_end(w, one_key());
            if (!path.needs_long_names || names != IsoNames::plain) {
                EXPECT_EQ(found_disks(r), std::vector<std::string>{"CD-Rom in drive E: is THE DISK"}) << r.events();
            } else {
                EXPECT_EQ(label_text(r), "Disk in CD-Rom Drive is LABEL");
            }
        }
    }
}

TEST(IsoImageDrives, AnUnknownImageIsReportedByItsVolumeIdentifier) {
    World w;
    lay_out_two_disks(w, 1);
    w.map_drive('E', disk_image(w, "other", "MYSTERY DISC   ", IsoNames::joliet, {{"other.txt", "?\r\n"}}));
    const BoardExpectation unchanged(w);
    const RunResult r = run_to_end(w, one_key());
    EXPECT_EQ(label_text(r), "Disk in CD-Rom Drive is MYSTERY DISC");  // the blanks after it cut
    unchanged.check(w);
}

TEST(IsoImageDrives, ADirectoryAtAProbePathInTheImageOnDrive2EndsItsProbeWithItsLabel) {
    // Disk B's probe file is in drive 2's image, but a directory at disk A's probe path stops
    // the probe first, before drive 1's pass.
    World w;
    lay_out_two_disks(w);
    w.map_drive('E', disk_a_image(w));
    w.map_drive('F',
                disk_image(w, "odd", "SECOND", IsoNames::plain, {{"share/diska.id/inside", ""}, {"diskb.id", ""}}));
    const BoardExpectation unchanged(w);

    const RunResult r = run_to_end(w, one_key());
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_TRUE(found_disks(r).empty()) << r.events();
    EXPECT_EQ(label_text(r), "Disk in CD-Rom Drive is SECOND");
    unchanged.check(w);
}

// The empty-drive box, then the disk that is in once the key is pressed: both passes run.
void expect_empty_drive_then_both_passes(const RunResult& r) {
    EXPECT_EQ(event_names(r), "beep key pass pass exit") << r.events();
    const auto keys = r.of("key");
    ASSERT_FALSE(keys.empty());
    EXPECT_EQ(keys[0].text(5, 20, 43), "NO DISK IN CD-ROM DRIVE OR CD-ROM NOT READY") << keys[0].picture();
    EXPECT_EQ(found_disks(r),
              (std::vector<std::string>{"CD-Rom in drive E: is DISK A", "CD-Rom in drive F: is DISK B"}));
}

TEST(IsoImageDrives, AMissingImageIsAnEmptyDriveUntilTheLinkPointsAtOne) {
    World w;
    lay_out_two_disks(w);
    const fs::path image_a = disk_a_image(w);
    const fs::path changer = w.root / "changer";
    fs::create_directories(changer);
    fs::create_symlink(w.root / "isos/not_there.iso", changer / "E.iso");
    w.map_drive('E', changer / "E.iso");
    w.map_drive('F', disk_image(w, "disk_b", "DISK_B", IsoNames::plain, {{"diskb.id", ""}}));
    BoardExpectation expect = both_disks_in_their_drives(w);

    RunOptions o = one_key();
    o.before_key = [&](int) {  // the sysop puts the disk in: the link now names its image
        fs::remove(changer / "E.iso");
        fs::create_symlink(image_a, changer / "E.iso");
    };
    const RunResult r = run_to_end(w, o);
    expect_empty_drive_then_both_passes(r);
    expect.check(w);
}

TEST(IsoImageDrives, ADamagedImageIsAnEmptyDriveUntilAGoodOneTakesItsPlace) {
    struct Case {
        const char* name;
        std::function<std::string(const std::string& good)> damage;
    };
    const Case cases[] = {
        {"no image at all", [](const std::string&) { return std::string(64 * 1024, '\xE5'); }},
        {"cut inside its volume descriptors", [](const std::string& good) { return good.substr(0, 16 * 2048 + 10); }},
        {"its directories cut off", [](const std::string& good) { return good.substr(0, 19 * 2048); }},
        {"its volume descriptor wiped",
         [](const std::string& good) {
             std::string bad = good;
             std::fill(bad.begin() + 16 * 2048, bad.begin() + 17 * 2048, '\0');
             return bad;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        lay_out_two_disks(w);
        const fs::path image_a = disk_a_image(w);
        std::ifstream in(image_a, std::ios::binary);
        const std::string good(std::istreambuf_iterator<char>(in), {});
        const fs::path in_drive = w.root / "isos/in_drive_E.iso";
        std::ofstream(in_drive, std::ios::binary) << c.damage(good);
        w.map_drive('E', in_drive);
        w.map_drive('F', disk_image(w, "disk_b", "DISK_B", IsoNames::plain, {{"diskb.id", ""}}));
        BoardExpectation expect = both_disks_in_their_drives(w);
        expect.put_by_test("isos/in_drive_E.iso", good);

        RunOptions o = one_key();
        o.before_key = [&](int) { std::ofstream(in_drive, std::ios::binary | std::ios::trunc) << good; };
        const RunResult r = run_to_end(w, o);
        expect_empty_drive_then_both_passes(r);
        expect.check(w);
    }
}

}  // namespace
}  // namespace e2e
