// CONFIG.RA and the header directory as set-up reads and locates them.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "setup_fixture.h"
#include "world.h"

namespace e2e {
namespace {

using namespace setup_tests;

constexpr std::string_view hdr_not_in_path = "HDR files not in path specified - Please reconfigure .CTL file";
constexpr std::string_view no_hdr_files = "Cannot find HDR files. Please define path in .CTL file";
constexpr int hdr_not_in_path_left = 8;
constexpr int no_hdr_files_left = 12;

const std::string header_dir = "C:\\RA\\FILES\\HDR";

void keep_header_files(World& w, const std::string& dir, std::vector<int> areas) {
    for (int n = 1; n <= 9; ++n) {
        const std::string path = dir + "\\FDB" + std::to_string(n) + ".HDR";
        const bool keep = std::find(areas.begin(), areas.end(), n) != areas.end();
        if (keep && !w.exists(path)) w.write(path, header_file(2, 33));
        if (!keep && w.exists(path)) fs::remove(w.host(path));
    }
}

// Moves the board's header files to another directory.
void move_header_files(World& w, const std::string& to) {
    w.mkdir(to);
    for (int n = 1; n <= 3; ++n) {
        const std::string name = "\\FDB" + std::to_string(n) + ".HDR";
        w.write(to + name, w.read(header_dir + name));
    }
    fs::remove_all(w.host(header_dir));
}

TEST(SetUpBoard, ConfigRaMissingOrEmpty) {
    for (bool empty_file : {false, true}) {
        SCOPED_TRACE(empty_file ? "empty" : "missing");
        World w;
        lay_out_good_board(w);
        if (empty_file) {
            w.write("C:\\RA\\CONFIG.RA", "");
        } else {
            fs::remove(w.host("C:\\RA\\CONFIG.RA"));
        }
        auto expected = w.files();
        const RunResult r = w.run();
        EXPECT_EQ(r.events(), "exit 10,1");  // no beep, no key wait
        expect_box(r.last(), 5, 28, 25, "C:\\RA\\CONFIG.RA missing");
        // CONFIG.RA is only read: a missing one is not made, an empty one stays as it was.
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(w.files(), expected);
    }
}

TEST(SetUpBoard, SystemDirectoryThatDoesNotExist) {
    World w;
    lay_out_good_board(w);
    w.env["RA"] = "C:\\NOBOARD";
    const auto before = w.files();
    expect_message_box(w.run(), 24, "Fatal error no. 76 has occured");
    EXPECT_EQ(w.files(), before);
}

TEST(SetUpBoard, HeaderLineFromConfigRa) {
    constexpr std::size_t left_length_byte = 1259 - 1;
    constexpr std::size_t right_length_byte = 2504 - 1;
    struct Case {
        const char* what;
        std::size_t offset;  // a length byte to change, 0 for none
        std::uint8_t length;
        int text_column;
    };
    const std::vector<Case> cases = {
        {"as the board wrote it", 0, 0, 30},
        {"a short length byte", left_length_byte, 3, 34},
        {"a long length byte", left_length_byte, 14, 28},
        {"an empty right part", right_length_byte, 0, 34},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        World w;
        lay_out_good_board(w);
        std::string config = w.read("C:\\RA\\CONFIG.RA");
        if (t.offset != 0) config[t.offset] = static_cast<char>(t.length);
        w.write("C:\\RA\\CONFIG.RA", config);
        // Each part is as many bytes as its length byte says, whatever they are.
        const std::string header =
            config.substr(left_length_byte + 1, static_cast<std::uint8_t>(config[left_length_byte])) + " - " +
            config.substr(right_length_byte + 1, static_cast<std::uint8_t>(config[right_length_byte]));
        const RunResult r = w.run();
        expect_set_up_passed(r, header, t.text_column);
        EXPECT_EQ(w.read("C:\\RA\\CONFIG.RA"), config);
    }
}

TEST(SetUpBoard, EmptyLeftPartShowsNoHeaderLine) {
    World w;
    Board b = good_board();
    b.config.system_name = "";
    lay_out_good_board(w, b);
    const RunResult r = w.run();
    expect_no_set_up_message(r);
    for (int row = 4; row <= 6; ++row) EXPECT_EQ(r.last().row_text(row).find("Sysop Jo"), std::string::npos);
    EXPECT_EQ(r.last().text(4, 1, 80), std::string(80, ' ')) << r.last().picture();
}

// A CONFIG.RA that ends before the right part and the header base: both read as empty, so the
// header directory becomes C:\\HDR, and the run depends on HDRPATH.
TEST(SetUpBoard, ShortConfigRa) {
    World w;
    Board b = good_board();
    b.config.size = 2000;
    b.control_file = good_control_file("HDRPATH C:\\RA\\FILES\\HDR");
    lay_out_good_board(w, b);
    const RunResult r = w.run();
    expect_set_up_passed(r, "The CD Board - ", 34);
    EXPECT_FALSE(w.exists("C:\\HDR"));

    b.control_file = good_control_file();
    w.write("C:\\VOLSWP\\VOLSWP.CTL", b.control_file);
    expect_message_box(w.run(), no_hdr_files_left, no_hdr_files);
}

TEST(SetUpBoard, HeaderDirectoryFromTheFileBase) {
    for (const std::string base : {"C:\\RA\\FILES\\", "C:\\RA\\FILES", "\\RA\\FILES\\", "RA\\FILES",
                                   "C:\\RA\\FILES\\HDR\\", "c:\\ra\\files\\hdr", "\\RA\\FILES\\HDR"}) {
        SCOPED_TRACE(base);
        World w;
        Board b = good_board();
        b.config.file_base = base;
        lay_out_good_board(w, b);
        expect_set_up_passed(w.run());
        EXPECT_FALSE(w.exists("C:\\RA\\FILES\\HDR\\HDR"));
    }
}

TEST(SetUpBoard, HeaderDirectoryOnTheSystemDrive) {
    // A file base without a drive is on the system directory's drive, not the current one.
    World w;
    Board b = good_board();
    b.config.file_base = "\\RA\\FILES\\";
    lay_out_good_board(w, b);
    w.drive('D');
    w.write("D:\\VOLSWP.CTL", decoy_control_file());
    w.cwd = "D:\\";
    expect_set_up_passed(w.run());
}

// The display files go to the text directory; one without a drive is on the system drive,
// whatever the current drive.
TEST(SetUpBoard, TextDirectoryOnTheSystemDrive) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"\\RA\\TXT\\", "C:\\RA\\TXT\\cdin.asc"},
        {"D:\\TXT\\", "D:\\TXT\\cdin.asc"},
    };
    for (const auto& [field, display_file] : cases) {
        SCOPED_TRACE(field);
        World w;
        Board b = good_board();
        b.config.text_directory = field;
        lay_out_good_board(w, b);
        w.drive('D');
        w.mkdir("D:\\TXT");
        w.write("C:\\VOLSWP\\cdin.asc", "Disks for callers\r\n");
        w.cwd = "D:\\";
        expect_set_up_passed(w.run());
        EXPECT_TRUE(w.exists(display_file));
        EXPECT_FALSE(w.exists("D:\\RA\\TXT\\cdin.asc"));
    }
}

