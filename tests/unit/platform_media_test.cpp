// CD drives that are ISO images or optical devices: names as DOS opens them, the errors of
// a read-only medium, damaged and swapped images, the built-in commands on them, and a
// device found through the mount table.
#include <fcntl.h>
#include <linux/loop.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <regex>

#include "iso_authoring.h"
#include "platform/dos/block_files.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/file_replacement.h"
#include "platform/dos/text_input.h"
#include "platform/iso/image_drives.h"
#include "platform/names/medium_names.h"
#include "platform/shell/command_interpreter.h"
#include "platform_fixture.h"

namespace {

using platform_test::error_of;
namespace fs = std::filesystem;

// A suffix is dropped only when the semicolon is followed by digits, so "A;B" and "NAME;" stay
// whole. The dot goes after the version: "README.;1" becomes "README." and then "README". The
// directory names "." and ".." must keep their dots, and ";1" leaves an empty name.
TEST(IsoNames, TheVersionSuffixAndTheDotOfAnEmptyExtensionAreNoPartOfTheName) {
    const std::pair<const char*, const char*> cases[] = {
        {"INDEX.TXT;1", "INDEX.TXT"},
        {"README.;1", "README"},
        {"README.", "README"},
        {"INDEX.TXT", "INDEX.TXT"},
        {"A;B", "A;B"},
        {"NAME;", "NAME;"},
        {"NAME;12", "NAME"},
        {"A.B.C;3", "A.B.C"},
        {".", "."},
        {"..", ".."},
        {";1", ""},
        {"Long Name.txt", "Long Name.txt"},
    };
    // The raw name is printed on a failure, since the plain one alone would not tell which row
    // went wrong.
    for (const auto& [raw, plain] : cases) EXPECT_EQ(names::iso_plain_name(raw), plain) << raw;
}

// The lines have the form of /proc/self/mountinfo: the third field is major:minor, the fourth the
// part of the file system that is mounted, the fifth the mount point with octal escapes. For 11:0
// the line with "/sub" is passed over and the first of the two whole mounts wins, with \040 turned
// into a space.
TEST(MountTable, TheMountOfTheWholeDeviceIsFoundByItsNumbers) {
    const std::string table =
        "22 28 0:21 / /proc rw,relatime - proc proc rw\n"
        "40 28 11:0 /sub /srv/bound ro - iso9660 /dev/sr0 ro\n"  // only part of the medium
        "41 28 11:0 / /media/cd\\040rom ro - iso9660 /dev/sr0 ro\n"
        "42 28 11:0 / /media/second ro - iso9660 /dev/sr0 ro\n"
        "43 28 7:3 / /mnt/back\\134slash ro - iso9660 /dev/loop3 ro\n"
        "short line\n"
        "44 28 7:30 / /mnt/other ro - iso9660 /dev/loop30 ro";
    EXPECT_EQ(names::mount_point_of(table, 11, 0), "/media/cd rom");
    EXPECT_EQ(names::mount_point_of(table, 7, 3), "/mnt/back\\slash");
    // 7:3 and 7:30 must not be taken for each other, so the numbers are compared whole. This line
    // is also the last of the table, without a line end, and comes after one with too few fields.
    EXPECT_EQ(names::mount_point_of(table, 7, 30), "/mnt/other");
    EXPECT_EQ(names::mount_point_of(table, 11, 1), std::nullopt);
    EXPECT_EQ(names::mount_point_of("", 11, 0), std::nullopt);
}

// One disk's tree, made into three images that name it differently: E: plain ISO 9660
// (upper-case 8.3 names with ";1"), F: Rock Ridge, J: Joliet. L: is a link to an image, N:
// an image that is not there. C: is c/, with the working directory C:\bbs.
class IsoDrives : public platform_test::TempTree {
protected:
    // Empty until SetUp has laid out the tree; tests that need other drives or settings put a new
    // host in its place.
    std::optional<dos::Host> host;

