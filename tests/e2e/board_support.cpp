/*
 * Lays out a numbered test board, predicts the files a run should leave and reads the run's
 * screens back as text. The layout functions share one numbering, so a test can work out a disk's
 * group, probe file and control-file line from its number alone. A BoardExpectation copies the
 * world's files when it is built, so build it before the run; its methods then edit the copy, and
 * check compares it with the files present afterwards. The screen helpers turn snapshots into
 * strings that tests can compare directly.
 */
#include "board_support.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

namespace e2e {

// Writes at most two drive lines: a count of 3 gives the same text as 2. The entries keep the
// order of the disks passed in.
std::string control_for(const std::vector<Disk>& disks, int drives) {
    std::vector<std::string> lines{"; CD drives", "DRIVEPATH1 E:"};
    if (drives > 1) lines.push_back("DRIVEPATH2 F:");
    for (const Disk& d : disks) lines.push_back("AREA" + std::to_string(d.group) + " " + d.probe + "@" + d.description);
    return dos_lines(lines);
}

// Drive 4 is index 3, so H. A drive below 1 or above 9 makes at() throw.
char numbered_drive_letter(int drive) {
    constexpr std::string_view letters = "EFGHIJKLM";
    return letters.at(static_cast<std::size_t>(drive - 1));
}

Disk numbered_disk(int n) { return {10 * n, "D" + std::to_string(n) + ".ID", "DISK " + std::to_string(n)}; }

std::vector<std::string> numbered_control_lines(int disks, int drives) {
    std::vector<std::string> lines;
    for (int d = 1; d <= drives; ++d)
        lines.push_back("DRIVEPATH" + std::to_string(d) + " " + numbered_drive_letter(d) + ":");
    for (int n = 1; n <= disks; ++n)
        lines.push_back("AREA" + std::to_string(10 * n) + " " + numbered_disk(n).probe + "@" +
                        numbered_disk(n).description);
    return lines;
}

void lay_out_numbered_disks(World& w, int disks, int drives, const std::vector<Area>& more, int records_beyond) {
    Board b;
    for (int n = 1; n <= disks; ++n)
        b.areas.push_back({static_cast<std::int16_t>(10 * n), "Disk " + std::to_string(n)});
    // Appended after the numbered disks, so that area n stays disk n; with 8 disks the first extra
    // area is number 9.
    b.areas.insert(b.areas.end(), more.begin(), more.end());
    for (int n = 1; n <= static_cast<int>(b.areas.size()); ++n) b.records.push_back(n + records_beyond);
    b.control_file = dos_lines(numbered_control_lines(disks, drives));
    lay_out(w, b);
    for (int d = 1; d <= drives; ++d) w.drive(numbered_drive_letter(d));
}

void insert_disk(World& w, char drive, const Disk& disk, std::string_view contents) {
    w.write(std::string(1, drive) + ":\\" + disk.probe, contents);
}

std::string disk_state(int drive_1, int drive_2) {
    const std::string drive_1_disk = std::to_string(drive_1);
    std::string first = " " + drive_1_disk + " ";
    // Fills the first zone to 14 characters, so the second number's leading blank is at offset 14
    // whatever the length of the first number.
    first.resize(14, ' ');
    return first + " " + std::to_string(drive_2) + " \r\n";
}

std::string files_ra_key() { return "drive_C/RA/FILES.RA"; }
std::string header_key(int area) { return "drive_C/RA/FILES/HDR/FDB" + std::to_string(area) + ".HDR"; }
std::string header_dos_path(int area) { return "C:\\RA\\FILES\\HDR\\FDB" + std::to_string(area) + ".HDR"; }

BoardExpectation::BoardExpectation(const World& w) : files_(w.files()) {}

void BoardExpectation::letter(int area, char drive_letter) {
    std::string& f = files_[files_ra_key()];
    // Areas count from 1 and records are 168 bytes long: the letter of area 2 is at 168 + 47 =
    // 215.
    const std::size_t position = 168 * static_cast<std::size_t>(area - 1) + 47;
    ASSERT_LT(position, f.size()) << "area " << area << " has no drive-letter byte";
    f[position] = drive_letter;
}

namespace {

void set_attributes(std::map<std::string, std::string>& files, int area, bool offline) {
    auto it = files.find(header_key(area));
    ASSERT_NE(it, files.end()) << "no header file for area " << area;
    // Visits byte 71 of every 194-byte record (71, 265, 459 and so on) and touches only bit 0x20,
    // keeping the other attribute bits. An empty header file is left as it is.
    for (std::size_t p = 71; p < it->second.size(); p += 194) {
        const auto before = static_cast<std::uint8_t>(it->second[p]);
        it->second[p] = static_cast<char>(offline ? before | 0x20 : before & ~0x20);
    }
}

}  // namespace

void BoardExpectation::online(int area) { set_attributes(files_, area, false); }
void BoardExpectation::offline(int area) { set_attributes(files_, area, true); }

void BoardExpectation::created_empty(int area) { files_[header_key(area)] = ""; }
// The path is built with the name in small letters, and a file that is created gets the name
// as written.
void BoardExpectation::created_empty_files_ra() { files_["drive_C/RA/files.ra"] = ""; }

void BoardExpectation::put_by_test(const std::string& key, const std::string& bytes) { files_[key] = bytes; }

namespace {

// Matches the end of the key, case included. check passes over these files in both directions, so
// their content has to be tested separately.
bool is_run_output(const std::string& key) {
    auto ends_with = [&](std::string_view tail) {
        return key.size() >= tail.size() && key.compare(key.size() - tail.size(), tail.size(), tail) == 0;
    };
    return ends_with("disks.vsw") || ends_with("disks.id") || ends_with(".cd") || ends_with("cdin.asc") ||
           ends_with("cdin.ans");
}

}  // namespace

void BoardExpectation::check(const World& w) const {
    const auto now = w.files();
    for (const auto& [key, bytes] : files_) {
        if (is_run_output(key)) continue;
        auto it = now.find(key);
        if (it == now.end()) {
            ADD_FAILURE() << key << " is gone";
            continue;
        }
        if (it->second == bytes) continue;
        // When one content is the beginning of the other, this stops at the shorter length, which
        // is then the position reported.
        std::size_t first = 0;
        while (first < bytes.size() && first < it->second.size() && bytes[first] == it->second[first]) ++first;
        ADD_FAILURE() << key << " differs: length " << it->second.size() << " (expected " << bytes.size()
                      << "), first difference at byte " << first;
    }
    for (const auto& [key, bytes] : now)
        if (!is_run_output(key) && !files_.count(key)) ADD_FAILURE() << key << " is new (" << bytes.size() << " bytes)";
}

void vol_prints(World& w, std::string_view output) {
    const fs::path vol_output = w.root / "vol-output.txt";
    const fs::path script = w.root / "comspec.sh";
    std::ofstream(vol_output, std::ios::binary) << output;
    std::ofstream(script, std::ios::binary)
        << "#!/bin/sh\n"
           "text=\"$2\"\n"
           "out=\"${text##*>}\"\n"
           "case \"$text\" in\n"
           "  set\\>*) printf 'RA=C:\\\\RA\\r\\nVOLSWP=C:\\\\VOLSWP\\r\\n' > \"$out\" ;;\n"
           "  DIR\\ *) printf 'FDB1     HDR\\r\\nFDB2     HDR\\r\\nFDB3     HDR\\r\\n' > \"$out\" ;;\n"
           "  vol\\ *) cat '"
        << vol_output.string()
        << "' > \"$out\" ;;\n"
           "  *) : > \"$out\" ;;\n"
           "esac\n";
    // A file created by a stream is not executable, so the permission has to be added before the
    // script can be started.
    fs::permissions(script, fs::perms::owner_all);
    w.env["COMSPEC"] = script.string();
}

RunOptions fast_run() {
    RunOptions o;
    o.args = {"/FAST"};
    return o;
}

std::string event_names(const RunResult& r) {
    std::string names;
    for (const Snapshot& s : r.snapshots) names += (names.empty() ? "" : " ") + s.event;
    return names;
}

std::vector<std::string> found_disks(const RunResult& r) {
    std::vector<std::string> texts;
    for (const Snapshot& s : r.of("pass")) {
        const std::string row = s.row_text(8);
        const auto from = row.find("CD-Rom in drive ");
        // Ends before the blank that precedes the right border: with the text at byte 20 and the
        // border at 50, 29 bytes are taken. A row without the text is returned whole, so a failed
        // comparison shows it.
        texts.push_back(from == std::string::npos ? row : row.substr(from, row.rfind("│") - from - 1));
    }
    return texts;
}

RunResult run_to_end(World& w, const RunOptions& o) {
    RunResult r = w.run(o);
    EXPECT_FALSE(r.hung);
    expect_exit_status_of_its_ending(r);
    EXPECT_FALSE(r.snapshots.empty()) << r.err;
    if (!r.snapshots.empty()) {
        EXPECT_EQ(r.last().event, "exit") << r.events();
    }
    return r;
}

std::string area_row(const std::vector<Piece>& pieces) {
    std::string row(58, ' ');  // columns 12 to 69
    for (const Piece& p : pieces)
        for (std::size_t i = 0; i < p.text.size(); ++i) {
            // A column left of 12 wraps to a huge index and fails the bound check, so pieces are
            // clipped at both ends. Later pieces overwrite earlier ones.
            const std::size_t at = static_cast<std::size_t>(p.column - 12) + i;
            if (at < row.size()) row[at] = p.text[i];
        }
    return row;
}

int found_box_text_column(const std::string& description) {
    // The box is 24 columns wider than the description and centred in 80. Six characters leave 50
    // spare, so left is 25 and the result 27; five leave 51, and 25.5 goes to 26, giving 28.
    const int spare = 80 - (static_cast<int>(description.size()) + 24);
    int left = spare / 2;
    if (spare % 2 != 0 && left % 2 != 0) ++left;  // an exact half goes to the even neighbour
    return left + 2;
}

std::string padded(std::string name) {
    // Longer names are returned uncut.
    if (name.size() < 40) name.resize(40, ' ');
    return name;
}

}  // namespace e2e