TEST(SetUpBoard, HeaderDirectoryThroughASubstDrive) {
    struct Case {
        const char* what;
        std::string file_base;
        std::string subst_target;  // the directory drive G: stands for
    };
    const std::vector<Case> cases = {
        // The match key \RA\FILES matches the end of "G: => D:\RA\FILES": G:\HDR.
        {"a file base without drive", "\\RA\\FILES\\", "D:\\RA\\FILES"},
        // G: stands for the header directory itself: the line ends in \HDR, so G: alone.
        {"\\HDR in the substitute's line", "\\RA\\FILES", "D:\\RA\\FILES\\HDR"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        Board b = good_board();
        b.config.file_base = c.file_base;
        lay_out_good_board(w, b);
        w.drive('D');
        move_header_files(w, "D:\\RA\\FILES\\HDR");
        fs::remove(w.host("D:\\RA\\FILES\\HDR\\FDB1.HDR"));

        // Without the substitute drive the derived directory C:\RA\FILES\HDR is not there.
        expect_message_box(w.run(), no_hdr_files_left, no_hdr_files);
        EXPECT_FALSE(w.exists("D:\\RA\\FILES\\HDR\\FDB1.HDR"));

        w.map_drive('G', w.host(c.subst_target));
        const RunResult r = w.run();
        expect_set_up_passed(r);
        // The probe made the first header file through G:, which stands for that directory.
        ASSERT_TRUE(w.exists("D:\\RA\\FILES\\HDR\\FDB1.HDR"));
        EXPECT_EQ(w.read("D:\\RA\\FILES\\HDR\\FDB1.HDR"), "");
        EXPECT_FALSE(w.exists("D:\\RA\\FILES\\HDR\\HDR"));
    }
}

TEST(SetUpBoard, SubstDriveForAnotherDirectoryIsNotTaken) {
    World w;
    lay_out_good_board(w);
    w.drive('D');
    w.map_drive('G', w.host("D:\\"));    // "G: => D:\": no match for C:\RA\FILES
    w.map_drive('H', w.host("C:\\RA"));  // "H: => C:\RA"
    expect_set_up_passed(w.run());
}

TEST(SetUpBoard, TwoHeaderFilesAreRefusedWithoutTryingHdrpath) {
    World w;
    Board b = good_board();
    b.control_file = good_control_file("HDRPATH D:\\HDR");
    lay_out_good_board(w, b);
    keep_header_files(w, header_dir, {1, 2});
    w.drive('D');
    keep_header_files(w, "D:\\HDR", {1, 2, 3});
    const auto before = w.files();
    expect_message_box(w.run(), hdr_not_in_path_left, hdr_not_in_path);
    EXPECT_EQ(w.files(), before);
}

// A missing FDB1.HDR counts among the header files, but is made empty only once the run goes on
// to change anything: a run that stops leaves nothing behind.
TEST(SetUpBoard, MissingFirstHeaderFileIsCountedAndMadeOnlyWhenTheRunGoesOn) {
    {
        SCOPED_TRACE("counted: set-up passes, the probe stops the run");
        World w;
        lay_out_board_without_disk(w);
        keep_header_files(w, header_dir, {2, 3});
        const auto before = w.files();
        const RunResult r = w.run();
        expect_no_set_up_message(r);
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(w.files(), before);
    }
    {
        SCOPED_TRACE("one real header file and the missing one are two: refused");
        World w;
        lay_out_board_without_disk(w);
        keep_header_files(w, header_dir, {2});
        const auto before = w.files();
        expect_message_box(w.run(), hdr_not_in_path_left, hdr_not_in_path);
        EXPECT_EQ(w.files(), before);
    }
    // Area 1 is a local area here, so that no pass makes its header file on the way.
    Board b = good_board();
    b.areas = {{30, "Other files", "C:\\FILES\\"}, {12, "Shareware one", "C:\\SHARE\\"}};
    {
        SCOPED_TRACE("made at the first change, though the run stops later");
        Board two_drives = b;
        two_drives.control_file = good_control_file("DRIVEPATH2 F:");
        World w;
        lay_out_good_board(w, two_drives);
        w.map_drive('F', w.root / "no_disk");  // an empty drive, and no key to wait for
        keep_header_files(w, header_dir, {2, 3});
        const RunResult r = w.run();
        EXPECT_EQ(r.exit_code, 2) << r.err;
        EXPECT_EQ(w.read(header_dir + "\\FDB1.HDR"), "");
    }
    World w;
    lay_out_good_board(w, b);
    keep_header_files(w, header_dir, {2, 3});
    ASSERT_EQ(w.run().exit_code, 0);
    {
        SCOPED_TRACE("made before the closing report of a run that changes nothing");
        fs::remove(w.host(header_dir + "\\FDB1.HDR"));
        const auto before = w.files();
        const RunResult r = w.run({"/FAST"});
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(w.read(header_dir + "\\FDB1.HDR"), "");
        EXPECT_EQ(w.read("C:\\RA\\FILES.RA"), before.at("drive_C/RA/FILES.RA"));
    }
}

TEST(SetUpBoard, HdrpathFallback) {
    struct Case {
        const char* what;
        std::string hdrpath_line;
        std::vector<int> hdrpath_files;  // in D:\HDR
        std::string message;             // "" when the directory is accepted
        int left;
    };
    const std::vector<Case> cases = {
        {"accepted", "HDRPATH D:\\HDR\\", {1, 2, 3}, "", 0},
        {"accepted, first file made", "hdrpath d:\\hdr", {2, 3}, "", 0},
        {"a bare drive", "HDRPATH D", {1, 2, 3}, "", 0},
        {"too few files", "HDRPATH D:\\HDR", {1, 2}, std::string(hdr_not_in_path), hdr_not_in_path_left},
        {"not there either", "HDRPATH D:\\NOWHERE", {1, 2, 3}, std::string(hdr_not_in_path), hdr_not_in_path_left},
        {"no HDRPATH line", "", {1, 2, 3}, std::string(no_hdr_files), no_hdr_files_left},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        Board b = good_board();
        b.config.file_base = "C:\\NOWHERE\\";
        b.control_file = good_control_file(c.hdrpath_line);
        lay_out_good_board(w, b);
        w.drive('D');
        const std::string dir = c.hdrpath_line == "HDRPATH D" ? "D:" : "D:\\HDR";
        keep_header_files(w, dir, c.hdrpath_files);
        const auto before = w.files();
        const RunResult r = w.run();
        if (c.message.empty()) {
            expect_set_up_passed(r);
            EXPECT_TRUE(w.exists(dir + "\\FDB1.HDR"));
        } else {
            expect_message_box(r, c.left, c.message);
            EXPECT_EQ(w.files(), before);
        }
        EXPECT_FALSE(w.exists("C:\\NOWHERE"));
    }
}

TEST(SetUpBoard, HeaderDirectoryOnADriveThatIsNotReady) {
    World w;
    Board b = good_board();
    b.config.file_base = "H:\\FILES\\";
    b.control_file = good_control_file("HDRPATH C:\\RA\\FILES\\HDR");
    lay_out_good_board(w, b);
    w.map_drive('H', w.root / "no_such_directory");
    // A device error is no header-directory failure: HDRPATH is not tried.
    expect_message_box(w.run(), 24, "Fatal error no. 57 has occured");
}

TEST(SetUpBoard, WritesNothingWhenEverythingIsThere) {
    for (const char* mode : {"", "/FAST"}) {
        SCOPED_TRACE(mode);
        World w;
        lay_out_board_without_disk(w);
        w.write("C:\\VOLSWP\\disks.vsw", " 1             0 \r\n");
        const auto before = w.files();
        const RunResult r = *mode ? w.run({mode}) : w.run();
        expect_no_set_up_message(r);
        EXPECT_EQ(w.files(), before);
    }
}

}  // namespace
}  // namespace e2e