    void SetUp() override {
        TempTree::SetUp();
        // Seven bytes with the line end, the size that the DIR test expects.
        file("tree/share/index.txt", "index\r\n");
        file("tree/README", "no extension\r\n");
        file("tree/Collection-Index-2024.txt", "long\r\n");
        // Their plain names are INDEX_OF.TXT and INDEX000.TXT: the first one's plain name is the
        // second one's long name.
        file("tree/Index-Of-Everything.txt", "plain name\r\n");
        file("tree/index_of.txt", "long name\r\n");
        // The text starts at byte 2040, so its first 8 bytes, "across t", end the first 2048-byte
        // block and the rest lies in the second. The file is 2040 + 19 = 2059 bytes long.
        file("tree/share/deep/er/file.dat", std::string(2040, ' ') + "across two blocks\r\n");
        dir("c/bbs");
        dir("cd");
        // An ASSERT inside image() leaves only image(); this wrapper makes SetUp stop as well, so
        // that no test runs on a missing image.
        ASSERT_NO_FATAL_FAILURE(image("plain.iso", "CD ONE", media::IsoNames::plain));
        ASSERT_NO_FATAL_FAILURE(image("rr.iso", "ROCKY", media::IsoNames::rock_ridge));
        ASSERT_NO_FATAL_FAILURE(image("joliet.iso", "JOLLY", media::IsoNames::joliet));
        // Drive L: is given the path of the link, so a test swaps the disk by replacing the link
        // while the host stays the same.
        fs::create_symlink(root / "cd/plain.iso", root / "cd/current.iso");
        host.emplace(make_host());
    }

    // make_iso_image answers with an empty text on success; otherwise the comparison prints the
    // text it gave.
    void image(const std::string& name, const std::string& volume_id, media::IsoNames names) {
        ASSERT_EQ(media::make_iso_image(root / "tree", root / "cd" / name, volume_id, names), "");
    }

    // N: names an image that does not exist, and the host must still be made: the error is due
    // only when the drive is used.
    dos::Host make_host() {
        return dos::Host::from_parts({drive_variable('C', "c"), drive_variable('E', "cd/plain.iso"),
                                      drive_variable('F', "cd/rr.iso"), drive_variable('J', "cd/joliet.iso"),
                                      drive_variable('L', "cd/current.iso"), drive_variable('N', "cd/none.iso")},
                                     (root / "c/bbs").string());
    }

    // Gives each line followed by "|" in place of its line end, so "index\r\n" reads as "index|"
    // and an empty file as an empty text. Errors of opening and reading pass through to the
    // caller, which catches them with error_of.
    std::string whole(std::string_view path) {
        std::string text;
        auto in = dos::TextInput::open(*host, path);
        while (!in.at_end()) text += in.read_line() + "|";
        return text;
    }

