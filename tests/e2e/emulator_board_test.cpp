// A board whose configuration is in one emulator's own form: the drive map `volswp --drives`
// reports is the one that emulator, run headless on the same configuration, shows with DIR
// (the same letters, each with the same names at its root), and the plan and the run take it.
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "dosbox_run.h"
#include "outputs_fixture.h"
#include "world.h"

namespace e2e {
namespace {

std::string rooted(const World& w, std::string text) {
    for (std::size_t at = text.find("ROOT"); at != std::string::npos; at = text.find("ROOT", at))
        text.replace(at, 4, w.root.string());
    return text;
}

std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

using Drives = std::map<char, std::set<std::string>>;

// The letters DOS in the emulator may see, past those the board's configuration mounts; L: is
// where the batch lists them.
constexpr std::string_view listed_letters = "CDEFGHIJK";

struct BoardForm {
    names::Emulator emulator;
    std::string conf;  // ROOT/dosbox.conf
    std::map<std::string, std::string> also;
};

void PrintTo(const BoardForm& form, std::ostream* out) { *out << names::emulator_test_name(form.emulator); }

class EmulatorBoards : public ::testing::TestWithParam<BoardForm> {};

TEST_P(EmulatorBoards, TheDriveReportGivesTheMapTheEmulatorShows) {
    World w;
    outputs::lay_out_small_board(w);
    fs::create_directories(w.root / "home");
    fs::create_directories(w.root / "listings");
    const dosbox_run::Emulator emulator = dosbox_run::find_emulator(GetParam().emulator, w.root / "home");
    if (!dosbox_run::runnable(emulator)) return;
    const std::string conf = rooted(w, GetParam().conf);
    dosbox_run::write_file(w.root / "dosbox.conf", conf);

    // The emulator runs on the board's configuration, its own sections before it and the
    // listings after its [autoexec] lines.
    std::string batch = "mount l " + (w.root / "listings").string() + "\nl:\n";
    for (const char letter : listed_letters) batch += std::string("dir ") + letter + ":\\ > L:\\" + letter + ".TXT\n";
    dosbox_run::write_file(w.root / "emulator.conf", emulator.conf_head + conf + batch + "exit\n");
    const dosbox_run::EmulatorRun run = dosbox_run::run_headless(emulator, w.root / "emulator.conf", w.root / "home");
    ASSERT_TRUE(run.finished) << dosbox_run::emulator_hung(run.messages);
    Drives shown;
    for (const char letter : listed_letters) {
        const std::string listing = dosbox_run::read_file(w.root / "listings" / (std::string(1, letter) + ".TXT"));
        if (listing.find("Directory of") == std::string::npos) continue;
        std::set<std::string>& names = shown[letter];
        for (const std::string& entry : dosbox_run::parse_dir_output(listing))
            names.insert(entry.substr(0, entry.find(' ')));
    }
    ASSERT_TRUE(shown.contains('C')) << emulator.name << " shows no C:; its messages:\n" << run.messages;

    w.drive_variables = false;
    w.env["VOLSWP_DOSBOX_CONF"] = (w.root / "dosbox.conf").string();
    for (const auto& [name, value] : GetParam().also) w.env[name] = value;
    const RunResult report = w.run({"--drives"});
    ASSERT_EQ(report.exit_code, 0) << report.out << report.err;
    // "E:  /tmp/.../drive_E  directory  ready  label ...  from ..."
    static const std::regex drive_line(R"(([A-Z]):  (.+?)  .*)");
    Drives reported;
    std::istringstream lines(report.out);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (!std::regex_match(line, m, drive_line) || listed_letters.find(m[1].str()[0]) == std::string::npos) continue;
        std::set<std::string>& names = reported[m[1].str()[0]];
        for (const fs::directory_entry& e : fs::directory_iterator(m[2].str()))
            names.insert(upper(e.path().filename().string()));
    }
    EXPECT_EQ(reported, shown) << emulator.name << "'s drives, against volswp's report:\n" << report.out;

