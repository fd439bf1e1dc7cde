// Hostile values in the files volswp reads end in a clear message or a defined result: never
// a crash, a hang, or a write outside the DOS world's drives.

#include <gtest/gtest.h>

#include <fstream>

#include "fault_board.h"

namespace e2e {
namespace {

using namespace fault;

// Files that appeared or changed outside the drives' directories (the screen log aside).
std::vector<std::string> written_outside_drives(const World& w, const std::map<std::string, std::string>& before) {
    std::vector<std::string> out;
    for (const auto& [key, bytes] : w.files()) {
        if (key.rfind("drive_", 0) == 0) continue;
        auto it = before.find(key);
        if (it == before.end() || it->second != bytes) out.push_back(key);
    }
    return out;
}

bool shows(const RunResult& r, const std::string& text) {
    for (const auto& s : r.snapshots)
        for (int row = 1; row <= 25; ++row)
            if (s.row_text(row).find(text) != std::string::npos) return true;
    return false;
}

// A run that must end by itself, with the exit status of its ending and its exit snapshot.
RunResult run_to_its_end(World& w) {
    const RunResult r = w.run();
    EXPECT_FALSE(r.hung);
    expect_exit_status_of_its_ending(r);
    EXPECT_FALSE(r.snapshots.empty()) << r.err;
    if (!r.snapshots.empty()) {
        EXPECT_EQ(r.last().event, "exit");
    }
    return r;
}

TEST(HostileInput, AreaNamesOfLength255RunOnPastTheirRecordAndTheEndOfTheFile) {
    World w;
    Board b = mid_size_board(8, 30);
    lay_out_installation(w, b);
    std::string files_ra = w.read("C:\\RA\\FILES.RA");
    // Area 7 (group 30, not in a drive) and the last area 8 (group 5, local) keep their
    // group; area 5 (group 10, the disk in drive 1) gets a name that runs into area 6 and on.
    for (int area : {5, 7, 8}) files_ra[168 * (area - 1) + 4] = static_cast<char>(255);
    // The last record is cut right after its group bytes: its name runs past the end.
    std::string cut = files_ra.substr(0, 168 * 7 + 113);
    cut[168 * 7 + 111] = 10;  // area 8 now belongs to the disk in drive 1
    cut[168 * 7 + 112] = 0;
    w.write("C:\\RA\\FILES.RA", cut);
    const auto before = w.files();

    const RunResult r = run_to_its_end(w);
    EXPECT_FALSE(shows_any_fatal_error(r)) << r.last().picture();
    const std::string after = w.read("C:\\RA\\FILES.RA");
    ASSERT_EQ(after.size(), cut.size());
    for (std::size_t i = 0; i < cut.size(); ++i) {
        const bool letter_byte = i % 168 == 47;
        EXPECT_TRUE(letter_byte || after[i] == cut[i]) << "byte " << i;
    }
    EXPECT_EQ(after[168 * 4 + 47], 'E');  // area 5: drive 1
    EXPECT_EQ(after[168 * 7 + 47], 'E');  // area 8, cut short: drive 1 too
    const std::string hdr8 = w.read("C:\\RA\\FILES\\HDR\\FDB8.HDR");
    for (std::size_t k = 0; 194 * k + 71 < hdr8.size(); ++k) {
        EXPECT_EQ(hdr8[194 * k + 71], 1) << "record " << k + 1;  // 33 online: the deleted bit stays
    }
    EXPECT_TRUE(written_outside_drives(w, before).empty());
}

TEST(HostileInput, ConfigRaOfEveryLengthFrom0To4000Bytes) {
    struct Case {
        std::size_t size;
        const char* outcome;  // a text the screens show
    };
    const Case cases[] = {
        {0, "C:\\RA\\CONFIG.RA missing"},
        {1, "Cannot find HDR files. Please define path in .CTL file"},
        {812, "Cannot find HDR files. Please define path in .CTL file"},
        {1300, "Cannot find HDR files. Please define path in .CTL file"},
        {3089, "Cannot find HDR files. Please define path in .CTL file"},
        {3095, "Fatal error no. 64 has occured"},  // the header base runs past the end: NUL bytes in a path
        {4000, "Drive 1:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("CONFIG.RA of " + std::to_string(c.size) + " bytes");
        World w;
        lay_out_installation(w);
        Config config;
        config.size = 4000;
        w.write("C:\\RA\\CONFIG.RA", config_ra(config).substr(0, c.size));
        const auto before = w.files();
        const RunResult r = run_to_its_end(w);
        if (std::string(c.outcome) == "Drive 1:") {
            EXPECT_EQ(w.read("C:\\RA\\TXT\\cdin.asc"),
                      "Online now:\r\nDrive 1: FIRST DISK\r\nDrive 2: SECOND DISK\r\n");
        } else {
            EXPECT_TRUE(shows(r, c.outcome)) << r.last().picture();
            // Nothing is written when set-up stops, but the empty CONFIG.RA the existence test
            // leaves.
            EXPECT_TRUE(w.files() == before);
        }
        EXPECT_TRUE(written_outside_drives(w, before).empty());
    }
}

// Every length around the four fields (the length byte, the first and the last character of
// each string) ends in one of the run's own outcomes.
TEST(HostileInput, ConfigRaCutAroundEachOfItsFields) {
    const char* const outcomes[] = {"CONFIG.RA missing", "Cannot find HDR files. Please define path in .CTL file",
                                    "HDR files not in path specified - Please reconfigure .CTL file",
                                    "Fatal error no. 64 has occured"};
    Config config;
    config.size = 4000;
    const std::string full = config_ra(config);
    std::vector<std::size_t> sizes;
    for (std::size_t position : {813u, 1259u, 2504u, 3090u}) {
        const std::size_t length = static_cast<unsigned char>(full[position - 1]);
        for (std::size_t at : {position - 1, position, position + length})
            for (std::size_t d = 0; d < 3; ++d) sizes.push_back(at - 1 + d);
    }
    for (std::size_t size : sizes) {
        SCOPED_TRACE("CONFIG.RA of " + std::to_string(size) + " bytes");
        World w;
        lay_out_installation(w);
        w.write("C:\\RA\\CONFIG.RA", full.substr(0, size));
        const auto before = w.files();
        const RunResult r = run_to_its_end(w);
        bool known = !shows_any_fatal_error(r) && w.exists("C:\\RA\\TXT\\cdin.asc") &&
                     w.read("C:\\RA\\TXT\\cdin.asc").find("FIRST DISK") != std::string::npos;
        for (const char* o : outcomes) known = known || shows(r, o);
        EXPECT_TRUE(known) << r.last().picture();
        EXPECT_TRUE(written_outside_drives(w, before).empty());
    }
}

TEST(HostileInput, ProbePathsAndDescriptionsThatClimbNameDrivesOrHoldControlCharacters) {
    struct Case {
        const char* what;
        std::string entry;    // one disk entry tried before the disks really in the drives
        const char* outcome;  // a text the screens show; empty: the run ends normally
    };
    const std::string long_path(240, 'P');
    const Case cases[] = {
        {"a probe path that climbs", "AREA40 ..\\..\\..\\..\\ESCAPE.TXT@UP AND OUT", ""},
        {"a probe path with a drive", "AREA40 C:\\RA\\CONFIG.RA@ON DRIVE C", "Fatal error no. 64 has occured"},
        {"a probe path with control characters", "AREA40 DISK\x01\x1b[2J\\ID.TXT@CONTROL",
         "Fatal error no. 64 has occured"},
        {"a 255-byte entry line", "AREA40 " + long_path + "@" + std::string(7, 'D'), ""},
        {"a description that climbs", "AREA10 DISK1\\ID.TXT@..\\..\\..\\OUT", ""},
        {"a description with control characters", "AREA10 DISK1\\ID.TXT@\x07\x1b[2J\x08 BEEP",
         "Fatal error no. 64 has occured"},
        {"a description of 240 bytes", "AREA10 DISK1\\ID.TXT@" + std::string(240, 'L'), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        Board b = mid_size_board(8, 30);
        b.control_file = dos_lines({"DRIVEPATH1 E:", "DRIVEPATH2 F:", c.entry, "AREA10 DISK1\\ID.TXT@FIRST DISK",
                                    "AREA20 DISK2\\ID.TXT@SECOND DISK", "AREA30 DISK3\\ID.TXT@THIRD DISK"});
        lay_out_installation(w, b);
        // What a climbing probe path would find if it could leave the drive.
        { std::ofstream(w.root / "ESCAPE.TXT") << "outside\r\n"; }
        const auto before = w.files();
        const RunResult r = run_to_its_end(w);
        if (*c.outcome) {
            EXPECT_TRUE(shows(r, c.outcome)) << r.last().picture();
        } else {
            EXPECT_FALSE(shows_any_fatal_error(r)) << r.last().picture();
        }
        EXPECT_TRUE(written_outside_drives(w, before).empty()) << written_outside_drives(w, before).front();
    }
}

TEST(HostileInput, TemplatesWithLinesOf100000Characters) {
    World w;
    lay_out_installation(w);
    const std::string filler(50000, 'x');
    std::string plain = filler + "@D1" + filler + "\r\nDrive 2: @D2\r\n";
    std::string ansi = "x";
    for (int i = 0; i < 33000; ++i) ansi += i % 2 ? "@D2" : "@D1";
    ansi += "\x1b[5Cx\r\n" + filler + filler + "\r\n";
    w.write("C:\\VOLSWP\\cdin.asc", plain);
    w.write("C:\\VOLSWP\\cdin.ans", ansi);
    const RunResult r = run_to_its_end(w);
    EXPECT_FALSE(shows_any_fatal_error(r)) << r.last().picture();
    // The plain line keeps its length: the description is written over the line.
    const std::string shown = w.read("C:\\RA\\TXT\\cdin.asc");
    EXPECT_EQ(shown, filler + "FIRST DISK" + filler.substr(7) + "\r\nDrive 2: SECOND DISK\r\n");
    const std::string ansi_shown = w.read("C:\\RA\\TXT\\cdin.ans");
    EXPECT_NE(ansi_shown.find(filler + filler + "\r\n"), std::string::npos);
    EXPECT_EQ(ansi_shown.find("@D"), std::string::npos);
}

}  // namespace
}  // namespace e2e