    // Runs the command with its output sent to x.lax in the working directory C:\bbs, then reads
    // that file from the host's side as c/bbs/x.lax. What goes to the error stream is captured and
    // dropped, so a message there is no part of the lines returned.
    std::vector<std::string> output_of(const std::string& command) {
        ::testing::internal::CaptureStderr();
        const std::optional<os::DosError> failed = shell::run_command(*host, command + ">x.lax");
        ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(failed) << command;
        std::vector<std::string> lines;
        const std::string text = read("c/bbs/x.lax");
        // A final line end adds no empty line, and an empty file gives no lines at all. Text after
        // the last line end is kept as a line: substr cuts the oversized length at the end of the
        // text.
        for (std::size_t start = 0; start < text.size();) {
            const auto end = text.find("\r\n", start);
            lines.push_back(text.substr(start, end - start));
            start = end == std::string::npos ? text.size() : end + 2;
        }
        return lines;
    }
};

// The same tree is asked for through each kind of image. On E: INDEX_OF.TXT is the plain name of
// Index-Of-Everything.txt, while on F: and J: it is the long name of the other file, so one path
// opens two different contents.
TEST_F(IsoDrives, NamesOpenWhateverTheirCaseVersionSuffixOrExtension) {
    const std::string file_dat = std::string(2040, ' ') + "across two blocks|";
    const std::pair<std::string, std::string> cases[] = {
        {"E:\\SHARE\\INDEX.TXT", "index|"},
        {"E:\\share\\index.txt;1", "index|"},
        {"e:\\Share\\Index.Txt", "index|"},
        {"E:\\README", "no extension|"},
        {"E:\\readme.", "no extension|"},
        {"E:\\SHARE\\DEEP\\ER\\..\\ER\\FILE.DAT", file_dat},
        {"F:\\share\\index.txt", "index|"},
        {"F:\\SHARE\\INDEX.TXT;1", "index|"},
        {"F:\\COLLECTION-INDEX-2024.TXT", "long|"},
        {"J:\\Collection-Index-2024.txt", "long|"},
        {"J:\\collection-index-2024.txt;1", "long|"},
        {"J:\\COLLECTI.TXT", "long|"},
        {"L:\\share\\index.txt", "index|"},
        // A long name wins over another entry's plain name; without long names the plain one opens.
        {"E:\\INDEX_OF.TXT", "plain name|"},
        {"F:\\INDEX_OF.TXT", "long name|"},
        {"J:\\index_of.txt", "long name|"},
        {"J:\\INDEX000.TXT", "long name|"},
    };
    for (const auto& [path, text] : cases) {
        SCOPED_TRACE(path);
        std::string got;
        // The error is caught for each path, so one name that does not open fails its own row and
        // the remaining rows still run.
        EXPECT_EQ(error_of([&] { got = whole(path); }), std::nullopt);
        EXPECT_EQ(got, text);
    }
    // Long names are only where the disk records them.
    EXPECT_EQ(error_of([&] { dos::TextInput::open(*host, "E:\\Collection-Index-2024.txt"); }),
              os::error::file_not_found);
}

// The board's emulator, named or recognised in its configuration, decides which cut form of a
// long ISO 9660 name opens: dosbox-staging's "readme.fir", or 0.74's "readme.first".
TEST_F(IsoDrives, ALongIsoNameOpensInTheFormTheBoardsEmulatorShows) {
    // The name has two dots, which is what the emulators cut differently: README.FIRST drops the
    // last part, README.FIR also shortens the extension to three characters, and README~3.TXT
    // keeps the last extension.
    file("long/readme.first.txt", "long plain\r\n");
    ASSERT_EQ(media::make_iso_image(root / "long", root / "cd/long.iso", "LONG", media::IsoNames::long_plain), "");
    file("staging.conf", "[dosbox]\nautomount = false\n");
    file("lfn.conf", "[dos]\nlfn = true\n");
    // Version 7.1 brings the numbered form even with lfn off; the next file, with 6.22 and lfn
    // off, does not. That one also has its two keys in the other order, which must make no
    // difference.
    file("ver.conf", "[dos]\nlfn = false\nver = 7.1\n");
    file("off.conf", "[dos]\nver = 6.22\nlfn = false\n");
    const auto conf = [&](const char* name) { return "VOLSWP_DOSBOX_CONF=" + (root / name).string(); };
    // Each row has a form that must open and one that must not, so a drive that accepted every cut
    // form would fail.
    const struct {
        const char* what;
        std::vector<std::string> environment;
        const char* opening;
        const char* missing;
    } cases[] = {
        {"the default", {}, "E:\\README.FIRST", "E:\\README.FIR"},
        {"named", {"VOLSWP_EMULATOR=dosbox-staging"}, "E:\\readme.fir", "E:\\README.FIRST"},
        {"recognised",
         {"VOLSWP_DOSBOX_CONF=" + (root / "staging.conf").string()},
         "E:\\README.FIR",
         "E:\\readme.first"},
        {"named DOSBox-X", {"VOLSWP_EMULATOR=dosbox-x"}, "E:\\README.FIR", "E:\\README.FIRST"},
        {"DOSBox-X, lfn", {conf("lfn.conf")}, "E:\\README~3.TXT", "E:\\README.FIR"},
        {"DOSBox-X, ver 7", {conf("ver.conf")}, "E:\\readme~3.txt", "E:\\README.FIR"},
        {"DOSBox-X, ver 6", {conf("off.conf")}, "E:\\README.FIR", "E:\\README~3.TXT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> environment = c.environment;
        environment.push_back(drive_variable('C', "c"));
        environment.push_back(drive_variable('E', "cd/long.iso"));
        // The settings are handed over when a host is made, so each row needs a new one; C: and E:
        // are added to the row's own settings.
        host.emplace(dos::Host::from_parts(environment, (root / "c/bbs").string()));
        std::string got;
        EXPECT_EQ(error_of([&] { got = whole(c.opening); }), std::nullopt);
        EXPECT_EQ(got, "long plain|");
        EXPECT_EQ(error_of([&] { dos::TextInput::open(*host, c.missing); }), os::error::file_not_found);
        // The name in full opens whichever emulator is chosen; only the cut form depends on it.
        EXPECT_EQ(error_of([&] { got = whole("E:\\readme.first.txt"); }), std::nullopt);
    }
}

// Where the path breaks decides the error: a missing last part is a file not found, a missing
// directory or a file used as one is a path not found, and a directory opened as a file is an
// access error. Changes are refused with permission denied whether or not the file exists, and a
// drive without its image gives a device error whatever the name.
TEST_F(IsoDrives, MissingNamesDirectoriesAndWritesGiveTheirErrors) {
    struct Case {
        const char* what;
        std::function<void()> operation;
        os::ErrorNumber error;
    };
    dos::Host& h = *host;
    const Case cases[] = {
        {"a missing file", [&] { dos::TextInput::open(h, "E:\\SHARE\\NOPE.TXT"); }, os::error::file_not_found},
        {"a missing directory", [&] { dos::TextInput::open(h, "E:\\NODIR\\INDEX.TXT"); }, os::error::path_not_found},
        {"a file on the way", [&] { dos::TextInput::open(h, "E:\\README\\X"); }, os::error::path_not_found},
        {"a directory", [&] { dos::TextInput::open(h, "E:\\SHARE"); }, os::error::path_file_access_error},
        {"the root", [&] { dos::TextInput::open(h, "E:\\"); }, os::error::path_file_access_error},
        {"append to a file", [&] { dos::append_and_close(h, "E:\\README"); }, os::error::permission_denied},
        {"create a file", [&] { dos::append_and_close(h, "E:\\NEW.TXT"); }, os::error::permission_denied},
        {"update", [&] { dos::BlockFile::open(h, "F:\\share\\index.txt", dos::BlockFile::Access::update); },
         os::error::permission_denied},
        {"delete", [&] { dos::delete_file(h, "J:\\Collection-Index-2024.txt"); }, os::error::permission_denied},
        {"replace", [&] { dos::replace_file(h, "E:\\disks.vsw", "1 2\r\n"); }, os::error::permission_denied},
        {"no image at all", [&] { dos::TextInput::open(h, "N:\\README"); }, os::error::device_error},
    };
    for (const Case& c : cases) EXPECT_EQ(error_of(c.operation), c.error) << c.what;
    // The open and the read must succeed first: a file opened for reading only still refuses the
    // write in the last statement, which gives the expected error.
    EXPECT_EQ(error_of([&] {
                  auto f = dos::BlockFile::open(h, "E:\\SHARE\\DEEP\\ER\\FILE.DAT", dos::BlockFile::Access::read_only);
                  std::array<std::uint8_t, 10> bytes{};
                  EXPECT_EQ(f.size(), 2059u);
                  // Byte 2047 is the "t" of "two", the last byte of the first block; the other
                  // nine bytes come from the second.
                  EXPECT_EQ(f.read(2047, bytes), 10u);  // across the end of the first block
                  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "two blocks");
                  f.write(0, std::span<const std::uint8_t>(bytes.data(), 1));
              }),
              os::error::permission_denied);
}

TEST_F(IsoDrives, ADamagedOrUnreadableImageIsADriveThatIsNotReady) {
    const std::string good = read("cd/plain.iso");
    // The cuts below keep up to 19 blocks of 2048 bytes; an image no longer than that would not be
    // damaged by them.
    ASSERT_GT(good.size(), 20u * 2048);
    // The volume descriptors of an ISO 9660 image start at block 16. The third row therefore keeps
    // only 100 bytes of the first one, and the fourth keeps blocks 16 to 18 but nothing after
    // them. The 100000 bytes of "x" reach past block 16, so that row is refused for its contents
    // and not for its length.
    const std::pair<const char*, std::string> damages[] = {
        {"an empty file", ""},
        {"no image at all", std::string(100000, 'x')},
        {"cut inside its volume descriptors", good.substr(0, 16 * 2048 + 100)},
        {"cut before its directories", good.substr(0, 19 * 2048)},
    };
    for (const auto& [what, bytes] : damages) {
        SCOPED_TRACE(what);
        file("cd/damaged.iso", bytes);
        // The old link has to go first, because create_symlink fails on a name that exists.
        fs::remove(root / "cd/current.iso");
        fs::create_symlink(root / "cd/damaged.iso", root / "cd/current.iso");
        EXPECT_EQ(error_of([&] { dos::TextInput::open(*host, "L:\\SHARE\\INDEX.TXT"); }), os::error::device_error);
        // Listed with no lookup before: the listing itself finds that there is no disk.
        const auto drive = iso::make_iso_image_drive('L', (root / "cd/damaged.iso").string(), std::nullopt);
        // The empty path is the root. Both ways of listing are asked, as neither may pass off an
        // unreadable image as an empty directory.
        EXPECT_EQ(error_of([&] { drive->names({}); }), os::error::device_error);
        EXPECT_EQ(error_of([&] { drive->for_each_entry({}, [](const drives::DriveEntry&) {}); }),
                  os::error::device_error);
    }
}

// One host serves the whole test and only what lies at current.iso changes, so anything the drive
// remembers of an earlier image must give way to what is there now.
TEST_F(IsoDrives, EachUseFollowsTheLinkToTheImageOfTheMoment) {
    // The label is the second line of the output. at() throws when there is no such line, so a
    // drive without a disk fails the test instead of reading outside the vector.
    const auto label_line = [&] { return output_of("vol L:").at(1); };
    EXPECT_EQ(label_line(), " Volume in drive L is CD ONE");
    fs::remove(root / "cd/current.iso");
    fs::create_symlink(root / "cd/joliet.iso", root / "cd/current.iso");
    EXPECT_EQ(label_line(), " Volume in drive L is JOLLY");
    EXPECT_EQ(whole("L:\\Collection-Index-2024.txt"), "long|");

    fs::remove(root / "cd/current.iso");  // the tray is empty
    EXPECT_EQ(error_of([&] { dos::TextInput::open(*host, "L:\\README"); }), os::error::device_error);
    // With no disk, vol writes nothing to the redirected output, and output_of also checks that
    // the command as a whole is not reported as failed.
    EXPECT_EQ(output_of("vol L:"), std::vector<std::string>{});

    // An image rewritten in place is read afresh; a directory may stand in for an image.
    fs::copy_file(root / "cd/rr.iso", root / "cd/current.iso");
    // The copy makes current.iso a plain file instead of a link, so rewriting it in the next step
    // leaves the other images as they are.
    EXPECT_EQ(label_line(), " Volume in drive L is ROCKY");
    image("current.iso", "REWRITTEN", media::IsoNames::plain);
    EXPECT_EQ(label_line(), " Volume in drive L is REWRITTEN");
    fs::remove(root / "cd/current.iso");
    fs::create_symlink(root / "tree", root / "cd/current.iso");
    // A directory has no volume identifier, and no label was given for L:, so vol says that there
    // is none.
    EXPECT_EQ(label_line(), " Volume in drive L has no label");
    EXPECT_EQ(whole("L:\\share\\index.txt"), "index|");
}

TEST_F(IsoDrives, VolDirAttribAndSubstSeeTheImageAsADisk) {
    const std::regex serial(R"( Volume Serial Number is [0-9A-F]{4}-[0-9A-F]{4})");
    auto vol = output_of("vol E:");
    ASSERT_EQ(vol.size(), 3u);
    EXPECT_EQ(vol[1], " Volume in drive E is CD ONE");
    EXPECT_TRUE(std::regex_match(vol[2], serial)) << vol[2];
    EXPECT_EQ(output_of("vol E:").at(2), vol[2]);  // the same disk, the same number
    // Both images hold the same files and differ in their volume identifier and in the way names
    // are recorded, which must be enough for another number.
    EXPECT_NE(output_of("vol F:").at(2), vol[2]);  // another disk, another number

    const auto listing = output_of("DIR E:\\SHARE");
    // Two of the nine lines are entries: the root's subdirectory shows neither "." nor "..". DEEP
    // counts as one of the 2 files but adds nothing to the 7 bytes, which are those of INDEX.TXT.
    ASSERT_EQ(listing.size(), 9u) << ::testing::PrintToString(listing);
    EXPECT_EQ(listing[3], " Directory of E:\\SHARE");
    // Only the first 26 columns are compared, the name and the size or <DIR>; what follows them is
    // left open.
    EXPECT_EQ(listing[5].substr(0, 26), "DEEP         <DIR>        ");
    EXPECT_EQ(listing[6].substr(0, 26), "INDEX    TXT             7");
    EXPECT_EQ(listing[7], "        2 file(s)              7 bytes");
    EXPECT_EQ(listing[8], "                                0 bytes free");
    // A Joliet disk lists the plain names, as DOS shows it.
    const auto joliet = output_of("DIR J:\\*.TXT");
    // Three entries match: README has no extension and SHARE is a directory without one. The sizes
    // tell the files apart: 11 bytes is "long name" with its line end, so INDEX000.TXT is
    // index_of.txt, and 12 bytes is "plain name", Index-Of-Everything.txt.
    ASSERT_EQ(joliet.size(), 10u) << ::testing::PrintToString(joliet);
    EXPECT_EQ(joliet[5].substr(0, 26), "COLLECTI TXT             6");
    EXPECT_EQ(joliet[6].substr(0, 26), "INDEX000 TXT            11");
    EXPECT_EQ(joliet[7].substr(0, 26), "INDEX_OF TXT            12");

    // The search starts at the root and finds the file three directories down. R is shown because
    // nothing on the medium can be written.
    EXPECT_EQ(output_of("attrib E:\\file.dat/s"),
              std::vector<std::string>{"A      R     E:\\SHARE\\DEEP\\ER\\FILE.DAT"});
    // "*.*" also takes README, which has no extension, but not the directory SHARE. Rock Ridge
    // names are listed in their plain form too.
    EXPECT_EQ(output_of("attrib F:\\*.*"),
              (std::vector<std::string>{"A      R     F:\\COLLECTI.TXT", "A      R     F:\\INDEX000.TXT",
                                        "A      R     F:\\INDEX_OF.TXT", "A      R     F:\\README"}));

    // An image inside drive C:'s tree is still no substitute for a directory of C:.
    file("c/cds/inside.iso", read("cd/plain.iso"));
    dir("c/srv");
    host.emplace(dos::Host::from_parts({drive_variable('C', "c"), drive_variable('E', "c/cds/inside.iso"),
                                        drive_variable('G', "c/srv")},
                                       (root / "c/bbs").string()));
    // Both E: and G: lie inside drive C:'s tree, but only G: is a directory there, so it alone is
    // listed as a substitute.
    EXPECT_EQ(output_of("subst"), std::vector<std::string>{"G:\\: => C:\\SRV"});
}

TEST_F(IsoDrives, AProgramRunAsTheInterpreterGetsNoDescriptorOfAnImage) {
    // It lists where each of its descriptors leads (the listing's own one is gone by the time it
    // is read: that readlink fails, not the program).
    file("fds.sh",
         "#!/bin/sh\nfor f in /proc/$$/fd/*; do readlink \"$f\"; done > \"$(dirname \"$0\")/fds.txt\"\nexit 0\n");
    // The script is started as a program through COMSPEC, so it needs the execute permission.
    fs::permissions(root / "fds.sh", fs::perms::owner_all);
    dos::Host h = dos::Host::from_parts({drive_variable('C', "c"), drive_variable('E', "cd/plain.iso"),
                                         "COMSPEC=" + (root / "fds.sh").string()},
                                        (root / "c/bbs").string());
    // This reader stays alive across run_command, so this process has the image open while the
    // script starts; without it the absence of ".iso" would prove nothing.
    auto in = dos::TextInput::open(h, "E:\\SHARE\\INDEX.TXT");  // the image is open now
    EXPECT_FALSE(shell::run_command(h, "vol E:>x.lax"));
    const std::string fds = read("fds.txt");
    // An empty list would mean that the script did not run or saw no descriptors, and the next
    // check would then pass for the wrong reason.
    EXPECT_NE(fds, "");
    EXPECT_EQ(fds.find(".iso"), std::string::npos) << fds;
}

// --- an optical device: a loop device of an image, mounted in a mount namespace of the test's
// own, stands in for /dev/sr0 ---

constexpr int cannot_stage = platform_test::no_mount_namespace;

// A loop device with the image attached read-only, detached when the last holder lets go.
class LoopDevice {
public:
    // When all eight attempts fail, path() stays empty and the tests skip, as they do where the
    // user may not use loop devices.
    explicit LoopDevice(const fs::path& image) {
        // Another test may take the free device first: then the next free one is tried.
        for (int attempt = 0; attempt < 8 && path_.empty(); ++attempt) attach(image);
    }
    // The object owns its descriptor; a copy would close it a second time.
    LoopDevice(const LoopDevice&) = delete;
    LoopDevice& operator=(const LoopDevice&) = delete;
    // Closing is enough to detach the image, because the device was set to clear itself; a mount
    // that still uses it holds it until it is unmounted.
    ~LoopDevice() {
        if (fd_ >= 0) ::close(fd_);
    }
    const std::string& path() const { return path_; }  // "" when none could be attached

private:
    // Sets path_ and fd_ together and only after every step has worked; any failure leaves both as
    // they were, so the constructor can try again.
    void attach(const fs::path& image) {
        const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
        if (control < 0) return;
        // The kernel only names a free device and does not reserve it. If someone else attaches to
        // it first, LOOP_SET_FD below fails and the attempt ends.
        const int number = ::ioctl(control, LOOP_CTL_GET_FREE);
        ::close(control);
        if (number < 0) return;
        const std::string path = "/dev/loop" + std::to_string(number);
        const int loop = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        const int backing = ::open(image.c_str(), O_RDONLY | O_CLOEXEC);
        if (loop >= 0 && backing >= 0 && ::ioctl(loop, LOOP_SET_FD, backing) == 0) {
            // The zeroed fields mean that the device shows the whole file from its start, with no
            // size limit.
            loop_info64 info{};
            info.lo_flags = LO_FLAGS_READ_ONLY | LO_FLAGS_AUTOCLEAR;
            // If the flags cannot be set, the device would not clear itself on close, so the image
            // is detached by hand in the other branch.
            if (::ioctl(loop, LOOP_SET_STATUS64, &info) == 0) {
                path_ = path;
                fd_ = loop;
            } else {
                ::ioctl(loop, LOOP_CLR_FD, 0);
            }
        }
        // The kernel keeps its own reference to an attached file, so this descriptor is not needed
        // any longer, whatever the outcome.
        if (backing >= 0) ::close(backing);
        // After success fd_ is this same descriptor and has to stay open, or the device would
        // clear itself before it can be mounted.
        if (loop >= 0 && fd_ != loop) ::close(loop);
    }

