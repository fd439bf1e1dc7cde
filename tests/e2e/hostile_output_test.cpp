// Text from outside (a disk's volume label, a label variable, an image's host path, RA, a
// configuration file's path) never reaches the terminal as it is: what the program writes to
// standard output and standard error is UTF-8 without control characters, each such byte shown
// as \xHH, on a pipe and on a terminal alike.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <tuple>

#include "outputs_fixture.h"
#include "raw_iso.h"
#include "terminal_run.h"

namespace e2e {
namespace {

// What the first byte of `text` that a terminal could obey, or that is no UTF-8, is and where;
// "" when there is none. Line feeds end lines and are text.
std::string first_control(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        const auto where = [&](const char* what) { return std::string(what) + " at " + std::to_string(i); };
        if (b == '\n' || (b >= 0x20 && b < 0x7F)) {
            ++i;
            continue;
        }
        if (b < 0x20 || b == 0x7F) return where("a C0 control or DEL");
        const std::size_t n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
        if (n == 0 || b > 0xF4 || i + n > text.size()) return where("no UTF-8");
        std::uint32_t c = b & (0x7F >> n);
        for (std::size_t k = 1; k < n; ++k) {
            const auto t = static_cast<unsigned char>(text[i + k]);
            if ((t & 0xC0) != 0x80) return where("no UTF-8");
            c = c << 6 | (t & 0x3F);
        }
        const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (c < least[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return where("no UTF-8");
        if (c < 0xA0) return where("a C1 control");
        i += n;
    }
    return "";
}

const std::string hostile = "A\x1b]0;OWNED\x07\x1b[2J";
const std::string hostile_shown = "A\\x1b]0;OWNED\\x07\\x1b[2J";

TEST(HostileOutput, TheDriveReportShowsOutsideBytesAndSendsNone) {
    World w;
    outputs::lay_out_small_board(w);
    // E: a disk whose volume identifier holds a terminal's title sequence and a clear screen,
    // F: a directory with such a label variable, G: an image whose host path holds one, H: a
    // label with a raw C1 byte; RA names a system directory with a control byte in it.
    raw_iso::write(w.root / "e.iso", hostile, {{"ID.TXT;1", "e\r\n"}});
    w.map_drive('E', w.root / "e.iso");
    w.env["VOLSWP_LABEL_F"] = hostile;
    const std::string odd_name = "g\x1b]0;OWNED\x07.iso";
    raw_iso::write(w.root / odd_name, "G_DISK", {{"ID.TXT;1", "g\r\n"}});
    w.map_drive('G', w.root / odd_name);
    raw_iso::write(w.root / "h.iso",
                   "H\x9b"
                   "31m",
                   {{"ID.TXT;1", "h\r\n"}});
    w.map_drive('H', w.root / "h.iso");
    w.env["RA"] = "C:\\R\x1b[5mA";

    const RunResult r = w.run({"--drives"});
    ASSERT_FALSE(r.hung);
    EXPECT_EQ(first_control(r.out), "") << r.out;
    EXPECT_EQ(first_control(r.err), "") << r.err;
    for (const std::string& shown :
         {"ISO image  ready  label " + hostile_shown + "  serial",
          "directory  ready  label " + hostile_shown + "  serial",
          (w.root / "g\\x1b]0;OWNED\\x07.iso").string() + "  ISO image  ready", std::string("label H\\x9b31m  serial"),
          std::string("system directory (RA): C:\\R\\x1b[5MA")})
        EXPECT_NE(r.out.find(shown), std::string::npos) << shown << "\n" << r.out;
}

// A DOSBox configuration whose path holds a terminal's title sequence, and a line the run
// stops on: the stop line names the file.
void lay_out_hostile_configuration(World& w) {
    outputs::lay_out_small_board(w);
    const fs::path conf = w.root / "dosbox\x1b]0;OWNED\x07.conf";
    std::ofstream(conf) << "[autoexec]\nmount e \"/never closed\n";
    w.env["VOLSWP_DOSBOX_CONF"] = conf.string();
}

TEST(HostileOutput, TheStopLineShowsAConfigurationPathsControlBytes) {
    World w;
    lay_out_hostile_configuration(w);
    const RunResult r = w.run();
    ASSERT_FALSE(r.hung);
    EXPECT_EQ(first_control(r.out), "") << r.out;
    EXPECT_EQ(r.err, "volswp: " + (w.root / "dosbox\\x1b]0;OWNED\\x07.conf").string() +
                         " line 2: mount: a quote is never closed\n");
}

TEST(HostileOutput, OnATerminalTheSequenceNeverReachesIt) {
    World w;
    lay_out_hostile_configuration(w);
    TerminalRun run(w, {});
    ASSERT_TRUE(run.wait_for_key_wait());
    run.type("x");
    int status = 0;
    ASSERT_TRUE(run.wait_for_end(status));
    // The live screen draws with its own sequences (CSI); no operating-system command, and so
    // no title, comes from the outside text.
    EXPECT_EQ(run.output.find("\x1b]"), std::string::npos);
    EXPECT_EQ(run.output.find("OWNED\x07"), std::string::npos);
    EXPECT_NE(run.output.find("dosbox\\x1b]0;OWNED\\x07.conf line 2: mount: a quote is never closed"),
              std::string::npos)
        << run.output;
}

// The lines of a text, each without its end.
std::vector<std::string> lines_in(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A line that only a line feed from outside could have begun.
std::string forged_line(const std::string& text) {
    for (const std::string& line : lines_in(text))
        if (line.starts_with("X ") || line.starts_with("area 9") || line.starts_with("total: 9")) return line;
    return "";
}

// Fields with line feeds (an area name, a disk's description with a CR, as a control file's
// line cannot hold a line feed, a label variable, a drive's host path) against the same
// fields with blanks: every report has the same lines, the line feeds shown where the
// blanks are, and no line of them is forged.
TEST(HostileOutput, ALineFeedFromOutsideMakesNoLineOfItsOwn) {
    struct Outcome {
        RunResult plan, drives, end, run;
    };
    const auto run_with = [](const std::string& feed, const std::string& cr) {
        World w;
        Board b = outputs::small_board({{10, "ONE\\ID.TXT", "GAMES" + cr + "1"}, outputs::utils, outputs::cdrom});
        b.areas[0].name = "Games" + feed + "area 9 X" + feed + "total: 9";
        lay_out(w, b);
        insert_disk(w, 'E', outputs::games);
        insert_disk(w, 'F', outputs::utils);
        w.env["VOLSWP_LABEL_F"] = "F" + feed + "X F";
        // G: an empty directory whose host path holds the line feed.
        const fs::path g = w.root / ("g" + feed + "X G");
        fs::create_directories(g);
        w.map_drive('G', g);
        Outcome o{w.run({"--plan"}), w.run({"--drives"}), {}, {}};
        o.end = run_to_end(w);
        // The run stops at drive E:, a directory of that name holding none of the disks.
        fs::remove_all(w.drive('E'));
        w.map_drive('E', g);
        o.run = w.run();
        return o;
    };
    const Outcome plain = run_with(" ", " ");
    const Outcome fed = run_with("\n", "\r");
    for (const auto& [what, with_blanks, with_feeds] :
         {std::tuple{"--plan", plain.plan.out, fed.plan.out}, std::tuple{"--drives", plain.drives.out, fed.drives.out},
          std::tuple{"the stop line", plain.run.err, fed.run.err}}) {
        SCOPED_TRACE(what);
        EXPECT_EQ(lines_in(with_feeds).size(), lines_in(with_blanks).size()) << with_feeds;
        EXPECT_EQ(forged_line(with_feeds), "") << with_feeds;
        EXPECT_EQ(first_control(with_feeds), "") << with_feeds;
        EXPECT_NE(with_feeds.find("\\x0a"), std::string::npos) << with_feeds;
    }
    EXPECT_NE(fed.plan.out.find("area 1 Games\\x0aarea 9 X\\x0atotal: 9, group 10"), std::string::npos) << fed.plan.out;
    EXPECT_NE(fed.plan.out.find("entry 1 (line 4) GAMES\\x0d1;"), std::string::npos) << fed.plan.out;
    EXPECT_NE(fed.drives.out.find("label F\\x0aX F  serial"), std::string::npos) << fed.drives.out;
    EXPECT_NE(fed.drives.out.find("/g\\x0aX G  directory  ready"), std::string::npos) << fed.drives.out;
    EXPECT_EQ(fed.plan.exit_code, plain.plan.exit_code);
    // The end line names the disk by its description, the CR shown.
    EXPECT_EQ(fed.end.exit_code, 0) << fed.end.err;
    ASSERT_EQ(lines_in(fed.end.err).size(), 1u) << fed.end.err;
    EXPECT_NE(fed.end.err.find(" E: GAMES\\x0d1 full update;"), std::string::npos) << fed.end.err;
    EXPECT_EQ(first_control(fed.end.err), "") << fed.end.err;
    EXPECT_EQ(fed.run.exit_code, 1);
    ASSERT_EQ(lines_in(fed.run.err).size(), 1u) << fed.run.err;
    EXPECT_NE(fed.run.err.find("/g\\x0aX G, from VOLSWP_DRIVE_E)"), std::string::npos) << fed.run.err;
}

}  // namespace
}  // namespace e2e
