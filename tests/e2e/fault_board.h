#pragma once
// A mid-size installation for the fault tests, and the checks they share: a board whose
// biggest header file spans several of the passes' blocks, two CD drives with disks in them,
// templates, the marker files and display files of an earlier run, and a disk-state file
// that names other disks than those now in the drives (so that a run changes every output).
// The fault injector (tests/shim) is loaded into the program through LD_PRELOAD.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "world.h"

namespace e2e::fault {

inline const std::string plain_template = "Online now:\r\nDrive 1: @D1\r\nDrive 2: @D2\r\n";
inline const std::string ansi_template =
    "\x1b[1;37mOnline now:\r\n\x1b[33mDrive 1: @D1\x1b[10Cx\r\n\x1b[33mDrive 2: @D2\r\n";

// Areas of groups 10, 20, 30 (disks 1 to 3) and 5 (a local area), in turn.
inline Board mid_size_board(int areas = 24, int big_area_records = 5000) {
    Board b;
    const std::int16_t groups[] = {10, 20, 30, 5};
    for (int i = 1; i <= areas; ++i) {
        b.areas.push_back({groups[(i - 1) % 4], "Area " + std::to_string(i) + " of the CD board",
                           "D:\\CD\\A" + std::to_string(i) + "\\"});
        b.records.push_back(i == 2 ? big_area_records : (i * 37) % 200);
    }
    b.control_file =
        dos_lines({"; fault test board", "DRIVEPATH1 E:", "DRIVEPATH2 F:", "AREA10 DISK1\\ID.TXT@FIRST DISK",
                   "AREA20 DISK2\\ID.TXT@SECOND DISK", "AREA30 DISK3\\ID.TXT@THIRD DISK"});
    return b;
}

// The whole installation; the drives hold disks 1 and 2, the last run recorded disks 3 and 2.
inline void lay_out_installation(World& w, const Board& b = mid_size_board()) {
    lay_out(w, b);
    w.write("E:\\DISK1\\ID.TXT", "disk one\r\n");
    w.write("F:\\DISK2\\ID.TXT", "disk two\r\n");
    w.write("C:\\VOLSWP\\cdin.asc", plain_template);
    w.write("C:\\VOLSWP\\cdin.ans", ansi_template);
    w.write("C:\\VOLSWP\\disks.vsw", std::string(" 3") + std::string(12, ' ') + " 2 \r\n");
    w.write("C:\\RA\\THIRD_DI.cd", "THIRD DISK\r\n");
    w.write("C:\\RA\\SECOND_D.cd", "SECOND DISK\r\n");
    w.write("C:\\RA\\TXT\\cdin.asc", "an older plain display file\r\n");
    w.write("C:\\RA\\TXT\\cdin.ans", "an older ANSI display file\r\n");
    w.mkdir("C:\\WORK");
    w.cwd = "C:\\WORK";
}

// The files `kept` takes from a world of the installation after one run without a fault.
inline std::map<std::string, std::string> after_a_clean_run(
    const std::function<std::map<std::string, std::string>(const World&)>& kept) {
    World w;
    lay_out_installation(w);
    const RunResult r = w.run();
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return kept(w);
}

// The lines of a log a run's faults write (the injector's journal, the file system's log).
inline std::vector<std::string> log_lines(const fs::path& log) {
    std::ifstream in(log, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

inline void load_shim(World& w) {
    w.env["LD_PRELOAD"] = VOLSWP_FAULT_SHIM;
    // A sanitizer build wants its runtime first in the library list; the injector sits
    // between the program and the C library, which is where it must be.
    w.env["ASAN_OPTIONS"] = "verify_asan_link_order=0";
}

inline bool is_board_file(const std::string& key) {
    return key == "drive_C/RA/FILES.RA" || key.rfind("drive_C/RA/FILES/HDR/", 0) == 0;
}

// The run's outputs: marker files, display files, the disk-state file and its disks.id.
inline bool is_output_file(const std::string& key) {
    auto ends_with = [&](std::string_view e) {
        return key.size() >= e.size() && key.compare(key.size() - e.size(), e.size(), e) == 0;
    };
    return key == "drive_C/VOLSWP/disks.vsw" || key == "drive_C/VOLSWP/disks.id" ||
           key.rfind("drive_C/RA/TXT/", 0) == 0 || (key.rfind("drive_C/RA/", 0) == 0 && ends_with(".cd"));
}

// The files of a world that a run leaves besides the board and its outputs, without the
// hidden scratch files an interrupted replacement may leave.
inline std::map<std::string, std::string> without_scratch(std::map<std::string, std::string> files) {
    for (auto it = files.begin(); it != files.end();) {
        const std::string name = it->first.substr(it->first.rfind('/') + 1);
        if (name.rfind('.', 0) == 0 && name.find(".volswp-") != std::string::npos) it = files.erase(it);
        else ++it;
    }
    return files;
}

inline std::vector<std::string> hidden_scratch(const std::map<std::string, std::string>& files) {
    std::vector<std::string> out;
    for (const auto& [key, bytes] : files)
        if (without_scratch({{key, bytes}}).empty()) out.push_back(key);
    return out;
}

// The disk-state file of a run that changed the board and has not finished: the line it
// recorded (written in the closing report's form) and "unfinished".
inline std::string unfinished_mark(const std::string& recorded_line) { return recorded_line + "unfinished\r\n"; }

// What a reader may find while a run was cut off anywhere: every board file as long as before;
// every output file absent, as it was, or as the whole run leaves it (the disk-state file may
// also hold the mark of an unfinished run); nothing else new but
// hidden scratch files of an unfinished replacement.
inline void expect_whole_files(const std::map<std::string, std::string>& before,
                               const std::map<std::string, std::string>& now,
                               const std::map<std::string, std::string>& finished, const std::string& when) {
    for (const auto& [key, bytes] : before)
        if (is_board_file(key)) {
            auto it = now.find(key);
            ASSERT_TRUE(it != now.end()) << when << ": " << key << " is gone";
            EXPECT_EQ(it->second.size(), bytes.size()) << when << ": " << key << " changed its length";
        }
    for (const auto& [key, bytes] : without_scratch(now)) {
        if (!is_output_file(key)) continue;
        auto old = before.find(key);
        auto fin = finished.find(key);
        const bool as_before = old != before.end() && old->second == bytes;
        const bool as_finished = fin != finished.end() && fin->second == bytes;
        // Before its first change of the board a run marks the disk-state file unfinished.
        const bool as_marked =
            old != before.end() && key == "drive_C/VOLSWP/disks.vsw" && bytes == unfinished_mark(old->second);
        EXPECT_TRUE(as_before || as_finished || as_marked)
            << when << ": " << key << " is neither the old nor the new file: \"" << bytes << "\"";
    }
}

inline bool shows_fatal_error(const RunResult& r, int number) {
    const std::string text = "Fatal error no. " + std::to_string(number) + " has occured";
    for (const auto& s : r.snapshots)
        for (int row = 1; row <= 25; ++row)
            if (s.row_text(row).find(text) != std::string::npos) return true;
    return false;
}

inline bool shows_any_fatal_error(const RunResult& r) {
    for (const auto& s : r.snapshots)
        for (int row = 1; row <= 25; ++row)
            if (s.row_text(row).find("Fatal error no.") != std::string::npos) return true;
    return false;
}

}  // namespace e2e::fault
