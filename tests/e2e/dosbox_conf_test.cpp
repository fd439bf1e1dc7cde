// The drive map from a DOSBox configuration (VOLSWP_DOSBOX_CONF): each form of its mount and
// imgmount lines gives the run that the equivalent drive variables give, screen for screen and
// byte for byte; a faulty configuration stops the run, naming the file and line, before it
// changes anything.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>

#include "iso_authoring.h"
#include "outputs_fixture.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// The text with every ROOT replaced by the world's root.
std::string rooted(const World& w, std::string text) {
    // The search is case-sensitive and resumes at the start of the path just put in, so the
    // world's root must not have ROOT in it. A text may hold several:
    // "ROOT/base.conf:ROOT/node/node.conf" has both replaced.
    for (std::size_t at = text.find("ROOT"); at != std::string::npos; at = text.find("ROOT", at))
        text.replace(at, 4, w.root.string());
    return text;
}

// The path is one of the host, not a DOS path. Missing parent directories are made first, which
// "node/node.conf" and "conf/dosbox.conf" need. Binary mode keeps CR LF, NUL and a missing last
// newline as the case spells them, and the temporary stream closes at the end of its statement, so
// the file is complete before a run reads it.
void write_host_file(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Takes the result of a media helper, where an empty string means success. It throws instead of
// using an EXPECT, so a failed step ends the whole test and not just the lambda that called it.
void check(const std::string& failure) {
    // Without its image the case would compare two runs that see nothing.
    if (!failure.empty()) throw std::runtime_error(failure);
}

// The tree is read from the world's disk at this moment, so the board must be laid out first. This
// also creates isos, where the CUE and BIN steps of a case put their files later.
void make_image(World& w, const std::string& tree, const std::string& image, const std::string& volume_id) {
    fs::create_directories(w.root / "isos");
    const std::string failure =
        media::make_iso_image(w.root / tree, w.root / "isos" / image, volume_id, media::IsoNames::plain);
    check(failure);
}

// The disk in F: replaced by one that no control-file line knows.
void unknown_disk_in(World& w, char drive) {
    // Emptying the drive takes the known probe file with it, so the run has nothing to match and
    // shows the disk's label instead. That is how the label cases get a label onto the screen.
    fs::remove_all(w.drive(drive));
    w.write(std::string(1, drive) + ":\\OTHER.TXT", "?\r\n");
}

// One configuration and the variables that must give the same run. A case may end after `shown`:
// the defaults then add no media and press no key.
struct Case {
    const char* form;
    std::map<std::string, std::string> files;      // by path from the root, ROOT in the text
    std::string conf;                              // VOLSWP_DOSBOX_CONF
    std::map<std::string, std::string> conf_also;  // further variables of the configuration's run
    std::map<std::string, std::string> variables;  // the equivalent run's variables
    // Guards against two runs that agree because both went wrong in the same way: equal screens
    // alone would pass even if neither run had found a disk.
    std::string shown;                             // a row some screen of both runs shows
    std::function<void(World&)> media = [](World&) {};
    // How many times "x" is pressed. before_key gets the index of the coming key press and may
    // change the world just before it, as when a disk is put in.
    int keys = 0;
    std::function<void(World&, int)> before_key = [](World&, int) {};
};

// The plain map that several configurations must come down to, however they spell it. The last
// test compares all its configurations with it too.
const std::map<std::string, std::string> three_drives{{"VOLSWP_DRIVE_C", "ROOT/drive_C"},
                                                      {"VOLSWP_DRIVE_E", "ROOT/drive_E"},
                                                      {"VOLSWP_DRIVE_F", "ROOT/drive_F"}};

// The files are those of the world after the run, without the case's own configuration files and
// images, so that two outcomes can be compared directly.
struct Outcome {
    RunResult run;
    std::map<std::string, std::string> files;
};

// Lays out a fresh world for one side of the comparison. The order matters: the media step reads
// or replaces the board's drive directories, so it follows the layout, and both come before the
// run.
Outcome run_board(const Case& c, bool by_configuration) {
    World w;
    outputs::lay_out_small_board(w);
    c.media(w);
    for (const auto& [path, text] : c.files) write_host_file(w.root / path, rooted(w, text));
    // Switched off on both sides, so that the drives come from the case alone: from the
    // configuration and conf_also on one side, from `variables` on the other.
    w.drive_variables = false;
    if (by_configuration) {
        // The root is filled in here and not in the case table, because each world has its own
        // root and it is known only once the world exists.
        w.env["VOLSWP_DOSBOX_CONF"] = rooted(w, c.conf);
        for (const auto& [name, value] : c.conf_also) w.env[name] = rooted(w, value);
    } else {
        for (const auto& [name, value] : c.variables) w.env[name] = rooted(w, value);
    }
    RunOptions o;
    o.keys.assign(static_cast<std::size_t>(c.keys), "x");
    // Capturing by reference is sound because the options are used by the run below, while the
    // world and the case are both still alive.
    o.before_key = [&](int i) { c.before_key(w, i); };
    // Braced initialisers are evaluated from left to right, so the run is over before files()
    // reads the world. With the two swapped, the outcome would hold the board as it was before the
    // run.
    Outcome out{w.run(o), w.files()};
    // The configuration files name the world's own root; they are checked here, unchanged.
    for (const auto& [path, text] : c.files) {
        // A configuration file that the run deleted shows up here as an empty string and fails the
        // comparison, since operator[] adds the missing key. It is erased next, because the run by
        // variables has the same file with another root in its text.
        EXPECT_EQ(out.files[path], rooted(w, text)) << path;
        out.files.erase(path);
    }
    // The images are the case's own media, made afresh for each run: genisoimage stamps them
    // (and the BINs made of them) with the second they were made, so two runs' images may
    // differ in their dates alone.
    std::erase_if(out.files,
                  [](const auto& file) { return file.first.ends_with(".iso") || file.first.ends_with(".bin"); });
    return out;
}

// Only the names of files that differ, not their bytes: board files are long.
void expect_same_files(const std::map<std::string, std::string>& a, const std::map<std::string, std::string>& b) {
    // The first loop collects paths that are missing from b or differ there, the second those
    // found in b alone, so no path is listed twice. With a = {x:1, y:2} and b = {y:3, z:4} the
    // list is x, y, z.
    std::vector<std::string> differing;
    for (const auto& [path, bytes] : a)
        if (!b.contains(path) || b.at(path) != bytes) differing.push_back(path);
    for (const auto& [path, bytes] : b)
        if (!a.contains(path)) differing.push_back(path);
    EXPECT_EQ(differing, std::vector<std::string>{});
}

// Looks through all snapshots and not just the last, because a later screen may have replaced the
// row. The text must lie within one of the rows 1 to 25; a text broken over two rows is not found.
bool shows(const RunResult& r, const std::string& row) {
    for (const Snapshot& s : r.snapshots)
        for (int line = 1; line <= 25; ++line)
            if (s.row_text(line).find(row) != std::string::npos) return true;
    return false;
}

// The events must agree before snapshots are paired by index. The ASSERT leaves this helper alone
// on a mismatch; the calling test goes on to its file comparison.
void expect_same_screens(const RunResult& by_configuration, const RunResult& by_variables) {
    ASSERT_EQ(by_configuration.events(), by_variables.events());
    for (std::size_t i = 0; i < by_configuration.snapshots.size(); ++i) {
        const Snapshot& a = by_configuration.snapshots[i];
        const Snapshot& b = by_variables.snapshots[i];
        EXPECT_EQ(a.picture(), b.picture());
        // Attributes are compared apart from the picture, so a screen with the right text in the
        // wrong colours still fails. The picture is printed to show which screen it was.
        EXPECT_EQ(a.attributes, b.attributes) << a.picture();
    }
}

// "F: (/tmp/x/drive_F, from VOLSWP_DRIVE_F)" as "F:".
std::string without_drive_origins(std::string text) {
    // In the example the search stops at the blank after "F:", finds ", from " before the closing
    // bracket and erases from that blank through the bracket. Brackets without ", from " stay, as
    // does one that is never closed; the search then moves on by one character, so the loop always
    // ends.
    for (std::size_t at = text.find(" ("); at != std::string::npos; at = text.find(" (", at + 1)) {
        const std::size_t end = text.find(')', at);
        if (end != std::string::npos && text.substr(at, end - at).find(", from ") != std::string::npos)
            text.erase(at, end + 1 - at);
    }
    return text;
}

// Each case runs in two worlds of its own, once by configuration and once by variables. The two
// roots differ, so what names a root has to be removed or left out before the outcomes are
// compared.
TEST(DosboxConfiguration, EachFormGivesTheRunOfTheEquivalentVariables) {
    // Ordinary commands after the mounts, as an autoexec section may have. They must neither stop
    // the run nor change the drive map.
    const std::string fourth_line_on = "c:\ncd \\RA\nra.bat\n";
    const Case cases[] = {
        {"mount lines of directories",
         {{"dosbox.conf",
           "[autoexec]\nmount c ROOT/drive_C\nmount e ROOT/drive_E\nmount f ROOT/drive_F\n" + fourth_line_on}},
         "ROOT/dosbox.conf",
         {},
         three_drives,
         "CD-Rom in drive F: is UTILS 2"},
        {"keywords in any case, @, Z:\\, quotes, switches, ~, and relative paths from a file named from the "
         "working directory",
         {{"dosbox.conf",
           "[AutoExec]\r\n@MOUNT C \"drive_C\" -freesize 2048\r\n"
           "Z:\\mount.com e ./drive_E -t cdrom -usecd 0 -ioctl > nul\r\n@z:\\MoUnT f: ~/drive_F -T dir\r\n"}},
         "../dosbox.conf",
         {{"HOME", "ROOT"}},
         three_drives,
         "CD-Rom in drive F: is UTILS 2"},
        {"a label on a disk that no control-file line knows",
         {{"dosbox.conf",
           "[autoexec]\nmount c ROOT/drive_C\nmount e ROOT/drive_E\n"
           "mount f ROOT/drive_F -label \"odd disc\"\n"}},
         "ROOT/dosbox.conf",
         {},
         {{"VOLSWP_DRIVE_C", "ROOT/drive_C"},
          {"VOLSWP_DRIVE_E", "ROOT/drive_E"},
          {"VOLSWP_DRIVE_F", "ROOT/drive_F"},
          {"VOLSWP_LABEL_F", "ODD DISC"}},
         "Disk in CD-Rom Drive is ODD DISC",
         [](World& w) { unknown_disk_in(w, 'F'); },
         1},
        {"CD images: -fs iso with the disk changer's first image, and -t cdrom",
         {{"dosbox.conf",
           "[autoexec]\nmount c ROOT/drive_C\nimgmount e ROOT/isos/e.iso isos/f.iso -fs iso\n"
           "IMGMOUNT F \"isos/f.iso\" -T cdrom\n"}},
         "ROOT/dosbox.conf",
         {},
         {{"VOLSWP_DRIVE_C", "ROOT/drive_C"},
          {"VOLSWP_DRIVE_E", "ROOT/isos/e.iso"},
          {"VOLSWP_DRIVE_F", "ROOT/isos/f.iso"}},
         "CD-Rom in drive F: is UTILS 2",
         [](World& w) {
             // The images hold the same trees that the directory cases mount, so the run finds the
             // same disks. The E: line also lists f.iso as a second image; the equivalent variable
             // names e.iso alone, so counting the second one would show as a difference.
             make_image(w, "drive_E", "e.iso", "GAMES_1");
             make_image(w, "drive_F", "f.iso", "UTILS_2");
         }},
        {"CUE/BIN images: a sheet, and a BIN with its sheet beside it",
         {{"dosbox.conf",
           "[autoexec]\nmount c ROOT/drive_C\nimgmount e ROOT/isos/e.cue -t cdrom\n"
           "imgmount f isos/f.bin -t iso\n"}},
         "ROOT/dosbox.conf",
         {},
         {{"VOLSWP_DRIVE_C", "ROOT/drive_C"},
          {"VOLSWP_DRIVE_E", "ROOT/isos/e.cue"},
          {"VOLSWP_DRIVE_F", "ROOT/isos/f.bin"}},
         "CD-Rom in drive F: is UTILS 2",
         [](World& w) {
             // The plain images come first because the rest is built on them: e.cue points at
             // e.iso, and f.bin is made from f.iso. The sheet's mode must fit the sector size of
             // its file, 2048 bytes of data in an ISO image and 2352 bytes in a raw BIN.
             make_image(w, "drive_E", "e.iso", "GAMES_1");
             make_image(w, "drive_F", "f.iso", "UTILS_2");
             check(media::make_cue_sheet(w.root / "isos/e.cue", "e.iso", media::TrackMode::mode1_2048));
             check(media::make_raw_bin(w.root / "isos/f.iso", w.root / "isos/f.bin"));
             // The F: line names the BIN and not this sheet. The sheet has the same name apart
             // from its extension and lies in the same directory.
             check(media::make_cue_sheet(w.root / "isos/f.cue", "f.bin", media::TrackMode::mode1_2352));
         }},
        {".. steps from the configuration's directory",
         {{"conf/dosbox.conf",
           "[autoexec]\nmount c ../drive_C\nmount e ../isos/../drive_E\nimgmount f ../isos/f.iso -t iso\n"}},
         "ROOT/conf/dosbox.conf",
         {},
         {{"VOLSWP_DRIVE_C", "ROOT/drive_C"},
          {"VOLSWP_DRIVE_E", "ROOT/drive_E"},
          {"VOLSWP_DRIVE_F", "ROOT/isos/f.iso"}},
         "CD-Rom in drive F: is UTILS 2",
         [](World& w) { make_image(w, "drive_F", "f.iso", "UTILS_2"); }},
        {"an imgmount whose image is missing is an empty drive until the link names one",
         {{"dosbox.conf",
           "[autoexec]\nmount c ROOT/drive_C\nimgmount e ROOT/changer/e.iso -t iso\n"
           "mount f ROOT/drive_F\n"}},
         "ROOT/dosbox.conf",
         {},
         {{"VOLSWP_DRIVE_C", "ROOT/drive_C"},
          {"VOLSWP_DRIVE_E", "ROOT/changer/e.iso"},
          {"VOLSWP_DRIVE_F", "ROOT/drive_F"}},
         "NO DISK IN CD-ROM DRIVE OR CD-ROM NOT READY",
         [](World& w) {
             make_image(w, "drive_E", "e.iso", "GAMES_1");
             fs::create_directories(w.root / "changer");
             // The link points at nothing when the run starts, though the real e.iso already
             // exists beside that target. A missing image behind an imgmount is thus an empty
             // drive here, while the test of faulty configurations has one without any link, which
             // stops the run.
             fs::create_symlink(w.root / "isos/not_there.iso", w.root / "changer/e.iso");
         },
         1,
         [](World& w, int) {
             // Runs before the single key press, which answers the empty-drive screen. The old
             // link has to go first, since create_symlink fails on a name that exists; remove
             // takes away the link and not what it points to.
             fs::remove(w.root / "changer/e.iso");
             fs::create_symlink(w.root / "isos/e.iso", w.root / "changer/e.iso");
         }},
        {"two files: mount -u frees a letter, and a mounted letter keeps its first mount",
         {{"base.conf", "[autoexec]\nmount c ROOT/drive_C\nmount e ROOT/drive_F\nmount f ROOT/drive_F\n"},
          {"node/node.conf", "[autoexec]\nmount -u e\nmount e ROOT/drive_E\nmount f ROOT/drive_E\n"}},
         "ROOT/base.conf:ROOT/node/node.conf",
         {},
         three_drives,
         "CD-Rom in drive F: is UTILS 2"},
        {"lines that are no drive, other sections and other commands",
         {{"dosbox.conf",
           "[sdl]\nmount e ROOT/drive_F\n[autoexec]\n# mount f ROOT/drive_E\n"
           "imgmount d ROOT/hd.img -t hdd\nimgmount a ROOT/floppy.img -t floppy\n"
           "imgmount 2 ROOT/hd.img -t hdd -size 512,63,16,142\nmount c ROOT/drive_C\n"
           "mount e ROOT/drive_E\nmount -t overlay e ROOT/overlay\nmount f ROOT/drive_F\n" +
               fourth_line_on + "[serial]\nmount f ROOT/drive_E\n"}},
         "ROOT/dosbox.conf",
         {},
         three_drives,
         "CD-Rom in drive F: is UTILS 2"},
        // A drive variable may only name the mount's own path, here spelt another way; its
        // letter then takes no label from the line.
        {"a drive variable that agrees with the mount, and a label variable, win over the lines",
         {{"dosbox.conf",
           "[autoexec]\nmount c ROOT/drive_C\nmount e ROOT/drive_E -label WRONG\n"
           "mount f ROOT/drive_F -label CONF\n"}},
         "ROOT/dosbox.conf",
         {{"VOLSWP_DRIVE_E", "ROOT/drive_C/../drive_E/"}, {"VOLSWP_LABEL_F", "VARIABLE"}},
         {{"VOLSWP_DRIVE_C", "ROOT/drive_C"},
          {"VOLSWP_DRIVE_E", "ROOT/drive_E"},
          {"VOLSWP_DRIVE_F", "ROOT/drive_F"},
          {"VOLSWP_LABEL_F", "VARIABLE"}},
         "Disk in CD-Rom Drive is VARIABLE",
         [](World& w) { unknown_disk_in(w, 'F'); },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        const Outcome by_configuration = run_board(c, true);
        const Outcome by_variables = run_board(c, false);
        // A hung run has no meaningful ending to compare. As an ASSERT in the test body it ends
        // the whole test, so the cases after it are not tried.
        ASSERT_FALSE(by_configuration.run.hung);
        expect_exit_status_of_its_ending(by_configuration.run);
        EXPECT_EQ(by_configuration.run.exit_code, by_variables.run.exit_code);
        // Looking in one run is enough, because the screens of the other are compared with these
        // in the next step.
        EXPECT_TRUE(shows(by_configuration.run, c.shown)) << by_configuration.run.last().picture();
        expect_same_screens(by_configuration.run, by_variables.run);
        // A stop line names where its drive comes from, which is all that tells the two apart.
        EXPECT_EQ(without_end_line_time(without_drive_origins(by_configuration.run.err)),
                  without_end_line_time(without_drive_origins(by_variables.run.err)));
        expect_same_files(by_configuration.files, by_variables.files);
    }
}

TEST(DosboxConfiguration, AFaultyConfigurationStopsTheRunWithItsFileAndLineAndNothingChanges) {
    const std::string good = "[autoexec]\nmount c ROOT/drive_C\nmount e ROOT/drive_E\n";
    const struct {
        const char* what;
        std::string text;  // of ROOT/dosbox.conf
        std::string conf;
        // The bare message, without "volswp: " or the line end, because the same text is looked
        // for in three places: the error output, the box on the screen and the drive report's
        // warning.
        std::string stop;
    } cases[] = {
        {"a 1 MB line", good + "mount f /" + std::string(1 << 20, 'x') + "\n", "ROOT/dosbox.conf",
         "ROOT/dosbox.conf line 4: the line is longer than 65536 bytes, too long for a configuration"},
        {"a NUL byte", "[autoexec]\nmount c ROOT/drive_C\nmount e ROOT/drive_E" + std::string(1, '\0') + "\n",
         "ROOT/dosbox.conf", "ROOT/dosbox.conf line 3: a NUL byte in the line"},
        {"a quote never closed", good + "mount f \"ROOT/drive_F\n", "ROOT/dosbox.conf",
         "ROOT/dosbox.conf line 4: mount: a quote is never closed"},
        {"an image that does not exist", good + "imgmount f ROOT/isos/f.iso -t iso\n", "ROOT/dosbox.conf",
         "ROOT/dosbox.conf line 4: imgmount F: no such image: ROOT/isos/f.iso"},
        {"a letter outside A to Z", good + "mount 6 ROOT/drive_F\n", "ROOT/dosbox.conf",
         "ROOT/dosbox.conf line 4: mount: \"6\" is no drive letter (A to Z)"},
        {"a directory that does not exist", good + "\nmount f ROOT/drive_G\n", "ROOT/dosbox.conf",
         "ROOT/dosbox.conf line 5: mount F: no such directory: ROOT/drive_G"},
        {"a fault in the second file", "[autoexec]\nmount f \"open\n", "ROOT/good.conf:ROOT/dosbox.conf",
         "ROOT/dosbox.conf line 2: mount: a quote is never closed"},
        {"a file that is missing", good, "ROOT/good.conf:ROOT/missing.conf",
         "ROOT/missing.conf: cannot be read: No such file or directory"},
        {"a directory for a file", good, "ROOT/drive_E", "ROOT/drive_E: cannot be read: Is a directory"},
        {"a line the other emulators read otherwise, and no VOLSWP_EMULATOR", good + "mount f ROOT/drive_F -t iso\n",
         "ROOT/dosbox.conf",
         "ROOT/dosbox.conf line 4: dosbox-staging reads this line otherwise than dosbox-0.74; "
         "set VOLSWP_EMULATOR to the board's emulator (dosbox-0.74, dosbox-staging, dosbox-staging-0.82, dosbox-x)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        outputs::lay_out_small_board(w);
        write_host_file(w.root / "dosbox.conf", rooted(w, c.text));
        write_host_file(w.root / "good.conf", rooted(w, good));
        w.drive_variables = false;
        w.env["VOLSWP_DOSBOX_CONF"] = rooted(w, c.conf);
        // Taken after the configuration files are written, so the comparison after the run covers
        // them as well as the board.
        const auto before = w.files();

        const RunResult r = w.run();
        ASSERT_FALSE(r.hung);
        EXPECT_EQ(r.exit_code, 1);
        const std::string stop = rooted(w, c.stop);
        EXPECT_EQ(r.err, "volswp: " + stop + "\n");
        // One beep, one key and the end: no "pass" among the events, so the stop came before any
        // update of the board.
        EXPECT_EQ(event_names(r), "beep key exit");
        // The box holds what of the message fits in it.
        EXPECT_NE(r.last().row_text(5).find(stop.substr(0, 76)), std::string::npos) << r.last().picture();
        EXPECT_TRUE(w.files() == before);

        // The report meets the same fault but gives it as a warning on standard output, and its
        // exit status still tells a script that a run would stop. It can use the same world
        // because the stopped run changed nothing.
        const RunResult report = w.run({"--drives"});
        EXPECT_EQ(report.exit_code, 1);
        EXPECT_NE(report.out.find("warning: " + stop + ": a run stops on this"), std::string::npos) << report.out;
    }
}

// The board under the emulator sees the mount: a drive variable may name the mount's own path,
// never another one. The run, the plan and the drive report stop on the same line.
TEST(DosboxConfiguration, ADriveVariableThatNamesAnotherPathThanTheMountStopsTheRun) {
    const std::string conf = "[autoexec]\nmount c ROOT/drive_C\n\nmount e ROOT/drive_E\nmount f ROOT/drive_F\n";
    const struct {
        const char* what;
        std::map<std::string, std::string> variables;
        std::string stop;
    } cases[] = {
        {"a CD drive's letter",
         {{"VOLSWP_DRIVE_F", "ROOT/drive_E"}},
         "F: is mounted by ROOT/dosbox.conf line 5 (ROOT/drive_F) but VOLSWP_DRIVE_F names ROOT/drive_E"},
        {"the board's disk, the first letter in letter order",
         {{"VOLSWP_DRIVE_C", "ROOT/drive_C/RA"}, {"VOLSWP_DRIVE_E", "ROOT/drive_F"}},
         "C: is mounted by ROOT/dosbox.conf line 2 (ROOT/drive_C) but VOLSWP_DRIVE_C names ROOT/drive_C/RA"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        outputs::lay_out_small_board(w);
        write_host_file(w.root / "dosbox.conf", rooted(w, conf));
        w.drive_variables = false;
        w.env["VOLSWP_DOSBOX_CONF"] = (w.root / "dosbox.conf").string();
        for (const auto& [name, value] : c.variables) w.env[name] = rooted(w, value);
        const auto before = w.files();
        // The message gives both paths with the root filled in, the mount's in brackets and the
        // variable's at the end.
        const std::string stop = rooted(w, c.stop);

        const RunResult r = w.run();
        ASSERT_FALSE(r.hung);
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.err, "volswp: " + stop + "\n");
        EXPECT_EQ(event_names(r), "beep key exit");
        EXPECT_NE(r.last().row_text(5).find(stop.substr(0, 40)), std::string::npos) << r.last().picture();
        EXPECT_TRUE(w.files() == before);

        // The plan stops with the run's own message and status, while the report turns the message
        // into a warning on standard output. The files are compared once more after both, since
        // neither may write to the board.
        const RunResult plan = w.run({"--plan"});
        EXPECT_EQ(plan.exit_code, 1);
        EXPECT_EQ(plan.err, "volswp: " + stop + "\n");
        const RunResult report = w.run({"--drives"});
        EXPECT_EQ(report.exit_code, 1);
        EXPECT_NE(report.out.find("warning: " + stop + ": a run stops on this"), std::string::npos) << report.out;
        EXPECT_TRUE(w.files() == before);
    }
}

TEST(DosboxConfiguration, TheDriveReportNamesWhereEachDriveCameFromAndTheLinesThatAreNoDrive) {
    World w;
    outputs::lay_out_small_board(w);
    write_host_file(w.root / "dosbox.conf", rooted(w,
                                                   "[autoexec]\nmount c ROOT/drive_C\nmount e ROOT/drive_E\n"
                                                   "imgmount d ROOT/hd.img -t hdd\nmount e ROOT/drive_F\n"));
    w.drive_variables = false;
    w.env["VOLSWP_DOSBOX_CONF"] = (w.root / "dosbox.conf").string();
    // The configuration has no mount for F:, so this variable is its one source and cannot
    // conflict with a line.
    w.env["VOLSWP_DRIVE_F"] = (w.root / "drive_F").string();
    const RunResult r = w.run({"--drives"});
    // Lines that are no drive and refused mounts are notes, not faults: unlike a faulty
    // configuration they leave the status at 0.
    EXPECT_EQ(r.exit_code, 0) << r.out;
    // Pieces of the report, looked for separately and in no fixed order. The first one ends before
    // the serial number, so its value is not tested.
    for (const char* line : {
             "C:  ROOT/drive_C  directory  ready  label (none)  serial ",
             "  from ROOT/dosbox.conf line 2\n",
             "  from ROOT/dosbox.conf line 3\n",
             "  from VOLSWP_DRIVE_F\n",
             "warning: ROOT/dosbox.conf line 4: imgmount D: a hard-disk image is not a drive\n",
             "warning: ROOT/dosbox.conf line 5: E: is mounted by ROOT/dosbox.conf line 3; the emulator refuses this "
             "mount\n",
             "CD drive 2 (F:): ready",
         })
        EXPECT_NE(r.out.find(rooted(w, line)), std::string::npos) << line << "\n" << r.out;
}

// Under DOSBox-X the report says whether its long names are on (lfn = true, or ver 7 or more,
// whatever the other says); under another emulator's rules it says nothing of them.
TEST(DosboxConfiguration, TheDriveReportSaysWhetherDosboxXsLongNamesAreOn) {
    const std::string on = "\nDOSBox-X long names: on (lfn = true, or ver 7 or more)\n";
    const std::string off = "\nDOSBox-X long names: off (no lfn = true, no ver 7 or more)\n";
    // Without a named emulator an lfn key is enough to have the DOSBox-X line printed, even with
    // the value false. A ver key alone is not: 7.1 by itself gives no line, and 6.22 gives "off"
    // because VOLSWP_EMULATOR names dosbox-x.
    const struct {
        std::string sections;
        std::optional<std::string> emulator;
        std::string line;  // "" for none
    } cases[] = {
        {"[dos]\nlfn = true\n", std::nullopt, on},     {"[dos]\nver = 7.1\nlfn = false\n", std::nullopt, on},
        {"[dos]\nver = 6.22\n", "dosbox-x", off},      {"[dos]\nlfn = false\n", std::nullopt, off},
        {"[dos]\nlfn = true\n", "dosbox-staging", ""}, {"[dos]\nver = 7.1\n", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sections + c.emulator.value_or(""));
        World w;
        outputs::lay_out_small_board(w);
        write_host_file(w.root / "dosbox.conf", c.sections + "[autoexec]\nmount c " + w.drive('C').string() + "\n");
        w.drive_variables = false;
        w.env["VOLSWP_DOSBOX_CONF"] = (w.root / "dosbox.conf").string();
        // An absent value leaves the variable unset, so that the program has to recognise the
        // emulator from the configuration's keys.
        if (c.emulator) w.env["VOLSWP_EMULATOR"] = *c.emulator;
        const RunResult report = w.run({"--drives"});
        ASSERT_FALSE(report.hung);
        // With no line expected, the words "long names" may not appear at all, which excludes both
        // the "on" and the "off" form.
        if (c.line.empty()) EXPECT_EQ(report.out.find("long names"), std::string::npos) << report.out;
        else EXPECT_NE(report.out.find(c.line), std::string::npos) << report.out;
    }
}

TEST(DosboxConfiguration, TheDriveReportOfAHugeConfigurationStaysInSmallMemory) {
    if (sanitized_build) GTEST_SKIP() << "a sanitizer's shadow memory is no measure of the program's own";
    World w;
    outputs::lay_out_small_board(w);
    // Each round mounts E: twice (the second refused, a note) and unmounts it: the map stays
    // small, the lines and the notes do not.
    const std::string round =
        "mount e " + w.drive('E').string() + "\nmount e " + w.drive('E').string() + "\nmount -u e\n";
    // 16 MiB, the same limit for both sizes. The larger file, 49,600,000 bytes or about 47 MiB, is
    // nearly three times as big, so a report that kept the whole text in memory would fail.
    constexpr long most_kib = 16 * 1024;
    for (const std::size_t bytes : {std::size_t{4'800'000}, std::size_t{49'600'000}}) {
        SCOPED_TRACE(bytes);
        {
            // The inner block closes the stream and so flushes it before the program starts;
            // otherwise the run could read a file with its end missing.
            std::ofstream conf(w.root / "huge.conf", std::ios::binary);
            conf << "[autoexec]\nmount c " << w.drive('C').string() << "\n";
            // Writes whole rounds until the size is reached, so the file may go over it by less
            // than one round. Stopping inside a round could leave E: mounted or cut a line short,
            // and the checks below count on neither.
            for (std::size_t written = 0; written < bytes; written += round.size()) conf << round;
        }
        w.drive_variables = false;
        w.env["VOLSWP_DOSBOX_CONF"] = (w.root / "huge.conf").string();
        const RunResult report = w.run({"--drives"});
        ASSERT_FALSE(report.hung);
        EXPECT_NE(report.out.find("C:  " + w.drive('C').string() + "  directory  ready"), std::string::npos)
            << report.out.substr(0, 2000);
        // The list of notes must be cut off with this remark, since each round adds a refused
        // mount.
        EXPECT_NE(report.out.find("more lines like these, not listed"), std::string::npos);
        // Each round ends by unmounting E:, so the final map has no such drive. The leading line
        // end ties the search to the start of a report line; E: may still appear inside the notes.
        EXPECT_EQ(report.out.find("\nE:  "), std::string::npos);
        EXPECT_LT(report.peak_memory_kib, most_kib) << "peak resident memory in KiB";
        RecordProperty("peak_kib_" + std::to_string(bytes), std::to_string(report.peak_memory_kib));
    }
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

// A configuration in each emulator's own form: the run and the plan are those of the equivalent
// drive variables, and the drive report says whose rules read the lines and why.
TEST(DosboxConfiguration, AConfigurationInEachEmulatorsFormGivesThatEmulatorsMap) {
    // Each text must come down to three_drives. In the second, G: is mounted and freed again; in
    // the third, F: first gets drive_E and the later mount with -u moves it to drive_F. A rule
    // read wrongly therefore leaves an extra drive or the wrong disk.
    const struct {
        const char* form;
        std::string text;  // of ROOT/dosbox.conf
        std::map<std::string, std::string> also;
        std::string rules;
    } cases[] = {
        {"dosbox-staging's, recognised by its key: -ro, and lines 0.82 and 0.83 read alike",
         "[dosbox]\nautomount = false\n[autoexec]\nmount c ROOT/drive_C -ro\nmount e ROOT/drive_E -t cdrom\n"
         "mount f ROOT/drive_F -t cdrom -ro\n",
         {},
         "emulator rules: dosbox-staging, recognised by ROOT/dosbox.conf line 2: automount\n"},
        {"dosbox-staging 0.83's: a directory as a CD with -t iso and `L -u`, named by VOLSWP_EMULATOR",
         "[dosbox]\nautomount = false\n[autoexec]\nmount c ROOT/drive_C -ro\nmount g ROOT/drive_E\nmount g -u\n"
         "mount e ROOT/drive_E -t iso\nmount f ROOT/drive_F -t iso -ro\n",
         {{"VOLSWP_EMULATOR", "dosbox-staging"}},
         "emulator rules: dosbox-staging, named by VOLSWP_EMULATOR\n"},
        {"DOSBox-X's: #DOSBOX-X: lines, -t in capitals and the remount of -u",
         "[dos]\nlfn = false\n[autoexec]\nmount c ROOT/drive_C\n#DOSBOX-X: mount e ROOT/drive_E -t CDROM\n"
         "mount f ROOT/drive_E -t cdrom\nmount f ROOT/drive_F -t cdrom -u\n",
         {},
         "emulator rules: dosbox-x, recognised by ROOT/dosbox.conf line 2: lfn\n"},
        {"DOSBox-X's lines without its keys, and VOLSWP_EMULATOR naming it",
         "[autoexec]\nmount c ROOT/drive_C\nmount e ROOT/drive_E -t CDROM\nmount f ROOT/drive_F -nl -t cdrom\n",
         {{"VOLSWP_EMULATOR", "dosbox-x"}},
         "emulator rules: dosbox-x, named by VOLSWP_EMULATOR\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        // Both worlds live through the whole case, because the report, the plan and the run are
        // made one after the other on the same board.
        World by_configuration;
        World by_variables;
        outputs::lay_out_small_board(by_configuration);
        outputs::lay_out_small_board(by_variables);
        write_host_file(by_configuration.root / "dosbox.conf", rooted(by_configuration, c.text));
        by_configuration.drive_variables = false;
        by_configuration.env["VOLSWP_DOSBOX_CONF"] = (by_configuration.root / "dosbox.conf").string();
        // These values are emulator names without ROOT in them, so they go in as they are.
        for (const auto& [name, value] : c.also) by_configuration.env[name] = value;
        by_variables.drive_variables = false;
        for (const auto& [name, value] : three_drives) by_variables.env[name] = rooted(by_variables, value);

        const RunResult report = by_configuration.run({"--drives"});
        EXPECT_EQ(report.exit_code, 0) << report.out;
        EXPECT_NE(report.out.find(rooted(by_configuration, c.rules)), std::string::npos) << report.out;
        // The plans are taken before the runs, while both boards are still as laid out; afterwards
        // they would describe boards already updated.
        const RunResult plan = by_configuration.run({"--plan"});
        const RunResult plan_by_variables = by_variables.run({"--plan"});
        EXPECT_EQ(plan.exit_code, 0) << plan.err;
        EXPECT_EQ(without_drive_origins(plan.out), without_drive_origins(plan_by_variables.out));
        const RunResult run = by_configuration.run();
        const RunResult run_by_variables = by_variables.run();
        ASSERT_FALSE(run.hung);
        EXPECT_EQ(run.exit_code, run_by_variables.exit_code);
        expect_same_screens(run, run_by_variables);
        std::map<std::string, std::string> files = by_configuration.files();
        // The configuration exists in this world alone and would otherwise be listed as a
        // difference.
        files.erase("dosbox.conf");
        expect_same_files(files, by_variables.files());
    }
}

}  // namespace
}  // namespace e2e
