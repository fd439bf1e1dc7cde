// Text from outside (a disk's volume label, a label variable, an image's host path, RA, a
// configuration file's path) never reaches the terminal as it is: what the program writes to
// standard output and standard error is UTF-8 without control characters, each such byte shown
// as \xHH, on a pipe and on a terminal alike.
#include <gtest/gtest.h>

#include <fstream>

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

}  // namespace
}  // namespace e2e
