// The line a stopped run leaves on standard error: the error number or the set-up message's
// cause, what was being done, the DOS path, the host path and the host's reason.
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "fault_board.h"
#include "iso_authoring.h"
#include "setup_fixture.h"
#include "world.h"

namespace e2e {
namespace {

using namespace setup_tests;

// One row of the table below. The loop lays out the good board first, so arrange only has to spoil
// one thing, or lay out another board over it. The line is kept without the program's "volswp: "
// prefix and the final newline, which the loop adds.
struct Stop {
    const char* what;
    std::function<void(World&)> arrange;  // on the good board with its disk in drive E:
    // The whole stop line; "<C>" stands for drive C:'s host directory.
    std::string line;
    // Comes last with a default, so a row that needs no limit leaves it out of its braces.
    int open_files_limit = 0;  // for the run, when not 0
};

// Turns a row's expected line into the one for this world, whose root differs from run to run.
// With the root /tmp/w, "(<C>/x.lax)" becomes "(/tmp/w/drive_C/x.lax)".
std::string with_host_paths(std::string text, const World& w) {
    const std::string c = (w.root / "drive_C").string();
    // Each search starts behind the path just put in: in that example the mark is at 1, the path
    // is 14 long, so the next search begins at 15. A root that itself contained the mark would
    // otherwise be replaced without end.
    for (std::size_t at = text.find("<C>"); at != std::string::npos; at = text.find("<C>", at + c.size()))
        text.replace(at, 3, c);
    return text;
}

// A header directory on an ISO image, where nothing can be written.
void header_directory_on_image(World& w) {
    const fs::path tree = w.root / "trees" / "hdr";
    fs::create_directories(tree / "files" / "hdr");
    // Three files, because set-up refuses a directory with fewer (the last row below). The run
    // thus gets as far as opening FDB1.HDR for update, the step that must fail here.
    for (const char* name : {"fdb1.hdr", "fdb2.hdr", "fdb3.hdr"})
        std::ofstream(tree / "files" / "hdr" / name, std::ios::binary) << header_file(2, 33);
    const fs::path image = w.root / "hdr.iso";
    // An empty string means the image was made. The function returns nothing, so a failure is
    // thrown, which fails the test instead of running it without the image.
    if (const std::string failure = media::make_iso_image(tree, image, "HDR", media::IsoNames::plain); !failure.empty())
        throw std::runtime_error(failure);
    w.map_drive('I', image);
    // The second layout of this world: it replaces the default board with one whose file base, and
    // so its HDR directory, is on the image.
    Board b = good_board();
    b.config.file_base = "I:\\FILES\\";
    lay_out_good_board(w, b);
}

const std::string ctl = "<C>/VOLSWP/VOLSWP.CTL";

// Every row runs in a world of its own, so no damage carries over to the next. Lines are compared
// byte for byte, so the letter case of the host path counts too: C:\X.LAX is expected as x.lax.
TEST(StopLine, EachClassOfStopNamesItsCause) {
    const Stop stops[] = {
        // The error numbers.
        {"53: a command interpreter that makes no output file", [](World& w) { w.env["COMSPEC"] = "/bin/true"; },
         "error 53 opening C:\\X.LAX (<C>/x.lax): file not found"},
        // An older run's scratch file is there: it is not read as this command's output.
        {"5: a command interpreter that is killed",
         [](World& w) {
             const fs::path killed = w.root / "killed.sh";
             // The script's shell sends signal 9 to itself, so the interpreter starts properly but
             // ends without an exit status of its own.
             std::ofstream(killed, std::ios::binary) << "#!/bin/sh\nkill -KILL $$\n";
             fs::permissions(killed, fs::perms::owner_all);
             w.env["COMSPEC"] = killed.string();
             // Names another system directory, so a run that took this old file for the command's
             // output would go on to C:\ELSEWHERE and not stop with the expected line.
             w.write("C:\\x.lax", "RA=C:\\ELSEWHERE\r\n");
         },
         "error 5 running set>x.lax: the command interpreter was killed by signal 9"},
        {"67: too few descriptors for the first command's output file", [](World&) {},
         "error 67 replacing C:\\X.LAX (<C>/x.lax): Too many open files", 6},
        {"76: the system directory is not there", [](World& w) { w.env["RA"] = "C:\\NOBOARD"; },
         "error 76 opening C:\\NOBOARD\\CONFIG.RA (<C>/NOBOARD/CONFIG.RA): path not found"},
        {"75: a header file refused",
         [](World& w) {
             // Area 2 on the disk in the drive: its header file is opened by the pass, not by set-up.
             Board b = good_board();
             // Index 1 is area 2. It moves from group 30 to 12, the group of the control file's
             // only disk entry.
             b.areas[1].group = 12;
             lay_out_good_board(w, b);
             fault::load_shim(w);
             w.env["VOLSWP_SHIM_EACCES"] = "/FDB2.HDR";
         },
         "error 75 opening C:\\RA\\FILES\\HDR\\FDB2.HDR (<C>/RA/FILES/HDR/FDB2.HDR) for update: Permission denied"},
        {"57: a header file that cannot be read",
         [](World& w) {
             fault::load_shim(w);
             w.env["VOLSWP_SHIM_EIO"] = "/FDB1.HDR";
         },
         "error 57 reading C:\\RA\\FILES\\HDR\\FDB1.HDR (<C>/RA/FILES/HDR/FDB1.HDR): Input/output error"},
        {"70: the header directory on an image", header_directory_on_image,
         "error 70 opening I:\\FILES\\HDR\\FDB1.HDR for update: the drive cannot be written"},
        {"61: the disk-state file on a full disk",
         [](World& w) {
             fault::load_shim(w);
             w.env["VOLSWP_SHIM_ENOSPC"] = "disks.vsw";
         },
         "error 61 replacing C:\\VOLSWP\\DISKS.VSW (<C>/VOLSWP/disks.vsw): No space left on device"},
        {"57: a write that makes no progress",
         [](World& w) {
             // The same file and step as in the row before, but another fault, so the number must
             // change from 61 to 57.
             fault::load_shim(w);
             w.env["VOLSWP_SHIM_NO_PROGRESS"] = "disks.vsw";
         },
         "error 57 replacing C:\\VOLSWP\\DISKS.VSW (<C>/VOLSWP/disks.vsw): Input/output error"},
        {"62: a disk-state file that ends early", [](World& w) { w.write("C:\\VOLSWP\\disks.vsw", " 3 \r\n"); },
         "error 62 reading C:\\VOLSWP\\DISKS.VSW (<C>/VOLSWP/disks.vsw): input past the end of the file"},
        {"64: a tab in a probe path",
         [](World& w) {
             // The entry with the tab stands before the one whose disk is in E:, so its probe path
             // is tried first. The \t is one tab byte, with no backslash after DISK; the expected
             // line shows that byte as the four characters \x09.
             w.write("C:\\VOLSWP\\VOLSWP.CTL",
                     dos_lines({"DRIVEPATH1 E:", "AREA40 DISK\tX\\ID.TXT@TAB", "AREA12 SHARE\\INDEX.TXT@ONE"}));
         },
         // A name that is no DOS name has no host path; the tab in it is shown, not sent.
         "error 64 opening E:\\DISK\\x09X\\ID.TXT: bad file name"},
        {"51: a link loop",
         [](World& w) {
             // The real file must go first, since a link cannot be made over an existing name. The
             // new link then points to itself.
             fs::remove(w.host("C:\\RA\\FILES.RA"));
             fs::create_symlink(w.host("C:\\RA\\FILES.RA"), w.host("C:\\RA\\FILES.RA"));
         },
         "error 51 opening C:\\RA\\FILES.RA (<C>/RA/files.ra) for update: Too many levels of symbolic links"},
        {"5: an entry without @",
         [](World& w) { w.write("C:\\VOLSWP\\VOLSWP.CTL", good_control_file("AREA5 X\\Y.TXT")); },
         "error 5: VOLSWP.CTL line 4 has no \"@\" between probe path and description"},
        {"5: a bare DRIVEPATH", [](World& w) { w.write("C:\\VOLSWP\\VOLSWP.CTL", good_control_file("DRIVEPATH")); },
         "error 5: VOLSWP.CTL line 4: DRIVEPATH without a drive number"},
        {"6: a group number out of range",
         [](World& w) { w.write("C:\\VOLSWP\\VOLSWP.CTL", good_control_file("GROUP40000 X@Y")); },
         "error 6: VOLSWP.CTL line 4: group number 40000 is out of range"},
        // The set-up messages.
        {"RA not set", [](World& w) { w.env.erase("RA"); },
         "RA is not set in the environment (the board's system directory)"},
        {"CONFIG.RA missing", [](World& w) { fs::remove(w.host("C:\\RA\\CONFIG.RA")); },
         "C:\\RA\\CONFIG.RA (<C>/RA/CONFIG.RA) is missing or empty"},
        {"no control file", [](World& w) { fs::remove(w.host("C:\\VOLSWP\\VOLSWP.CTL")); },
         "no VOLSWP.CTL at C:\\VOLSWP\\VOLSWP.CTL (<C>/VOLSWP/volswp.ctl) nor anywhere on drive C: (an empty one "
         "counts as none)"},
        {"too many disk entries",
         [](World& w) {
             std::vector<std::string> lines = {"DRIVEPATH1 E:"};
             // 41 entries, one more than the limit of 40.
             for (int n = 1; n <= 41; ++n) lines.push_back("AREA" + std::to_string(n) + " D\\ID.TXT@DISK");
             w.write("C:\\VOLSWP\\VOLSWP.CTL", dos_lines(lines));
         },
         "C:\\VOLSWP\\VOLSWP.CTL (" + ctl + ") has more than 40 disk entries"},
        {"no header directory and no HDRPATH", [](World& w) { fs::remove_all(w.host("C:\\RA\\FILES\\HDR")); },
         "no header directory: error 76 opening C:\\RA\\FILES\\HDR\\FDB1.HDR (<C>/RA/FILES/HDR/FDB1.HDR): path not "
         "found; VOLSWP.CTL has no HDRPATH line"},
        {"no header directory, nor at HDRPATH",
         [](World& w) {
             // Both places must fail: the usual directory is removed and HDRPATH names one that
             // does not exist, so the line has to give both errors.
             fs::remove_all(w.host("C:\\RA\\FILES\\HDR"));
             w.write("C:\\VOLSWP\\VOLSWP.CTL", good_control_file("HDRPATH C:\\NOWHERE"));
         },
         "no header directory: error 76 opening C:\\RA\\FILES\\HDR\\FDB1.HDR (<C>/RA/FILES/HDR/FDB1.HDR): path not "
         "found; nor at HDRPATH: error 76 opening C:\\NOWHERE\\FDB1.HDR (<C>/NOWHERE/FDB1.HDR): path not found"},
        {"too few header files",
         [](World& w) {
             // FDB1.HDR stays, so the directory is still found and the count of its files is what
             // stops the run.
             fs::remove(w.host("C:\\RA\\FILES\\HDR\\FDB2.HDR"));
             fs::remove(w.host("C:\\RA\\FILES\\HDR\\FDB3.HDR"));
         },
         "C:\\RA\\FILES\\HDR (<C>/RA/FILES/HDR) holds 1 header file (FDB*.HDR), at least 3 are needed"},
    };
    for (const Stop& s : stops) {
        SCOPED_TRACE(s.what);
        // Only the row with the descriptor limit is left out of a sanitized build.
        if (s.open_files_limit > 0 && sanitized_build) continue;
        World w;
        lay_out_good_board(w);
        // After the layout, which would otherwise write back the files a row removes or changes.
        s.arrange(w);
        RunOptions o;
        o.open_files_limit = s.open_files_limit;
        const RunResult r = w.run(o);
        ASSERT_FALSE(r.hung);
        // The stop line comes last, after any message of the command interpreter, and only once.
        const std::string line = "volswp: " + with_host_paths(s.line, w) + "\n";
        // Guards the subtraction below: with a shorter text it would wrap round, and substr would
        // throw instead of showing what was written.
        ASSERT_GE(r.err.size(), line.size()) << r.err;
        EXPECT_EQ(r.err.substr(r.err.size() - line.size()), line) << r.err;
        // The first prefix found must be the one that opens the last line. With 100 bytes of
        // output and a line of 60, it must be at 40; an earlier one would mean a second message of
        // the program.
        EXPECT_EQ(r.err.find("volswp: "), r.err.size() - line.size()) << r.err;
    }
}

}  // namespace
}  // namespace e2e