    int fd_ = -1;
    std::string path_;
};

// Lies outside the step numbers 1 to 9, so the caller can tell a mount that was refused from a
// step that went wrong.
constexpr int cannot_mount = 201;

// The steps of a disk in an optical drive O: not mounted, mounted, taken out again. Returns 0,
// the number of the step that went wrong, or cannot_stage / cannot_mount.
int optical_drive_steps(const fs::path& root, const std::string& device, const char* file_system,
                        const std::string& label_line) {
    // The host is made before the medium is mounted and kept through all the steps, so the drive
    // must look up the mount anew at each use to see the disk come and go.
    return platform_test::in_own_mount_namespace([&]() -> int {
        const fs::path mount_point = root / "media/cd";
        fs::create_directories(mount_point);
        // The label GIVEN is set for both kinds of medium; the caller says which label vol must
        // show.
        dos::Host h = dos::Host::from_parts({"VOLSWP_DRIVE_C=" + (root / "c").string(), "VOLSWP_DRIVE_O=" + device,
                                             "VOLSWP_LABEL_O=GIVEN"},
                                            (root / "c/bbs").string());
        const auto vol = [&] {
            ::testing::internal::CaptureStderr();
            const std::optional<os::DosError> failed = shell::run_command(h, "vol O:>x.lax");
            ::testing::internal::GetCapturedStderr();
            EXPECT_FALSE(failed);
            std::ifstream in(root / "c/bbs/x.lax", std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        };
        // Not mounted: no disk in the drive.
        if (error_of([&] { dos::TextInput::open(h, "O:\\SHARE\\INDEX.TXT"); }) != os::error::device_error) return 1;
        if (!vol().empty()) return 2;
        // A refused mount says nothing about the drive, so it has a result of its own and the
        // callers skip the test.
        if (::mount(device.c_str(), mount_point.c_str(), file_system, MS_RDONLY, nullptr) != 0) return cannot_mount;
        std::string line;
        if (error_of([&] { line = dos::TextInput::open(h, "o:\\share\\index.txt").read_line(); })) return 3;
        if (line != "index") return 4;
        if (error_of([&] { dos::TextInput::open(h, "O:\\SHARE\\NOPE.TXT"); }) != os::error::file_not_found) return 5;
        if (error_of([&] { dos::TextInput::open(h, "O:\\SHARE"); }) != os::error::path_file_access_error) return 6;
        if (error_of([&] { dos::append_and_close(h, "O:\\README"); }) != os::error::permission_denied) return 7;
        // The text looked for ends with the line end, so a longer label that merely begins the
        // same does not match.
        if (vol().find(label_line) == std::string::npos) return 8;
        // Every reader opened on O: above is a temporary that is gone by the end of its statement;
        // a file still open would keep the medium busy and the unmount would fail.
        if (::umount(mount_point.c_str()) != 0) return cannot_stage;
        if (error_of([&] { dos::TextInput::open(h, "O:\\SHARE\\INDEX.TXT"); }) != os::error::device_error) return 9;
        return 0;
    });
}

// Any medium the kernel mounts will do; one that is no ISO 9660 disk has no volume identifier
// to read, so the drive shows the label it was given.
TEST_F(IsoDrives, AnOpticalDeviceIsTheDirectoryWhereItsMediumIsMounted) {
    const fs::path medium = root / "cd/medium.ext2";
    ASSERT_EQ(media::make_ext2_medium(root / "tree", medium), "");
    const LoopDevice loop(medium);
    if (loop.path().empty()) GTEST_SKIP() << "no loop device to stand in for an optical drive";
    // An ext2 medium has no ISO 9660 identifier, so the label from the settings is expected.
    const int step = optical_drive_steps(root, loop.path(), "ext2", " Volume in drive O is GIVEN\r\n");
    if (step == cannot_stage || step == cannot_mount) GTEST_SKIP() << "no mount namespace to mount the medium in";
    EXPECT_EQ(step, 0);
}

TEST_F(IsoDrives, AnOpticalDeviceWithAnIsoDiskShowsItsVolumeIdentifier) {
    const LoopDevice loop(root / "cd/plain.iso");
    if (loop.path().empty()) GTEST_SKIP() << "no loop device to stand in for an optical drive";
    // GIVEN is set here as well, so this also checks that the identifier on the disk goes before
    // the label from the settings.
    const int step = optical_drive_steps(root, loop.path(), "iso9660", " Volume in drive O is CD ONE\r\n");
    if (step == cannot_stage) GTEST_SKIP() << "no mount namespace to mount the disk in";
    if (step == cannot_mount) GTEST_SKIP() << "this kernel cannot mount ISO 9660 disks";
    EXPECT_EQ(step, 0);
}

}  // namespace