    const RunResult plan = w.run({"--plan"});
    EXPECT_EQ(plan.exit_code, 0) << plan.out << plan.err;
    EXPECT_NE(plan.out.find("F:"), std::string::npos) << plan.out;
    const RunResult board_run = w.run();
    ASSERT_FALSE(board_run.hung);
    EXPECT_EQ(board_run.exit_code, 0) << board_run.err;
}

// A disk in a host directory drive is known by its probe path written as DOS under the board's
// emulator shows the probe file (VOLSWP_EMULATOR names it), and not by another emulator's form.
TEST(EmulatorBoardNames, AProbePathIsTheNameTheBoardsEmulatorShows) {
    const struct {
        std::string emulator;
        std::string host_name;
        std::string probe;
        bool found;  // the disk in drive 1
    } cases[] = {
        {"dosbox-x", "x+y.txt", "X_Y~1.TXT", true},
        {"dosbox-0.74", "x+y.txt", "X_Y~1.TXT", false},
        {"dosbox-x", "a.b.c", "A~1.C", true},
        {"dosbox-staging-0.82", "a.b.c", "A~1.C", false},
        {"dosbox-0.74", "x y.txt", "XY~1.TXT", true},
        {"dosbox-staging", "caf\xC3\xA9.txt", "CAF\x82.TXT", true},
        {"dosbox-x", "caf\xC3\xA9.txt", "CAF\x82.TXT", true},
        {"dosbox-staging-0.82", "caf\xC3\xA9.txt", "CAF\x82.TXT", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.emulator + " " + c.probe);
        World w;
        const Disk disk{10, "ONE\\" + c.probe, "GAMES 1"};
        lay_out(w, outputs::small_board({disk, outputs::utils, outputs::cdrom}, 1));
        dosbox_run::write_file(w.drive('E') / "ONE" / c.host_name, "probe\r\n");
        w.env["VOLSWP_EMULATOR"] = c.emulator;
        const RunResult run = w.run({"/FAST"});
        ASSERT_FALSE(run.hung);
        // A run that finds no disk of the control file in the drive leaves no disk state.
        const std::map<std::string, std::string> files = w.files();
        const auto state = files.find("drive_C/VOLSWP/disks.vsw");
        if (c.found) {
            ASSERT_NE(state, files.end()) << run.err;
            EXPECT_EQ(state->second, disk_state(1, 0)) << run.err;
        } else {
            EXPECT_EQ(state, files.end()) << run.err;
        }
    }
}

std::string form_name(const ::testing::TestParamInfo<BoardForm>& info) {
    return names::emulator_test_name(info.param.emulator);
}

INSTANTIATE_TEST_SUITE_P(
    Emulators, EmulatorBoards,
    ::testing::Values(
        BoardForm{names::Emulator::dosbox_074,
                  "[autoexec]\nmount c ROOT/drive_C\nmount e ROOT/drive_E -t cdrom\nmount f ROOT/drive_F -t cdrom\n",
                  {}},
        // -ro, which 0.74 refuses on imgmount, and a mount taken away again.
        BoardForm{names::Emulator::dosbox_staging_082,
                  "[autoexec]\nmount c ROOT/drive_C -ro\nmount e ROOT/drive_E -t cdrom -ro\nmount g ROOT/drive_F\n"
                  "mount -u g\nmount f ROOT/drive_F -t cdrom\n",
                  {{"VOLSWP_EMULATOR", "dosbox-staging-0.82"}}},
        // Recognised by its lfn key: a #DOSBOX-X: line, -t in capitals and the remount of -u.
        BoardForm{names::Emulator::dosbox_x,
                  "[dos]\nlfn = false\n\n[autoexec]\nmount c ROOT/drive_C\n#DOSBOX-X: mount e ROOT/drive_E -t CDROM\n"
                  "mount f ROOT/drive_E -t cdrom\nmount f ROOT/drive_F -t cdrom -u\n",
                  {}}),
    form_name);

}  // namespace
}  // namespace e2e
