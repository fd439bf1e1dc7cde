#pragma once
// A small board for the tests of what a run leaves behind (disks.vsw, marker files, display
// files) and of its last screen: three disks, of which two are in the drives, and one local
// area.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "board_support.h"
#include "world.h"

namespace e2e::outputs {

inline const Disk games{10, "ONE\\ID.TXT", "GAMES 1"};
inline const Disk utils{20, "TWO\\ID.TXT", "UTILS 2"};
inline const Disk cdrom{30, "THREE\\ID.TXT", "CD/ROM VOL 3"};

// Areas of groups 10, 20, 30 and the local group 5, with 4, 7, 2 and 5 file records: the
// totals of a full update are 3 areas and 13 files.
inline Board small_board(const std::vector<Disk>& disks = {games, utils, cdrom}, int drives = 2) {
    Board b;
    b.areas = {{10, "Games", "D:\\GAMES\\"},
               {20, "Utilities", "D:\\UTIL\\"},
               {30, "CD/ROM", "D:\\CDROM\\"},
               {5, "Local", "C:\\FILES\\"}};
    b.records = {4, 7, 2, 5};
    b.control_file = control_for(disks, drives);
    return b;
}

// The board with games in E: and utils in F:.
inline void lay_out_small_board(World& w, const std::vector<Disk>& disks = {games, utils, cdrom}, int drives = 2) {
    lay_out(w, small_board(disks, drives));
    insert_disk(w, 'E', disks[0]);
    if (drives > 1) insert_disk(w, 'F', disks[1]);
}

inline void exchange_disks(World& w) {
    const fs::path e = w.drive('E'), f = w.drive('F');
    fs::rename(e, w.root / "swap");
    fs::rename(f, e);
    fs::rename(w.root / "swap", f);
}

// The marker files of the system directory, by file name, with their bytes.
inline std::map<std::string, std::string> markers(const World& w) {
    std::map<std::string, std::string> out;
    for (const auto& [key, bytes] : w.files()) {
        const std::string name = key.substr(key.rfind('/') + 1);
        if (name.size() >= 3 && name.compare(name.size() - 3, 3, ".cd") == 0) out[key] = bytes;
    }
    return out;
}

inline std::string marker_key(const std::string& name) { return "drive_C/RA/" + name; }

inline const std::string esc = "\x1b";

}  // namespace e2e::outputs
