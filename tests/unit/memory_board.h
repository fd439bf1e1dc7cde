#pragma once
// A small board on memory drives, for the rules of the passes and the outputs run in the
// process: C: holds the board (C:\RA with FILES.RA and the header directory C:\RA\FILES\HDR)
// and the home directory C:\HOME; E:, F: and G: are the CD drives. The records are written by
// the board writer of the tests, not by the code under test, so that what a test expects is not
// built by the rules it checks.

#include <cstdint>
#include <string>
#include <vector>

#include "board/update_passes.h"
#include "board_writer.h"
#include "memory_drive.h"
#include "model/run_state.h"
#include "setup/read_control_file.h"

namespace board_test {

struct Area {
    std::int16_t group = 0;
    std::string name;
    char letter = 'D';  // the first character of the area's path
};

inline std::string area_records(const std::vector<Area>& areas) {
    std::string bytes;
    for (std::size_t i = 0; i < areas.size(); ++i) {
        std::string record(board_writer::area::length, '\0');
        board_writer::put16(record, board_writer::area::number, static_cast<unsigned>(i + 1));
        board_writer::put_string(record, board_writer::area::name, board_writer::area::name_capacity, areas[i].name);
        board_writer::put_string(record, board_writer::area::path, board_writer::area::path_capacity,
                                 std::string(1, areas[i].letter) + ":\\FILES\\");
        board_writer::put16(record, board_writer::area::group, static_cast<std::uint16_t>(areas[i].group));
        record[board_writer::area::attribute] = static_cast<char>(board_writer::area::on_cd_rom);
        bytes += record;
    }
    return bytes;
}

// One file record per attribute byte; every other byte is a pattern of its own record, so that
// a store anywhere else shows.
inline std::string header_records(const std::vector<std::uint8_t>& attributes) {
    std::string bytes;
    for (std::size_t k = 0; k < attributes.size(); ++k) {
        std::string record(board_writer::header::length, static_cast<char>('a' + k % 26));
        board_writer::put_string(record, board_writer::header::name, board_writer::header::name_capacity,
                                 "FILE" + std::to_string(k + 1) + ".ZIP");
        record[board_writer::header::attribute] = static_cast<char>(attributes[k]);
        bytes += record;
    }
    return bytes;
}

// FILES.RA as it was, with these drive letters.
inline std::string with_letters(std::string files_ra, const std::string& letters) {
    for (std::size_t i = 0; i < letters.size(); ++i)
        files_ra[i * board_writer::area::length + board_writer::area::path + 1] = letters[i];
    return files_ra;
}

inline std::string area_path(std::size_t area) { return "RA/FILES/HDR/FDB" + std::to_string(area) + ".HDR"; }

struct MemoryBoard {
    platform_test::MemoryHost memory{"CEFG"};
    model::Installation installation;
    model::Ui ui;
    model::Totals totals;
    model::RunChanges changes;
    int before_writing_calls = 0;

    explicit MemoryBoard(const std::vector<std::string>& control_lines) {
        installation.system_directory = "C:\\RA";
        installation.home_directory = "C:\\HOME";
        installation.control = setup::read_control_file(control_lines);
        installation.text_directory = "C:\\RA\\TXT\\";
        installation.header_file_prefix = "C:\\RA\\FILES\\HDR\\FDB";
        installation.disk_state_path = "C:\\HOME\\disks.vsw";
        c().directory("RA/FILES/HDR").directory("RA/TXT").directory("HOME");
    }

    platform_test::MemoryDrive& c() const { return memory.drive('C'); }
    dos::Host& host() { return memory.host(); }

    // FILES.RA with these areas; a header file for each area with attributes given (none: no
    // header file).
    void lay_out(const std::vector<Area>& areas, const std::vector<std::vector<std::uint8_t>>& headers) {
        c().file("RA/FILES.RA", area_records(areas));
        for (std::size_t i = 0; i < headers.size(); ++i)
            if (!headers[i].empty()) c().file(area_path(i + 1), header_records(headers[i]));
    }

    std::string files_ra() const { return c().contents("RA/FILES.RA").value_or("(none)"); }

    board::PassContext context() {
        return {host(), ui, installation, totals, [this] { ++before_writing_calls; }, changes};
    }
};

}  // namespace board_test
