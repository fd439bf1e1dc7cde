// The drive map from DOSBox configuration files: the mount and imgmount lines as the emulator
// takes them, the lines that are no drive, the faults that stop a run with their place, and
// how the files' drives meet the drive variables.
#include <unistd.h>

#include <fstream>

#include "platform/dos/dosbox_conf.h"
#include "platform/dos/dosbox_conf_file.h"
#include "platform/dos/drive_map.h"
#include "platform_fixture.h"

namespace {

namespace fs = std::filesystem;

// Takes configuration lines to a drive map and compares the map, the notes and the first fault as
// text. The first tests feed lines from memory: read_conf_line gathers commands in a ConfReading,
// a ConfMapper runs them in order, and map_text writes what is left as one line. Later tests write
// files into a temporary tree and call read_dosbox_configuration, which also looks at what the
// host holds and settles which emulator's rules apply. Some go through dos::Host, where the files'
// drives meet the environment variables.
const dos::ConfContext context{"dosbox.conf", "/conf", "/home/sysop"};

// A whole file's lines, read one after another.
dos::ConfReading read_conf_lines(dos::ConfContext context, const std::vector<std::string>& lines) {
    // One reading is carried through the whole list, because what a line means depends on those
    // before it: the section it stands in, its number, and whether a fault has already stopped the
    // reading.
    dos::ConfReading r;
    r.context = std::move(context);
    // The loop does not stop at a fault. Later lines are still handed over, and read_conf_line has
    // to leave them untaken.
    for (const std::string& line : lines) dos::read_conf_line(r, line);
    return r;
}

// The drives the commands leave, run in order.
dos::ConfDrives apply_conf_commands(const std::vector<dos::ConfCommand>& commands,
                                    names::Emulator e = names::Emulator::dosbox_074) {
    // The mapper judges each command against the drives already mounted, so one mapper must see
    // the whole list in its order.
    dos::ConfMapper mapper(e);
    for (const dos::ConfCommand& c : commands) mapper.apply(c);
    // finish is called on the moved mapper: it hands over the result, and no command may be
    // applied after it.
    return std::move(mapper).finish();
}

// "C=/srv/bbs@2 E=/cd[LABEL]@3": every drive with its label and the line that mounts it.
std::string map_text(const dos::ConfDrives& drives) {
    std::string text;
    // Index 0 is drive A. A letter without a drive is an empty entry and leaves no trace in the
    // text.
    for (std::size_t i = 0; i < drives.drives.size(); ++i) {
        const auto& d = drives.drives[i];
        if (!d) continue;
        if (!text.empty()) text += ' ';
        text += std::string(1, static_cast<char>('A' + i)) + "=" + d->host_path;
        if (d->label) text += "[" + *d->label + "]";
        // The text gives the line but not the file, so a test with several files has to check
        // place.file by itself.
        text += "@" + std::to_string(d->place.line);
    }
    return text;
}

dos::ConfDrives drives_of(const std::vector<std::string>& lines, const dos::ConfContext& c = context) {
    const dos::ConfReading r = read_conf_lines(c, lines);
    // A fault is reported here, but the commands read before it are still applied, so the caller
    // also sees the map that came of them.
    EXPECT_EQ(r.error, std::nullopt);
    return apply_conf_commands(r.commands);
}

TEST(DosboxConf, EachFormOfMountAndImgmountGivesItsDrive) {
    const struct {
        const char* form;
        std::vector<std::string> lines;  // after "[autoexec]", which is line 1
        const char* map;
        // Compared whole and in line order, so a case with an empty list also checks that its
        // lines are passed over without a note.
        std::vector<std::string> notes;
    } cases[] = {
        {"mount with its switches, in any case",
         {"mount c /srv/bbs", "MOUNT E /media/cdrom0 -t cdrom -label Simtel95 -usecd 0 -ioctl",
          "Mount f: /media/cdrom1 -T dir -freesize 1024 -Label lower -nocachedir", "mount -t floppy a /srv/floppy"},
         "A=/srv/floppy@5 C=/srv/bbs@2 E=/media/cdrom0[Simtel95]@3 F=/media/cdrom1[LOWER]@4",
         {}},
        {"labels as the emulator keeps them: 11 characters, capitals but on a CD drive",
         {"mount e /e -label longer-than-eleven", "mount f /f -t cdrom -label \"Two Words And More\"",
          "mount g /g -label \"\""},
         "E=/e[LONGER-THAN]@2 F=/f[Two Words A]@3 G=/g@4",
         {}},
        {"@, Z:\\ and .COM in front",
         {"@mount c /a", "Z:\\MOUNT.COM e /b", "@ z:\\imgmount f /c.iso -t iso", "z:/mount h /d",
          "@IMGMOUNT.COM g /g.iso -t iso"},
         "C=/a@2 E=/b@3 F=/c.iso@4 G=/g.iso@6 H=/d@5",
         {}},
        {"quotes and the shell's redirections",
         {"mount c \"/srv/my bbs\"", "mount e \"/cds/disk one\" > nul", "mount f \"/cds/x y\">>c:\\log.txt",
          "mount g /g <nul", "mount h /h | more", "mount i /it\"s"},
         "C=/srv/my bbs@2 E=/cds/disk one@3 F=/cds/x y@4 G=/g@5 H=/h@6 I=/it\"s@7",
         {}},
        {"the home directory and paths from the file's directory",
         {"mount c ~", "mount e ~/cds/e", "mount f cds/f", "imgmount g ./g.iso -t iso"},
         "C=/home/sysop@2 E=/home/sysop/cds/e@3 F=/conf/cds/f@4 G=/conf/./g.iso@5",
         {}},
        {"imgmount of CD images, and the disk changer's first image",
         {"imgmount e disk.iso -t iso", "imgmount f /i/f.iso -t cdrom", "IMGMOUNT G /i/g.iso -FS iso",
          "imgmount h /i/1.iso \"/i/two.iso\" /i/3.iso -t iso"},
         "E=/conf/disk.iso@2 F=/i/f.iso@3 G=/i/g.iso@4 H=/i/1.iso@5",
         {"dosbox.conf line 5: imgmount H: the emulator's disk changer of 3 images: the drive is the first"}},
        {"hard-disk and floppy images, a boot disk number and an overlay are no drives",
         {"mount c /srv", "imgmount d /i/hd.img -t hdd", "imgmount a /i/fl.img -t floppy",
          "imgmount 2 /i/boot.img -t hdd -size 512,63,16,142", "imgmount e /i/plain.img", "mount -t overlay c /ov",
          "mount d /srv/d"},
         "C=/srv@2",
         {"dosbox.conf line 3: imgmount D: a hard-disk image is not a drive",
          "dosbox.conf line 4: imgmount A: a floppy image is not a drive",
          "dosbox.conf line 5: imgmount disk 2: a hard-disk image is not a drive",
          "dosbox.conf line 6: imgmount E: a hard-disk image is not a drive",
          "dosbox.conf line 7: mount C: an overlay mount is not a drive; C: stays as it was",
          "dosbox.conf line 8: D: is mounted by dosbox.conf line 3; the emulator refuses this mount"}},
        {"a mounted letter keeps its mount until mount -u; Z: is the emulator's",
         {"mount e /a", "mount e /b", "mount -u e", "imgmount e /c.iso -t iso", "mount -U F", "imgmount -u e",
          "mount e: /d", "mount z /z"},
         "E=/d@8",
         {"dosbox.conf line 3: E: is mounted by dosbox.conf line 2; the emulator refuses this mount",
          "dosbox.conf line 9: Z: is the emulator's own drive; the emulator refuses this mount"}},
        {"-u unmounts only the drive whose letter follows it; a -u that ends the line is passed over",
         {"mount e /a -u", "imgmount f /f.iso -t iso -u", "mount g /g", "mount -u", "mount h /h", "mount -u g"},
         "E=/a@2 F=/f.iso@3 H=/h@6",
         {}},
        {"only [autoexec] lines count; comments and other commands are passed over",
         {"[sdl]", "mount e /in-sdl", "[ AutoExec ]", "  # mount f /comment", "% mount f /comment", "mount f /taken",
          "echo mount g \"/not", "mountx g /g", "mount", "mount -cd", "c:", "cd \\ra", "[serial]", "mount g /after",
          "[autoexec", "mount h /still-serial"},
         "F=/taken@7",
         {}},
        {"kinds the emulator does not know, and imgmount's switches that are no switches to it",
         {"mount c /x -t iso", "mount d /x -t CDROM", "imgmount e /x.zip -t zip", "imgmount f /x.iso -t ISO",
          "imgmount g /x.iso -fs ISO", "imgmount h /x.iso -t iso -label X", "imgmount i /x.iso -t cdrom -ioctl"},
         "",
         {"dosbox.conf line 2: mount C: \"-t iso\" is no kind of mount (dir, cdrom, floppy, in small letters): the "
          "emulator refuses it; no drive",
          "dosbox.conf line 3: mount D: \"-t CDROM\" is no kind of mount (dir, cdrom, floppy, in small letters): the "
          "emulator refuses it; no drive",
          "dosbox.conf line 4: imgmount E: \"-t zip\" is no kind of image (iso, cdrom, hdd, floppy, in small "
          "letters): the emulator refuses it; no drive",
          "dosbox.conf line 5: imgmount F: \"-t ISO\" is no kind of image (iso, cdrom, hdd, floppy, in small "
          "letters): the emulator refuses it; no drive",
          "dosbox.conf line 6: imgmount G: \"-fs ISO\" is no file system (fat, iso, none, in small letters): the "
          "emulator refuses it; no drive",
          "dosbox.conf line 7: imgmount H: imgmount knows no switch -label and takes it for the name of an image, "
          "which is not there: the emulator refuses it; no drive",
          "dosbox.conf line 8: imgmount I: imgmount knows no switch -ioctl and takes it for the name of an image, "
          "which is not there: the emulator refuses it; no drive"}},
        {"words after the directory, .. steps and a switch without its value",
         {"mount c /my cds", "mount d ../up -freesize", "imgmount e /ok.iso ../up.iso -t iso", "mount f /x -t"},
         "C=/my@2 D=/conf/../up@3 E=/ok.iso@4 F=/x@5",
         {"dosbox.conf line 2: mount C: the emulator passes over the words after the directory (a path with blanks "
          "goes in quotes)",
          "dosbox.conf line 4: imgmount E: the emulator's disk changer of 2 images: the drive is the first"}},
        {"CD drives in a row: before the first or after the last; only those two come off",
         {"mount e /e -t cdrom", "imgmount g /g.iso -t iso", "imgmount d /d.iso -t iso", "mount f /f -t cdrom",
          "mount -u e", "mount g /g2", "mount -u d", "mount -u f", "imgmount d /d2.iso -t iso", "mount f /f2 -t cdrom",
          "mount h /h -t cdrom"},
         "D=/d2.iso@10 E=/e@2 F=/f2@11 G=/g2@7",
         {"dosbox.conf line 3: G: the CD drives take letters in a row (now E:); the emulator refuses this mount",
          "dosbox.conf line 6: E: is a CD drive between the others (D: to F:); the emulator keeps it mounted",
          "dosbox.conf line 12: H: the CD drives take letters in a row (now D: to F:); the emulator refuses this "
          "mount"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        std::vector<std::string> lines{"[autoexec]"};
        lines.insert(lines.end(), c.lines.begin(), c.lines.end());
        const dos::ConfDrives drives = drives_of(lines);
        EXPECT_EQ(map_text(drives), c.map);
        EXPECT_EQ(drives.notes, c.notes);
    }
}

// A letter can be named without having a drive: a hard-disk image names C:, and D: stays named
// after its unmount, but an overlay mount does not name E:. The difference counts for C:, which
// becomes the host root only when nothing has named it.
TEST(DosboxConf, ALetterNamedOnlyByANonDriveOrAnUnmountIsStillNamed) {
    const dos::ConfDrives drives =
        drives_of({"[autoexec]", "imgmount c /i/hd.img -t hdd", "mount d /d", "mount -u d", "mount -t overlay e /o"});
    EXPECT_TRUE(drives.named['C' - 'A']);
    EXPECT_TRUE(drives.named['D' - 'A']);
    EXPECT_FALSE(drives.named['E' - 'A']);
    EXPECT_EQ(map_text(drives), "");
}

TEST(DosboxConf, AFaultyLineIsRefusedWithItsFileAndLine) {
    const std::string at = "dosbox.conf line 3: ";
    // The two lines with a NUL are built with their lengths, 14 and 12, because a string made from
    // a plain literal would end at the NUL and lose the fault. The second shows that even a
    // comment line is refused for one.
    const std::pair<std::string, std::string> cases[] = {
        {"mount e \"/cds/e", "mount: a quote is never closed"},
        {std::string("mount e /cds\0e", 14), "a NUL byte in the line"},
        {std::string("# a comment\0", 12), "a NUL byte in the line"},
        {"mount 1 /x", "mount: \"1\" is no drive letter (A to Z)"},
        {"mount ee /x", "mount: \"ee\" is no drive letter (A to Z)"},
        {"imgmount [ /x.iso -t iso", "imgmount: \"[\" is no drive letter (A to Z)"},
        {"imgmount 7 /x.img -t hdd", "imgmount: \"7\" is no drive letter (A to Z)"},
        {"mount -u 1", "mount -u: \"1\" is no drive letter (A to Z)"},
        {"mount c ~bob/bbs", "mount C: \"~bob/bbs\": of paths from a home directory only ~/ is taken"},
        {"mount e", "mount E: no directory"},
        {"mount e \"\"", "mount E: an empty path"},
        {"imgmount e -t iso", "imgmount E: no image"},
        {"mount e %CDROM%", "mount: a %variable%, which the emulator's shell would expand and volswp does not"},
        {std::string(dos::longest_conf_line + 1, '#'),
         "the line is longer than 65536 bytes, too long for a configuration"},
    };
    for (const auto& [line, cause] : cases) {
        // Cut to 40 characters, because the last case is a line of more than 65536.
        SCOPED_TRACE(line.substr(0, 40));
        // The fault stops the reading: the good line after it is not taken.
        const dos::ConfReading r = read_conf_lines(context, {"[autoexec]", "mount c /srv", line, "mount d /d"});
        EXPECT_EQ(r.error, at + cause);
        EXPECT_EQ(r.commands.size(), 1U);
    }
    // The limit is inclusive: a line of exactly the longest length is read, and one byte more is
    // the fault in the table above.
    const dos::ConfReading at_limit =
        read_conf_lines(context, {"[autoexec]", std::string(dos::longest_conf_line, '#')});
    EXPECT_EQ(at_limit.error, std::nullopt);
    // Without a home directory a ~ path is a fault; it is not taken for a directory with the name
    // ~.
    const dos::ConfContext homeless{"dosbox.conf", "/conf", std::nullopt};
    EXPECT_EQ(read_conf_lines(homeless, {"[autoexec]", "mount c ~/bbs"}).error,
              "dosbox.conf line 2: mount C: \"~/bbs\": ~ stands for the home directory, and HOME is not set");
}

// The map each emulator's rules give the lines, or "!" and the fault that stops the reading.
std::string map_under(names::Emulator e, const std::vector<std::string>& lines) {
    // Works on a copy, so the context shared by the other tests keeps its emulator and
    // directories.
    dos::ConfContext c = context;
    c.emulator = e;
    // Set apart from /conf so the map shows which directory a relative path was taken from: "cds"
    // with -pr becomes /conf/cds under one emulator's rules and /last/cds under another's.
    c.last_directory = "/last";
    const dos::ConfReading r = read_conf_lines(c, lines);
    // A map starts with a drive letter or is empty, so the mark cannot be mistaken for one. An
    // empty text then means that the lines were read and left no drive.
    if (r.error) return "!" + *r.error;
    return map_text(apply_conf_commands(r.commands, e));
}

TEST(DosboxConf, EachEmulatorReadsTheLineFormsByItsOwnRules) {
    const struct {
        const char* form;
        std::vector<std::string> lines;  // after "[autoexec]", which is line 1
        // One expected text for each rule set, in the order of the four checks below. In the case
        // of nine CD images, seven fit and end at J:, while DOSBox-X takes them all and ends at
        // L:.
        const char* dosbox_074;
        const char* staging_082;
        const char* staging;
        const char* dosbox_x;
    } cases[] = {
        {"the -t value in capitals",
         {"imgmount e /x.iso -t ISO", "mount f /f -t Cdrom", "imgmount g /y.iso -fs Iso"},
         "",
         "",
         "",
         "E=/x.iso@2 F=/f@3 G=/y.iso@4"},
        {"imgmount of a CD image without -t",
         {"imgmount e /a.iso", "imgmount f /b.CUE", "imgmount g /c.bin", "imgmount h /d.chd", "imgmount i /e.img"},
         "",
         "",
         "E=/a.iso@2 F=/b.CUE@3 G=/c.bin@4",
         "E=/a.iso@2 F=/b.CUE@3 G=/c.bin@4 H=/d.chd@5"},
        {"imgmount's switches",
         {"imgmount e /a.iso -t iso -ro", "imgmount f /b.iso -t iso -ide", "imgmount g /c.iso -t iso -label X",
          "imgmount h /d.iso -t iso -chs 1,2,3"},
         "",
         "E=/a.iso@2 F=/b.iso@3",
         "E=/a.iso@2 F=/b.iso@3 G=/c.iso@4 H=/d.iso@5",
         "E=/a.iso@2 F=/b.iso@3 G=/c.iso@4 H=/d.iso@5"},
        {"DOSBox-X ends the images at a switch it does not know",
         {"imgmount e /a.iso -unknown /b.iso -t iso"},
         "",
         "",
         "",
         "E=/a.iso@2"},
        {"mount's switches: -ro, -pr and -nl",
         {"mount c /c", "mount e /e -ro", "mount c /d -nl", "mount f cds -pr"},
         "C=/c@2 E=/e@3 F=/conf/cds@5",
         "C=/c@2 E=/e@3 F=/last/cds@5",
         "C=/c@2 E=/e@3 F=/last/cds@5",
         "C=/c@2 D=/d@4 E=/e@3 F=/conf/cds@5"},
        {"imgmount -pr from the last file's directory",
         {"imgmount e f.iso -t iso -pr"},
         "",
         "",
         "E=/last/f.iso@2",
         "E=/conf/f.iso@2"},
        {"unmount after the letter, and DOSBox-X's remount",
         {"mount e /e", "mount f /f", "mount f /g -u", "imgmount -u e /e.iso -t iso"},
         "F=/f@3",
         "F=/f@3",
         "F=/f@3",
         "E=/e.iso@5 F=/g@4"},
        {"the letter and -u alone",
         {"mount e /e", "mount e -u"},
         "!dosbox.conf line 3: mount E: no directory",
         "E=/e@2",
         "",
         ""},
        {"CD drives: 7, or 15 under DOSBox-X",
         {"imgmount d /d.iso -t iso", "imgmount e /e.iso -t iso", "imgmount f /f.iso -t iso",
          "imgmount g /g.iso -t iso", "imgmount h /h.iso -t iso", "imgmount i /i.iso -t iso",
          "imgmount j /j.iso -t iso", "imgmount k /k.iso -t iso", "imgmount l /l.iso -t iso"},
         "D=/d.iso@2 E=/e.iso@3 F=/f.iso@4 G=/g.iso@5 H=/h.iso@6 I=/i.iso@7 J=/j.iso@8",
         "D=/d.iso@2 E=/e.iso@3 F=/f.iso@4 G=/g.iso@5 H=/h.iso@6 I=/i.iso@7 J=/j.iso@8",
         "D=/d.iso@2 E=/e.iso@3 F=/f.iso@4 G=/g.iso@5 H=/h.iso@6 I=/i.iso@7 J=/j.iso@8",
         "D=/d.iso@2 E=/e.iso@3 F=/f.iso@4 G=/g.iso@5 H=/h.iso@6 I=/i.iso@7 J=/j.iso@8 K=/k.iso@9 L=/l.iso@10"},
        {"Z:\\MOUNT, which DOSBox-X has in a folder of Z: and not at its root",
         {"z:\\mount.com e /e", "@Z:\\MOUNT f /f", "mount g /g"},
         "E=/e@2 F=/f@3 G=/g@4",
         "E=/e@2 F=/f@3 G=/g@4",
         "E=/e@2 F=/f@3 G=/g@4",
         "G=/g@4"},
        {"a directory as a CD with mount -t iso", {"mount e /cd -t iso"}, "", "", "E=/cd@2", ""},
        {"a #DOSBOX-X: comment line is a command to DOSBox-X",
         {"#DOSBOX-X: mount e /e", "#dosbox-x:mount f /f"},
         "",
         "",
         "",
         "E=/e@2 F=/f@3"},
        {"labels: DOSBox-X keeps them as written",
         {"mount e /e -label Board", "mount f /f -t cdrom -label Disk"},
         "E=/e[BOARD]@2 F=/f[Disk]@3",
         "E=/e[BOARD]@2 F=/f[Disk]@3",
         "E=/e[BOARD]@2 F=/f[Disk]@3",
         "E=/e[Board]@2 F=/f[Disk]@3"},
    };
    using names::Emulator;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        std::vector<std::string> lines{"[autoexec]"};
        lines.insert(lines.end(), c.lines.begin(), c.lines.end());
        // Each rule set reads the lines from the start, so nothing one leaves mounted can reach
        // the next, and a mismatch in one does not hide the others.
        EXPECT_EQ(map_under(Emulator::dosbox_074, lines), c.dosbox_074);
        EXPECT_EQ(map_under(Emulator::dosbox_staging_082, lines), c.staging_082);
        EXPECT_EQ(map_under(Emulator::dosbox_staging, lines), c.staging);
        EXPECT_EQ(map_under(Emulator::dosbox_x, lines), c.dosbox_x);
    }
}

// The presence of a key counts and not its value. Section and key names are taken in any case and
// reported in small letters. A key that both kinds of emulator may have, such as ver, proves
// nothing, nor does a key inside [autoexec], a commented one, or a longer name that starts with a
// known key.
TEST(DosboxConf, TheKeysOfOneEmulatorRecogniseIt) {
    const struct {
        std::vector<std::string> lines;
        std::optional<names::Emulator> emulator;
        const char* by;
    } cases[] = {
        {{"[dosbox]", "automount = true"}, names::Emulator::dosbox_staging, "dosbox.conf line 2: automount"},
        {{"[dosbox]", "  Autoexec_Section=overwrite"},
         names::Emulator::dosbox_staging,
         "dosbox.conf line 2: autoexec_section"},
        {{"[dos]", "ver = 7.1", "lfn = true"}, names::Emulator::dosbox_x, "dosbox.conf line 3: lfn"},
        {{"[dosbox]", "working directory option = autoprompt"},
         names::Emulator::dosbox_x,
         "dosbox.conf line 2: working directory option"},
        {{"[PC98]"}, names::Emulator::dosbox_x, "dosbox.conf line 1: [pc98]"},
        {{"[ttf]", "font="}, names::Emulator::dosbox_x, "dosbox.conf line 1: [ttf]"},
        {{"[4dos]"}, names::Emulator::dosbox_x, "dosbox.conf line 1: [4dos]"},
        {{"[dos]", "ver = 7.1"}, std::nullopt, ""},
        {{"[autoexec]", "lfn = true", "automount=x"}, std::nullopt, ""},
        {{"[dosbox]", "# automount = true", "automountx = true"}, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        // The last line tells the cases apart, since several begin with the same section header.
        SCOPED_TRACE(c.lines.back());
        dos::Recognition r;
        dos::recognise_conf_lines(r, "dosbox.conf", c.lines);
        EXPECT_EQ(r.emulator, c.emulator);
        EXPECT_EQ(r.by, c.by);
        EXPECT_EQ(r.problem, std::nullopt);
    }
    // One Recognition is carried through two files, as for a list of configurations. When the
    // second file's key speaks for another emulator, neither is preferred: the clash becomes the
    // problem, naming both places, the later first.
    dos::Recognition both;
    dos::recognise_conf_lines(both, "a.conf", {"[dosbox]", "automount=true"});
    dos::recognise_conf_lines(both, "b.conf", {"[dos]", "lfn=true"});
    EXPECT_EQ(both.problem,
              "b.conf line 2: lfn is dosbox-x's, but a.conf line 2: automount is dosbox-staging's; set "
              "VOLSWP_EMULATOR to the board's emulator (dosbox-0.74, dosbox-staging, dosbox-staging-0.82, dosbox-x)");
}

// The temporary root is the current directory of these readings, so file names in a list are
// relative to it and appear in messages just as they were given.
class DosboxConfFiles : public platform_test::TempTree {
protected:
    std::string path(const std::string& relative) const { return (root / relative).string(); }

    // Names no emulator, so the files' own keys or the default decide. The home directory is
    // fixed, which keeps the result apart from the user who runs the tests.
    dos::ConfDrives configuration(const std::string& files) {
        return dos::read_dosbox_configuration(files, root.string(), std::string("/home/sysop"));
    }
};

TEST_F(DosboxConfFiles, SeveralFilesRunTheirLinesInOrderFromTheirOwnDirectories) {
    dir("bbs");
    dir("node1/cds/one");
    dir("node1/cds/two");
    // The carriage return must be taken off with the line end, or the mount would look for a
    // directory whose name ends in one.
    file("base.conf", "[autoexec]\r\nmount c bbs\r\nmount e node1/cds/one\r\nmount f " + path("bbs") + "\r\n");
    // The second file's relative paths are from its own directory; its last line has no line end.
    file("node1/node.conf", "[dos]\nxms=true\n[autoexec]\nmount -u e\nmount e cds/two\nmount f cds/one");
    const dos::ConfDrives drives = configuration("base.conf::node1/node.conf");
    ASSERT_EQ(drives.problem, std::nullopt);
    EXPECT_EQ(map_text(drives), "C=" + path("bbs") + "@2 E=" + path("node1") + "/cds/two@5 F=" + path("bbs") + "@4");
    EXPECT_EQ(drives.notes, std::vector<std::string>{"node1/node.conf line 6: F: is mounted by base.conf line 4; "
                                                     "the emulator refuses this mount"});
    EXPECT_EQ(drives.drives['E' - 'A']->place.file, "node1/node.conf");
}

// Faults are found in the order of the lines, and one fault takes back every drive. In
// good.conf:gone.conf the mount of C: succeeds in the first file, yet the map must be empty.
TEST_F(DosboxConfFiles, TheFirstFaultOfAnyFileIsTheProblemAndNoDriveIsTaken) {
    dir("bbs");
    file("file", "not a directory");
    file("good.conf", "[autoexec]\nmount c " + path("bbs") + "\n");
    file("gone.conf", "[autoexec]\nmount c " + path("bbs") + "\n\nmount e " + path("nothere") + "\n");
    file("plain.conf", "[autoexec]\nmount e " + path("file") + "\n");
    // 1 << 20 is 1048576 characters, far over the limit of 65536, so the length is the fault
    // reported and not the missing directory.
    file("long.conf", "[autoexec]\nmount c " + path("bbs") + "\nmount e /" + std::string(1 << 20, 'x') + "\n");
    file("after.conf", "[autoexec]\nmount e " + path("nothere") + "\nmount f \"open\n");
    const std::pair<std::string, std::string> cases[] = {
        {"good.conf:gone.conf", "gone.conf line 4: mount E: no such directory: " + path("nothere")},
        {"plain.conf", "plain.conf line 2: mount E: " + path("file") + " is not a directory"},
        {"long.conf", "long.conf line 3: the line is longer than 65536 bytes, too long for a configuration"},
        {"after.conf", "after.conf line 2: mount E: no such directory: " + path("nothere")},
        {"good.conf:missing.conf", "missing.conf: cannot be read: No such file or directory"},
        {path("bbs"), path("bbs") + ": cannot be read: Is a directory"},
        {"/dev/null", "/dev/null: cannot be read: not a regular file"},
    };
    for (const auto& [files, problem] : cases) {
        SCOPED_TRACE(files);
        const dos::ConfDrives drives = configuration(files);
        EXPECT_EQ(drives.problem, problem);
        EXPECT_EQ(map_text(drives), "");
    }
}

// Each drive as --drives shows it: "E: <host path> <source> <label>".
std::vector<std::string> map_lines(const dos::Host& host) {
    std::vector<std::string> lines;
    // A drive without a label is written "(none)", so a lost label cannot pass for an empty one.
    for (const dos::DriveStatus& s : dos::drive_map(host))
        lines.push_back(std::string(1, s.letter) + ": " + s.host_path + " " + s.source + " " +
                        s.label.value_or("(none)"));
    return lines;
}

// With cd2 in VOLSWP_DRIVE_E, E: takes that path and also loses the label ONE of the
// configuration. VOLSWP_LABEL_F replaces the label and leaves the path. An empty VOLSWP_LABEL_C
// changes nothing, so C: keeps BOARD.
TEST_F(DosboxConfFiles, AVariableWinsForItsLetterAndCIsTheHostRootOnlyWhenNothingNamesIt) {
    dir("bbs");
    dir("cd1");
    dir("cd2");
    file("dosbox.conf", "[autoexec]\nmount c bbs -label board\nmount e cd1 -label one\nmount f cd1 -label two\n");
    // hd.img is not created: a hard-disk image gives no drive, and its absence is no fault here.
    // It still names C:, which keeps the host root from taking that letter.
    file("hdd.conf", "[autoexec]\nimgmount c hd.img -t hdd\nmount e cd1\n");
    const std::string conf = "VOLSWP_DOSBOX_CONF=dosbox.conf";
    const struct {
        const char* what;
        std::vector<std::string> environment;
        std::vector<std::string> lines;
    } cases[] = {
        {"the configuration alone",
         {conf},
         {"C: " + path("bbs") + " dosbox.conf line 2 BOARD", "E: " + path("cd1") + " dosbox.conf line 3 ONE",
          "F: " + path("cd1") + " dosbox.conf line 4 TWO"}},
        {"a drive variable takes the letter, label and all; a label variable only the label",
         {conf, "VOLSWP_DRIVE_E=" + path("cd2"), "VOLSWP_LABEL_F=MINE", "VOLSWP_LABEL_C="},
         {"C: " + path("bbs") + " dosbox.conf line 2 BOARD", "E: " + path("cd2") + " VOLSWP_DRIVE_E (none)",
          "F: " + path("cd1") + " dosbox.conf line 4 MINE"}},
        {"a hard-disk image at C: leaves no C:",
         {"VOLSWP_DOSBOX_CONF=hdd.conf"},
         {"E: " + path("cd1") + " hdd.conf line 3 (none)"}},
        {"no configuration: C: is the host root",
         {"VOLSWP_DOSBOX_CONF=", "VOLSWP_DRIVE_E=" + path("cd2")},
         {"C: / the host root: nothing else names C: (none)", "E: " + path("cd2") + " VOLSWP_DRIVE_E (none)"}},
        {"a faulty configuration gives no drive",
         {"VOLSWP_DOSBOX_CONF=nothing.conf", "VOLSWP_DRIVE_E=" + path("cd2")},
         {"C: / the host root: nothing else names C: (none)", "E: " + path("cd2") + " VOLSWP_DRIVE_E (none)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The host gets its whole environment from the case, so variables of the test process have
        // no say. An empty VOLSWP_DOSBOX_CONF counts as no configuration.
        const dos::Host host = dos::Host::from_parts(c.environment, root.string());
        EXPECT_EQ(map_lines(host), c.lines);
    }
    // The drive map does not show that a configuration failed: C: falls back to the host root and
    // the variables still hold. The fault has to be asked for separately.
    const dos::Host faulty = dos::Host::from_parts({"VOLSWP_DOSBOX_CONF=nothing.conf"}, root.string());
    EXPECT_EQ(dos::configuration_problem(faulty), "nothing.conf: cannot be read: No such file or directory");
    EXPECT_EQ(dos::configuration_problem(dos::Host::from_parts({conf}, root.string())), std::nullopt);
}

}  // namespace

namespace {

// Without a named emulator, a line that others would read differently stops the reading and no
// drive is guessed. imgmount without -t gives no drive under 0.74 but a CD under staging and
// DOSBox-X, so iso.conf asks for a name. Once one is named, the same file gives E: alone or E: and
// F:.
TEST_F(DosboxConfFiles, TheEmulatorIsNamedOrRecognisedAndALineReadOtherwiseStops) {
    file("cd.iso", "not read here");
    // The path is joined and not tidied, so the expected map keeps the dot at the end of E:'s
    // directory.
    file("plain.conf", "[autoexec]\nmount e .\n");
    file("iso.conf", "[autoexec]\nmount e .\nimgmount f cd.iso\n");
    // No drive under any emulator, but 0.74 leaves the letter free for a later line.
    file("hdd.conf", "[autoexec]\nimgmount d hd.img -t hdd -ro\n");
    // automount recognises staging although its value is false. The -label on the image is a
    // switch to the newer staging but not to 0.82, so the line stays in doubt until the version is
    // named.
    file("staging.conf", "[dosbox]\nautomount = false\n[autoexec]\nimgmount f cd.iso -t iso -label X\n");
    // DOSBox-X is recognised by lfn, and only then does the comment line count as a command and
    // its capital ISO as a known kind.
    file("x.conf", "[dos]\nlfn = true\n[autoexec]\n#DOSBOX-X: imgmount f cd.iso -t ISO\n");
    const std::string ask =
        "; set VOLSWP_EMULATOR to the board's emulator (dosbox-0.74, dosbox-staging, dosbox-staging-0.82, dosbox-x)";
    // Starts with a blank to follow E: in a map; the cases where F: stands alone cut it off with
    // substr(1).
    const std::string f = " F=" + path("cd.iso");
    const struct {
        const char* files;
        std::optional<names::Emulator> named;
        std::string map;
        std::optional<std::string> problem;
        // Tells which rules were used and why. It is empty where two files speak for different
        // emulators, since no rules were settled on.
        std::string rules;
    } cases[] = {
        {"plain.conf", std::nullopt, "E=" + path(".") + "@2", std::nullopt,
         "dosbox-0.74, the default: VOLSWP_EMULATOR is not set and no key of another emulator is in the files"},
        {"iso.conf", std::nullopt, "",
         "iso.conf line 3: dosbox-staging and dosbox-x read this line otherwise than dosbox-0.74" + ask,
         "dosbox-0.74, the default: VOLSWP_EMULATOR is not set and no key of another emulator is in the files"},
        {"hdd.conf", std::nullopt, "",
         "hdd.conf line 2: dosbox-staging-0.82, dosbox-staging and dosbox-x read this line otherwise than "
         "dosbox-0.74" +
             ask,
         "dosbox-0.74, the default: VOLSWP_EMULATOR is not set and no key of another emulator is in the files"},
        {"iso.conf", names::Emulator::dosbox_x, "E=" + path(".") + "@2" + f + "@3", std::nullopt,
         "dosbox-x, named by VOLSWP_EMULATOR"},
        {"iso.conf", names::Emulator::dosbox_074, "E=" + path(".") + "@2", std::nullopt,
         "dosbox-0.74, named by VOLSWP_EMULATOR"},
        {"staging.conf", std::nullopt, "",
         "staging.conf line 4: dosbox-staging-0.82 reads this line otherwise than dosbox-staging" + ask,
         "dosbox-staging, recognised by staging.conf line 2: automount"},
        {"staging.conf", names::Emulator::dosbox_staging, f.substr(1) + "@4", std::nullopt,
         "dosbox-staging, named by VOLSWP_EMULATOR"},
        {"x.conf", std::nullopt, f.substr(1) + "@4", std::nullopt, "dosbox-x, recognised by x.conf line 2: lfn"},
        {"x.conf:staging.conf", std::nullopt, "",
         "staging.conf line 2: automount is dosbox-staging's, but x.conf line 2: lfn is dosbox-x's" + ask, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.files);
        const dos::ConfDrives drives =
            dos::read_dosbox_configuration(c.files, root.string(), std::string("/home/sysop"), c.named);
        EXPECT_EQ(map_text(drives), c.map);
        EXPECT_EQ(drives.problem, c.problem);
        EXPECT_EQ(drives.rules, c.rules);
    }
    // An emulator name must match one of the known names exactly. A near miss is a problem to
    // report and does not fall back to the default, which would read the board's files by the
    // wrong rules.
    const dos::Host unknown =
        dos::Host::from_parts({"VOLSWP_DOSBOX_CONF=plain.conf", "VOLSWP_EMULATOR=dosbox-staging-0.83"}, root.string());
    EXPECT_EQ(dos::configuration_problem(unknown),
              "VOLSWP_EMULATOR=dosbox-staging-0.83 names no emulator volswp knows (dosbox-0.74, dosbox-staging, "
              "dosbox-staging-0.82, dosbox-x)");
    // The same choice made through the environment: naming the emulator lifts the stop that
    // iso.conf meets without it.
    const dos::Host named =
        dos::Host::from_parts({"VOLSWP_DOSBOX_CONF=iso.conf", "VOLSWP_EMULATOR=dosbox-x"}, root.string());
    EXPECT_EQ(dos::configuration_problem(named), std::nullopt);
    EXPECT_EQ(dos::configuration_rules(named), "dosbox-x, named by VOLSWP_EMULATOR");
}

// The text of a line does not settle these cases; what lies at the path does. "mount g
// cds/files.zip" stops 0.74 at the latest, is a hard-disk image to staging and an archive to
// DOSBox-X. The last two give a note and no drive, so the rest of the file is still read.
TEST_F(DosboxConfFiles, WhatTheHostHoldsDecidesSomeLinesByTheEmulator) {
    dir("cds/one");
    file("cds/disk.iso", "an image");
    file("cds/files.zip", "an archive");
    file("first.conf", "[autoexec]\nmount c cds\n");
    file("forms.conf", "[autoexec]\nmount e cds/disk.iso -t cdrom\nimgmount f cds/one -t iso\nmount g cds/files.zip\n");
    // The two names tell the sorting orders apart. Staging compares the numbers, so vol2 comes
    // before vol10; DOSBox-X compares characters, so vol10 comes first because 1 sorts before 2.
    // The first match becomes the drive.
    file("cds/vol2.iso", "two");
    file("cds/vol10.iso", "ten");
    // set* also matches this directory, which is passed over: F: becomes set1.iso, and no note
    // speaks of two images.
    dir("cds/set0");
    file("cds/set1.iso", "one");
    file("none.conf", "[autoexec]\nimgmount e cds/none*.iso -t iso\n");
    file("wild.conf", "[autoexec]\nimgmount e cds/vol*.iso -t iso\nimgmount f cds/set* -t iso\n");
    // Read after first.conf, this lets staging drop the earlier file's [autoexec] lines, leaving
    // D: alone. DOSBox-X does not know the key and keeps both drives.
    file("overwrite.conf", "[dosbox]\nautoexec_section = overwrite\n[autoexec]\nmount d cds\n");
    // The changer's later images: 0.74 and staging open each, DOSBox-X only the first.
    file("later-dir.conf", "[autoexec]\nimgmount e cds/disk.iso cds/one -t iso\n");
    // The pattern matches nothing. DOSBox-X still mounts the first image, since it does not open
    // the later ones; the others stop, each with its own message.
    file("later-gone.conf", "[autoexec]\nimgmount e cds/disk.iso cds/gone*.iso -t iso\n");
    // An image that is a link is looked at as a link and as what it leads to.
    fs::create_directory_symlink(root / "cds/one", root / "cds/to-one");
    file("link-dir.conf", "[autoexec]\nimgmount e cds/to-one -t iso\n");
    const std::string cds = path("cds");
    // What a reading gives: the drives' map and the lines that are no drive, or a stop.
    struct Outcome {
        std::string map;
        std::optional<std::string> problem;
        std::vector<std::string> notes;
    };
    // A stop is expected to leave neither drives nor notes, so both are compared with empty
    // values.
    const auto stops = [](std::string problem) { return Outcome{"", std::move(problem), {}}; };
    const auto maps = [](std::string map, std::vector<std::string> notes = {}) {
        return Outcome{std::move(map), std::nullopt, std::move(notes)};
    };
    const struct {
        const char* files;
        names::Emulator emulator;
        Outcome outcome;
    } cases[] = {
        {"forms.conf", names::Emulator::dosbox_074,
         stops("forms.conf line 2: mount E: " + cds + "/disk.iso is not a directory")},
        {"forms.conf", names::Emulator::dosbox_staging,
         maps("E=" + cds + "/disk.iso@2 F=" + cds + "/one@3",
              {"forms.conf line 4: mount G: " + cds +
               "/files.zip is a file, which the emulator mounts as a hard-disk image: not a drive"})},
        {"forms.conf", names::Emulator::dosbox_x,
         maps("", {"forms.conf line 2: mount E: " + cds +
                       "/disk.iso is a file, which the emulator mounts as an archive: not a drive volswp reads",
                   "forms.conf line 3: imgmount F: " + cds +
                       "/one is a directory, which only mount mounts: the emulator refuses it; no drive",
                   "forms.conf line 4: mount G: " + cds +
                       "/files.zip is a file, which the emulator mounts as an archive: not a drive volswp reads"})},
        {"wild.conf", names::Emulator::dosbox_074,
         stops("wild.conf line 2: imgmount E: no such image: " + cds + "/vol*.iso")},
        {"wild.conf", names::Emulator::dosbox_staging,
         maps("E=" + cds + "/vol2.iso@2 F=" + cds + "/set1.iso@3",
              {"wild.conf line 2: imgmount E: the emulator's disk changer of 2 images: the drive is the first"})},
        {"wild.conf", names::Emulator::dosbox_x,
         maps("E=" + cds + "/vol10.iso@2 F=" + cds + "/set1.iso@3",
              {"wild.conf line 2: imgmount E: the emulator's disk changer of 2 images: the drive is the first"})},
        {"none.conf", names::Emulator::dosbox_x,
         stops("none.conf line 2: imgmount E: no image matches " + cds + "/none*.iso")},
        {"first.conf:overwrite.conf", names::Emulator::dosbox_staging, maps("D=" + cds + "@4")},
        {"later-dir.conf", names::Emulator::dosbox_074,
         maps("", {"later-dir.conf line 2: imgmount E: " + cds +
                   "/one is a directory, which only mount mounts: the emulator refuses the line; no drive"})},
        {"later-dir.conf", names::Emulator::dosbox_staging,
         maps("E=" + cds + "/disk.iso@2",
              {"later-dir.conf line 2: imgmount E: the emulator's disk changer of 2 images: the drive is the first"})},
        {"later-dir.conf", names::Emulator::dosbox_x,
         maps("E=" + cds + "/disk.iso@2",
              {"later-dir.conf line 2: imgmount E: the emulator's disk changer of 2 images: the drive is the first"})},
        {"later-gone.conf", names::Emulator::dosbox_staging_082,
         stops("later-gone.conf line 2: imgmount E: no image matches " + cds + "/gone*.iso")},
        {"later-gone.conf", names::Emulator::dosbox_074,
         stops("later-gone.conf line 2: imgmount E: no such image: " + cds + "/gone*.iso")},
        {"later-gone.conf", names::Emulator::dosbox_x,
         maps("E=" + cds + "/disk.iso@2",
              {"later-gone.conf line 2: imgmount E: the emulator's disk changer of 2 images: the drive is the first"})},
        {"first.conf:overwrite.conf", names::Emulator::dosbox_x, maps("C=" + cds + "@2 D=" + cds + "@4")},
        {"link-dir.conf", names::Emulator::dosbox_074,
         maps("", {"link-dir.conf line 2: imgmount E: " + cds +
                   "/to-one is a directory, which only mount mounts: the emulator refuses it; no drive"})},
        {"link-dir.conf", names::Emulator::dosbox_staging, maps("E=" + cds + "/to-one@2")},
    };
    for (const auto& c : cases) {
        // File names recur in the table, so the trace needs the emulator as well.
        SCOPED_TRACE(std::string(c.files) + " " + std::string(dos::emulator_name(c.emulator)));
        // The emulator is named in each case, so no reading stops merely because another would
        // take the line differently.
        const dos::ConfDrives drives =
            dos::read_dosbox_configuration(c.files, root.string(), std::string("/home/sysop"), c.emulator);
        EXPECT_EQ(map_text(drives), c.outcome.map);
        EXPECT_EQ(drives.problem, c.outcome.problem);
        EXPECT_EQ(drives.notes, c.outcome.notes);
    }
}

}  // namespace

namespace {

// DOSBox-X's working directory option moves the directory it starts in, and its relative paths
// with it; each file's own directory stands for the one it is started in otherwise.
TEST_F(DosboxConfFiles, DosboxXsWorkingDirectoryOptionMovesItsRelativePaths) {
    // Each directory that could be the starting point has its own "rel". The mount then succeeds
    // from a wrong one too, and the map shows which was used.
    for (const char* d : {"conf/rel", "node/rel", "node/sub/rel", "custom/rel", "home/custom/rel",
                          "home/.config/dosbox-x/rel", "xdg/dosbox-x/rel"})
        dir(d);
    const auto conf = [&](const std::string& name, const std::string& settings, bool autoexec = true) {
        file(name, "[dosbox]\n" + settings + (autoexec ? "[autoexec]\nmount e rel\n" : ""));
        return name;
    };
    // A key of DOSBox-X that moves no directory; it has the file recognised where the case sets no
    // working directory option.
    const std::string lfn = "lfn = false\n";
    const auto option = [](const std::string& value) { return "working directory option = " + value + "\n"; };
    const auto by_default = [](const std::string& value) { return "working directory default = " + value + "\n"; };
    // The settings of all files are settled before a path is resolved, so "config" in the second
    // file still leads to the first file's directory. When c.conf says config and d.conf says
    // noprompt, the later wins and node/rel is taken. A relative default is joined to the
    // directory of the file that sets it: "sub" in node/h.conf gives node/sub.
    const struct {
        const char* what;
        std::string files;
        std::string map;  // "" where the problem says why there is none
        std::optional<std::string> problem;
        // Stands for XDG_CONFIG_HOME. Without it userconfig leads to .config under the home
        // directory.
        std::optional<std::string> config_home;
    } cases[] = {
        {"no option: the file's own directory", conf("node/plain.conf", lfn), "E=" + path("node") + "/rel@4",
         std::nullopt, std::nullopt},
        {"config: the first file's directory, for every file's lines",
         conf("conf/first.conf", option("config"), false) + ":" + conf("node/second.conf", lfn),
         "E=" + path("conf") + "/rel@4", std::nullopt, std::nullopt},
        {"config in any case, in a later file",
         conf("conf/a.conf", lfn, false) + ":" + conf("node/b.conf", "Working Directory Option = CONFIG\n"),
         "E=" + path("conf") + "/rel@4", std::nullopt, std::nullopt},
        {"the last setting wins",
         conf("conf/c.conf", option("config"), false) + ":" + conf("node/d.conf", option("noprompt")),
         "E=" + path("node") + "/rel@4", std::nullopt, std::nullopt},
        {"custom with a whole path", conf("node/e.conf", option("custom") + by_default(path("custom"))),
         "E=" + path("custom") + "/rel@5", std::nullopt, std::nullopt},
        {"force with a path from the home directory", conf("node/f.conf", option("force") + by_default("~/custom")),
         "E=" + path("home") + "/custom/rel@5", std::nullopt, std::nullopt},
        {"custom with a relative path: from the file that sets it",
         conf("conf/g.conf", lfn, false) + ":" + conf("node/h.conf", option("custom") + by_default("sub")),
         "E=" + path("node") + "/sub/rel@5", std::nullopt, std::nullopt},
        {"custom without a default: it stays", conf("node/i.conf", option("custom")), "E=" + path("node") + "/rel@4",
         std::nullopt, std::nullopt},
        {"custom with a default that is not there: it stays",
         conf("node/j.conf", option("custom") + by_default(path("nothere"))), "E=" + path("node") + "/rel@5",
         std::nullopt, std::nullopt},
        {"userconfig: its directory in the home directory", conf("node/k.conf", option("userconfig")),
         "E=" + path("home") + "/.config/dosbox-x/rel@4", std::nullopt, std::nullopt},
        {"userconfig under XDG_CONFIG_HOME", conf("node/l.conf", option("userconfig")),
         "E=" + path("xdg") + "/dosbox-x/rel@4", std::nullopt, path("xdg")},
        {"program: a relative path cannot be known", conf("node/m.conf", option("program")), "",
         "node/m.conf line 4: mount E: \"rel\": DOSBox-X takes a relative path from the directory its program is in "
         "(working directory option = program), which volswp does not know; write the whole path",
         std::nullopt},
        {"program: a whole path is taken",
         conf("node/n.conf", option("program") + "[autoexec]\nmount f " + path("custom") + "\n", false),
         "F=" + path("custom") + "@4", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // No emulator is named: the rules come from the keys in the files, which makes recognition
        // part of each case.
        const dos::ConfDrives drives =
            dos::read_dosbox_configuration(c.files, root.string(), path("home"), std::nullopt, c.config_home);
        EXPECT_EQ(map_text(drives), c.map);
        EXPECT_EQ(drives.problem, c.problem);
    }
    // The option is DOSBox-X's: another emulator's rules pass it over; --drives says where it moves.
    const std::string moved = conf("conf/p.conf", lfn, false) + ":" + conf("node/q.conf", option("config"));
    EXPECT_EQ(map_text(
                  dos::read_dosbox_configuration(moved, root.string(), path("home"), names::Emulator::dosbox_staging)),
              "E=" + path("node") + "/rel@4");
    // With DOSBox-X recognised, the rules text adds the directory that relative paths now start
    // from and the option's value.
    EXPECT_EQ(dos::read_dosbox_configuration(moved, root.string(), path("home")).rules,
              "dosbox-x, recognised by conf/p.conf line 2: lfn; relative paths from " + path("conf") +
                  " (working directory option = config)");
}

}  // namespace

namespace {

// dosbox-staging's automount, where staging is named or recognised: the folders drives/<letter>
// of the last file's directory, before the [autoexec] lines, with their settings.
TEST_F(DosboxConfFiles, StagingAutomountsTheDrivesFoldersOfTheLastFilesDirectory) {
    // The z folder gives neither a drive nor a note in the cases below.
    for (const char* d : {"bbs/drives/c", "bbs/drives/e", "bbs/drives/f", "bbs/drives/g", "bbs/drives/z", "cd"}) dir(d);
    // The label is capitalised and cut to 11 characters, "SIMTEL DISK", although this is a CD
    // drive, where a label given to mount keeps its small letters.
    file("bbs/drives/e.conf", "[drive]\ntype = cdrom\nlabel = Simtel Disk One\n");
    // Only the [drive] section counts, so the overlay type under [other] does not keep the folder
    // from being a drive. The override moves folder f to H: and leaves F: free.
    file("bbs/drives/f.conf", "[other]\ntype = overlay\n[drive]\nOverride_Drive = H\n");
    file("bbs/drives/g.conf", "[drive]\ntype = overlay\n");
    file("bbs/staging.conf",
         "[dosbox]\nautomount = true\n[autoexec]\nmount c " + path("cd") + "\nimgmount j " + path("cd") + " -t iso\n");
    file("bbs/off.conf", "[dosbox]\nautomount = false\n[autoexec]\nmount c " + path("cd") + "\n");
    // Holds no key of any emulator: the folders are mounted when staging is named, and left alone
    // under the default or DOSBox-X.
    file("bbs/plain.conf", "[autoexec]\nmount c " + path("cd") + "\n");
    const std::string drives = path("bbs/drives");
    const struct {
        const char* files;
        std::optional<names::Emulator> named;
        // A drive from a folder has no configuration line and shows as @0.
        std::string map;
        std::vector<std::string> notes;
    } cases[] = {
        {"bbs/staging.conf",
         std::nullopt,
         "C=" + drives + "/c@0 E=" + drives + "/e[SIMTEL DISK]@0 H=" + drives + "/f@0",
         {"dosbox-staging's automount of " + drives + "/g: automount G: an overlay mount is not a drive",
          "bbs/staging.conf line 4: C: is mounted by dosbox-staging's automount of " + drives +
              "/c; the emulator refuses this mount",
          "bbs/staging.conf line 5: J: the CD drives take letters in a row (now E:); the emulator refuses this "
          "mount"}},
        {"bbs/off.conf", std::nullopt, "C=" + path("cd") + "@4", {}},
        {"bbs/plain.conf",
         names::Emulator::dosbox_staging_082,
         "C=" + drives + "/c@0 E=" + drives + "/e[SIMTEL DISK]@0 H=" + drives + "/f@0",
         {"dosbox-staging's automount of " + drives + "/g: automount G: an overlay mount is not a drive",
          "bbs/plain.conf line 2: C: is mounted by dosbox-staging's automount of " + drives +
              "/c; the emulator refuses this mount"}},
        {"bbs/plain.conf", std::nullopt, "C=" + path("cd") + "@2", {}},
        {"bbs/plain.conf", names::Emulator::dosbox_x, "C=" + path("cd") + "@2", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.files);
        const dos::ConfDrives d = dos::read_dosbox_configuration(c.files, root.string(), path("home"), c.named);
        // The refused mounts are notes and not problems, so the remaining drives stand.
        EXPECT_EQ(d.problem, std::nullopt);
        EXPECT_EQ(map_text(d), c.map);
        EXPECT_EQ(d.notes, c.notes);
    }
}

}  // namespace
