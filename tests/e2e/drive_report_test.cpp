// --drives: the drive map a run would see, checked against the control file, with nothing
// written: each drive set-up gives its line and the exit code says whether a run has what it
// needs.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <functional>

#include "iso_authoring.h"
#include "outputs_fixture.h"

namespace e2e {
namespace {

// Points the control file's second CD drive at another letter by overwriting the 13 characters of
// "DRIVEPATH2 F:" in place, so 'G' gives "DRIVEPATH2 G:" and the rest of the file stays as it was.
// The world must already be laid out with that exact text: if find returns npos, replace throws
// std::out_of_range. Only the control file changes; the drive variables still map the old letter.
void cd_drive_two_is(World& w, char letter) {
    std::string control = w.read("C:\\VOLSWP\\VOLSWP.CTL");
    control.replace(control.find("DRIVEPATH2 F:"), 13, std::string("DRIVEPATH2 ") + letter + ":");
    w.write("C:\\VOLSWP\\VOLSWP.CTL", control);
}

// Each case lays out the same small world, lets `make` spoil or alter one part of it, and runs the
// report once. The expected lines are looked for as substrings, so a report may say more than a
// case lists. Exit code 1 goes with a control file that is missing or that a run would stop on, or
// with a CD drive it names that is unmapped or not ready; a stray variable alone gives a warning
// and still 0.
TEST(DriveReport, EachDriveSetUpGivesItsLinesAndExitCodeAndNothingIsWritten) {
    const struct {
        const char* setup;
        std::function<void(World&)> make;
        int exit_code;
        std::vector<std::string> lines;  // each found in the report, with ROOT for the world's root
    } cases[] = {
        {"directories",
         [](World&) {},
         0,
         {"E:  ROOT/drive_E  directory  ready  label (none)  serial ", "current directory: C:\\",
          "system directory (RA): C:\\RA", "home directory (VOLSWP): C:\\VOLSWP",
          "control file: C:\\VOLSWP\\VOLSWP.CTL (3 disks)", "CD drive 1 (E:): ready", "CD drive 2 (F:): ready"}},
        {"a label",
         [](World& w) { w.env["VOLSWP_LABEL_E"] = "CD_ONE"; },
         0,
         {"E:  ROOT/drive_E  directory  ready  label CD_ONE  serial "}},
        {"a ready ISO image",
         [](World& w) {
             // The image is built from the directory that stood for F:, then takes its place as
             // the drive.
             const std::string failure =
                 media::make_iso_image(w.root / "drive_F", w.root / "two.iso", "CD_TWO", media::IsoNames::joliet);
             ASSERT_EQ(failure, "");
             w.map_drive('F', w.root / "two.iso");
         },
         0,
         {"F:  ROOT/two.iso  ISO image  ready  label CD_TWO  serial ", "CD drive 2 (F:): ready"}},
        {"a ready CUE/BIN image, the BIN named",
         [](World& w) {
             // The BIN is made from the ISO and the sheet names the BIN, so the three steps depend
             // on this order. The drive is then mapped to the BIN, not the sheet, and must still
             // be reported as a CUE/BIN image.
             ASSERT_EQ(media::make_iso_image(w.root / "drive_F", w.root / "two.iso", "CD_TWO", media::IsoNames::plain),
                       "");
             ASSERT_EQ(media::make_raw_bin(w.root / "two.iso", w.root / "two.bin"), "");
             ASSERT_EQ(media::make_cue_sheet(w.root / "two.cue", "two.bin", media::TrackMode::mode1_2352), "");
             w.map_drive('F', w.root / "two.bin");
         },
         0,
         {"F:  ROOT/two.bin  CUE/BIN image  ready  label CD_TWO  serial ", "CD drive 2 (F:): ready"}},
        {"a CUE sheet whose BIN is missing",
         [](World& w) {
             // No two.bin is made here, so the sheet names a file that does not exist.
             ASSERT_EQ(media::make_cue_sheet(w.root / "two.cue", "two.bin", media::TrackMode::mode1_2048), "");
             w.map_drive('F', w.root / "two.cue");
         },
         1,
         {"F:  ROOT/two.cue  CUE/BIN image  not ready: BIN file missing, or sheet or BIN damaged or unreadable",
          "warning: CD drive 2 (F:) is not ready: BIN file missing"}},
        {"a CUE sheet whose BIN is a FIFO, which is never opened",
         [](World& w) {
             // Opening a FIFO for reading normally waits for a writer, and none ever comes here,
             // so a report that opened the BIN would hang instead of giving its line.
             ASSERT_EQ(media::make_cue_sheet(w.root / "two.cue", "two.bin", media::TrackMode::mode1_2048), "");
             ASSERT_EQ(::mkfifo((w.root / "two.bin").c_str(), 0600), 0);
             w.map_drive('F', w.root / "two.cue");
         },
         1,
         {"F:  ROOT/two.cue  CUE/BIN image  not ready: BIN file ROOT/two.bin: a FIFO, not a file",
          "warning: CD drive 2 (F:) is not ready: BIN file ROOT/two.bin: a FIFO"}},
        {"a FIFO as the drive's path",
         [](World& w) {
             ASSERT_EQ(::mkfifo((w.root / "f.fifo").c_str(), 0600), 0);
             w.map_drive('F', w.root / "f.fifo");
         },
         1,
         {"F:  ROOT/f.fifo  not a drive  not ready: neither a directory, an image nor an optical device"}},
        {"a dangling link",
         [](World& w) {
             // create_symlink does not need its target to exist, which is how the link comes to
             // lead nowhere.
             fs::create_symlink(w.root / "images/gone.iso", w.root / "drive-f.iso");
             w.map_drive('F', w.root / "drive-f.iso");
         },
         1,
         {"F:  ROOT/drive-f.iso  link to nothing  not ready: missing",
          "warning: CD drive 2 (F:) is not ready: missing"}},
        {"a damaged image",
         [](World& w) {
             // The temporary stream closes at the end of this statement, so the text is on disk
             // before the drive is mapped.
             std::ofstream(w.root / "bad.iso") << "not an image";
             w.map_drive('F', w.root / "bad.iso");
         },
         1,
         {"F:  ROOT/bad.iso  ISO image  not ready: damaged or unreadable image"}},
        {"a lower-case letter and an unmapped CD drive",
         [](World& w) {
             cd_drive_two_is(w, 'G');
             // The path is a good directory, so the lower-case letter is the only thing wrong with
             // the variable. It does not count as a mapping for G:, hence both warnings.
             w.env["VOLSWP_DRIVE_g"] = (w.root / "drive_F").string();
         },
         1,
         {"warning: CD drive 2 (G:) of the control file has no variable VOLSWP_DRIVE_G",
          "warning: VOLSWP_DRIVE_g: the drive letter must be upper case"}},
        {"misspelt prefixes and a letter outside A to Z",
         [](World& w) {
             // None of the three touches E: or F:, which stay mapped and ready, so the exit code
             // stays 0.
             w.env["VOLSWP_DRIV_G"] = "/x";
             w.env["VOLSWP_LABELG"] = "X";
             w.env["VOLSWP_DRIVE_1"] = "/x";
         },
         0,
         {"warning: VOLSWP_DRIV_G: misspelt", "warning: VOLSWP_LABELG: misspelt",
          "warning: VOLSWP_DRIVE_1: the drive letter must be one of A to Z"}},
        // The drive lines a run stops on in set-up.
        {"a gap in the drive numbers",
         [](World& w) { w.write("C:\\VOLSWP\\VOLSWP.CTL", w.read("C:\\VOLSWP\\VOLSWP.CTL") + "DRIVEPATH4 G:\r\n"); },
         1,
         {"warning: VOLSWP.CTL has no DRIVEPATH3 line but DRIVEPATH4 on line "}},
        {"a letter in quotes",
         [](World& w) {
             // The quote is the first character after the space, and it is what the warning shows
             // in place of a letter.
             std::string control = w.read("C:\\VOLSWP\\VOLSWP.CTL");
             control.replace(control.find("DRIVEPATH2 F:"), 13, "DRIVEPATH2 \"F:\"");
             w.write("C:\\VOLSWP\\VOLSWP.CTL", control);
         },
         1,
         {"warning: VOLSWP.CTL line ", ": DRIVEPATH2 gives no drive letter A to Z ('\"'): a run stops on this"}},
        {"one letter for two drives",
         [](World& w) { cd_drive_two_is(w, 'E'); },
         1,
         {": CD drives 1 and 2 are both E:: a run stops on this, changing nothing", "CD drive 1 (E:): ready"}},
        {"no RA and no control file",
         [](World& w) {
             // Both are taken away in one case, to show that the report goes on to the second
             // fault after the first.
             w.env.erase("RA");
             fs::remove(w.host("C:\\VOLSWP\\VOLSWP.CTL"));
         },
         1,
         {"warning: RA is not set", "warning: control file C:\\VOLSWP\\VOLSWP.CTL cannot be read (error 53)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setup);
        // A new world for each case keeps variables, mapped drives and edited control files from
        // leaking into the next.
        World w;
        outputs::lay_out_small_board(w);
        c.make(w);
        // Taken after `make`, so that the images, links and FIFOs the case itself creates are not
        // counted as changes by the report.
        const auto before = w.files();
        // A report opens nothing that can block: one that does meets the hang guard.
        const RunResult r = w.run({"--drives"});
        // This stands in the test's own body, so a hang ends the whole test and the remaining
        // cases do not run.
        ASSERT_FALSE(r.hung);
        EXPECT_EQ(r.exit_code, c.exit_code) << r.out;
        for (std::string line : c.lines) {
            // A line can name the root more than once, as the one with both ROOT/two.cue and
            // ROOT/two.bin does, so the replacement repeats until none is left. `line` is a copy,
            // and the table keeps its placeholder.
            for (auto root = line.find("ROOT"); root != std::string::npos; root = line.find("ROOT"))
                line.replace(root, 4, w.root.string());
            EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
        }
        EXPECT_TRUE(r.snapshots.empty());
        EXPECT_EQ(w.files(), before);
    }
}

}  // namespace
}  // namespace e2e
