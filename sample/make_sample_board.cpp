// Lays out a small, realistic RA board with CD-ROM file areas for a first look at volswp:
//
//   DIR/drive_C   C:  the board: C:\RA (CONFIG.RA, FILES.RA, header files in C:\RA\FILES\HDR,
//                     text directory C:\RA\TXT) and volswp's home C:\VOLSWP (VOLSWP.CTL and the
//                     templates cdin.asc and cdin.ans)
//   DIR/drive_E   E:  the first CD drive, holding the SIMTEL disk
//   DIR/drive_F   F:  the second CD drive, holding the GAMES disk
//
// FILES.RA lists fourteen areas: eleven on four CD-ROM disks (two of them in the drives, two
// on the shelf) and three local areas on the hard disk. Every file starts offline and every
// CD-ROM area points at drive D:, as after the board was moved to new drives.
//
//   make_sample_board DIR      (DIR must not exist yet)

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "board_writer.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t config_length = 7004;  // about the size of a real CONFIG.RA

struct Disk {
    int group;
    std::string probe_path;  // relative to the drive's root
    std::string description;
    char drive;  // 'E' or 'F' for the disks in the drives, 0 for the ones on the shelf
};

const std::vector<Disk> disks = {
    {10, "SIMTEL\\INDEX.TXT", "SIMTEL MSDOS 1995", 'E'},
    {20, "GAMES\\GAMES.LST", "GAMES GALORE VOL 3", 'F'},
    {30, "HOBBES\\README.1ST", "HOBBES OS/2 ARCHIVE", 0},
    {40, "TEXTS\\TEXTS.IDX", "TEXTFILES CLASSICS", 0},
};

struct Area {
    std::string name;
    int group;  // 0: a local area on the hard disk
    std::string path;
    std::vector<std::string> files;
};

const std::vector<Area> areas = {
    {"Local: New uploads", 0, "C:\\RA\\FILES\\UPLOADS\\", {"NEWSCAN.ZIP", "QWKTOOL.ZIP"}},
    {"Simtel: Archivers", 10, "D:\\SIMTEL\\ARCHIVE\\", {"PKZ204G.EXE", "ARJ241A.EXE", "LHA213.EXE", "UC2R3.EXE"}},
    {"Simtel: Disk utilities", 10, "D:\\SIMTEL\\DISK\\", {"DISKED.ZIP", "FDFORM18.ZIP", "SCANDSK2.ZIP"}},
    {"Simtel: Programming",
     10,
     "D:\\SIMTEL\\PROG\\",
     {"DJGPP112.ZIP", "NASM095.ZIP", "TASMX.ZIP", "PCX2GIF.ZIP", "QBLIB.ZIP"}},
    {"Simtel: Communications", 10, "D:\\SIMTEL\\COMM\\", {"TELIX322.ZIP", "TERMINAT.ZIP", "ZMODEM.ZIP"}},
    {"Games: Arcade", 20, "D:\\GAMES\\ARCADE\\", {"KEEN1.ZIP", "JAZZ.ZIP", "COMMANDR.ZIP", "PINBALL.ZIP"}},
    {"Games: Adventure", 20, "D:\\GAMES\\ADVENT\\", {"ZORK1.ZIP", "BEYONDZ.ZIP", "MONKEY.ZIP"}},
    {"Games: Puzzles", 20, "D:\\GAMES\\PUZZLE\\", {"TETRIS.ZIP", "LEMMINGS.ZIP"}},
    {"Local: Sysop's picks", 0, "C:\\RA\\FILES\\SYSOP\\", {"RA202.ZIP", "FRONTDR.ZIP", "VOLSWP.ZIP"}},
    {"OS/2: Utilities", 30, "D:\\HOBBES\\UTIL\\", {"4OS2.ZIP", "PMVIEW.ZIP", "ZOC.ZIP"}},
    {"OS/2: Drivers", 30, "D:\\HOBBES\\DRIVERS\\", {"S3DRV.ZIP", "SB16OS2.ZIP"}},
    {"Texts: Stories", 40, "D:\\TEXTS\\STORIES\\", {"HHGTTG.TXT", "CYBERPNK.TXT", "FOLKLORE.ZIP"}},
    {"Texts: Humour", 40, "D:\\TEXTS\\HUMOUR\\", {"JOKES1.TXT", "JOKES2.TXT"}},
    {"Local: BBS lists", 0, "C:\\RA\\FILES\\LISTS\\", {"BBSLIST.ZIP"}},
};

namespace bw = board_writer;

// A DOS packed date and time: 1995-02-16 plus some days, 14:30.
std::uint32_t packed_date(int days) {
    const unsigned month = 1 + static_cast<unsigned>(days / 28) % 12, day = 1 + static_cast<unsigned>(days % 28);
    return bw::dos_date_time(1995, month, day, 14, 30);
}

std::string area_record(int number, const Area& a) {
    namespace f = bw::area;
    const bool on_cd = a.group != 0;
    std::string r(f::length, '\0');
    bw::put16(r, f::number, static_cast<unsigned>(number));
    bw::put_string(r, f::name, f::name_capacity, a.name);
    r[f::attribute] = static_cast<char>(on_cd ? f::on_cd_rom : 0);
    bw::put_string(r, f::path, f::path_capacity, a.path);
    bw::put16(r, f::kill_days_after_download, on_cd ? 0 : 120);  // nothing is ever killed on a CD-ROM
    bw::put16(r, f::kill_days_after_upload, on_cd ? 0 : 365);
    bw::put_string(r, f::password, f::password_capacity, "");
    r[f::archive_conversion] = 1;
    bw::put16(r, f::group, static_cast<std::uint16_t>(a.group));
    bw::put16(r, f::upload_area, 1);
    bw::put16(r, f::upload_security, 10);
    bw::put16(r, f::security, 10);
    bw::put16(r, f::list_security, 10);
    r[f::device] = static_cast<char>(on_cd ? 2 : 0);
    return r;
}

std::string header_record(const std::string& file, int k) {
    namespace f = bw::header;
    std::string r(f::length, '\0');
    bw::put_string(r, f::name, f::name_capacity, file);
    bw::put32(r, f::size, 48'000u + 7'919u * static_cast<std::uint32_t>(k * k + 3));
    bw::put32(r, f::crc, 0x5EED0000u ^ (static_cast<std::uint32_t>(k) * 0x01000193u));
    bw::put_string(r, f::uploader, f::uploader_capacity, k % 3 == 0 ? "Jo Miller" : "CD-ROM import");
    bw::put32(r, f::upload_date, packed_date(k));
    bw::put32(r, f::file_date, packed_date(k + 3));
    bw::put32(r, f::last_download, packed_date(k + 20));
    bw::put16(r, f::times_downloaded, static_cast<unsigned>(k * 7 % 23));
    r[f::attribute] = static_cast<char>(f::offline);
    bw::put_string(r, f::password, f::password_capacity, "");
    for (std::size_t w = 0; w < f::keyword_count; ++w)
        bw::put_string(r, f::keywords + f::keyword_length * w, f::keyword_capacity,
                       w == 0 ? file.substr(0, file.find('.')) : "");
    bw::put32(r, f::long_description, static_cast<std::uint32_t>(k) * 0x200u);
    return r;
}

std::string config_ra() {
    // Every byte that volswp does not read carries some other setting.
    std::string s(config_length, '\0');
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>(0x20 + (i * 13) % 91);
    bw::put_config_texts(s, {.text_directory = "C:\\RA\\TXT\\",
                             .system_name = "The Silver Platter BBS",
                             .header_right = "Sysop: Jo Miller",
                             .file_base = "C:\\RA\\FILES\\"});  // header files in C:\RA\FILES\HDR
    return s;
}

std::string dos_text(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\r\n";
    return s;
}

std::string control_file() {
    std::vector<std::string> lines = {
        "; VOLSWP.CTL for The Silver Platter BBS",
        ";",
        "; One line for each CD-ROM disk: GROUP<number> <probe path>@<description>",
        ";   <number>      the group that the disk's file areas carry in FILES.RA",
        ";   <probe path>  a file that only this disk holds, from the root of the drive",
        ";   <description> what the screens, the marker files and cdin.asc/cdin.ans show",
    };
    for (const Disk& d : disks)
        lines.push_back("GROUP" + std::to_string(d.group) + " " + d.probe_path + "@" + d.description);
    lines.insert(lines.end(), {
                                  ";",
                                  "; The CD drives, drive 1 first",
                                  "DRIVEPATH1 E:",
                                  "DRIVEPATH2 F:",
                                  ";",
                                  "; Where the FDB*.HDR files are when CONFIG.RA's file base does not lead there",
                                  "HDRPATH C:\\RA\\FILES\\HDR",
                              });
    return dos_text(lines);
}

// The plain template: each description is written over the line from its macro on, so the
// frame keeps its shape as long as the description fits.
std::string plain_template() {
    return dos_text({
        "+------------------------------------------+",
        "|  CD-ROM disks online today               |",
        "|                                          |",
        "|  Drive 1:  @D1                           |",
        "|  Drive 2:  @D2                           |",
        "+------------------------------------------+",
        "Disks on the shelf can be asked for in the message areas.",
    });
}

// The ANSI template: colours, and a cursor-forward sequence behind each macro that volswp
// shortens by the description's length, so the right frame stays in its column.
std::string ansi_template() {
    const std::string e = "\x1b[";
    return dos_text({
        e + "0;1;37;44m" + " CD-ROM disks online today " + e + "0m",
        "",
        e + "1;33m" + "Drive 1: " + e + "0;36m" + "@D1" + e + "30C" + e + "1;34m" + "<" + e + "0m",
        e + "1;33m" + "Drive 2: " + e + "0;36m" + "@D2" + e + "30C" + e + "1;34m" + "<" + e + "0m",
        "",
        e + "0;37m" + "Now in the drives: " + e + "1m" + "@D1" + e + "0m" + " and " + e + "1m" + "@D2" + e + "0m",
    });
}

void write_file(const fs::path& p, std::string_view bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + p.string());
}

// A DOS path below a drive's directory, the backslashes as host separators.
fs::path below(const fs::path& drive, std::string_view dos_path) {
    fs::path p = drive;
    std::string name;
    for (char c : dos_path) {
        if (c == '\\') {
            if (!name.empty()) p /= name;
            name.clear();
        } else {
            name += c;
        }
    }
    if (!name.empty()) p /= name;
    return p;
}

void lay_out(const fs::path& dir) {
    const fs::path c = dir / "drive_C";
    write_file(below(c, "RA\\CONFIG.RA"), config_ra());

    std::string files_ra;
    for (std::size_t i = 0; i < areas.size(); ++i) {
        const Area& a = areas[i];
        const int number = static_cast<int>(i + 1);
        files_ra += area_record(number, a);
        std::string header;
        for (std::size_t k = 0; k < a.files.size(); ++k)
            header += header_record(a.files[k], static_cast<int>(k + 1) + number);
        write_file(below(c, "RA\\FILES\\HDR\\FDB" + std::to_string(number) + ".HDR"), header);
        if (a.group == 0)
            for (const auto& f : a.files) write_file(below(c, a.path.substr(3) + f), "sample file " + f + "\r\n");
    }
    write_file(below(c, "RA\\FILES.RA"), files_ra);
    fs::create_directories(below(c, "RA\\TXT"));

    write_file(below(c, "VOLSWP\\VOLSWP.CTL"), control_file());
    write_file(below(c, "VOLSWP\\cdin.asc"), plain_template());
    write_file(below(c, "VOLSWP\\cdin.ans"), ansi_template());

    // The two disks in the drives: their probe files and the files of their areas.
    for (const Disk& d : disks) {
        if (d.drive == 0) continue;
        const fs::path drive = dir / (std::string("drive_") + d.drive);
        write_file(below(drive, d.probe_path), "Index of the " + d.description + " disk\r\n");
        for (const Area& a : areas)
            if (a.group == d.group)
                for (const auto& f : a.files)
                    write_file(below(drive, a.path.substr(3) + f), "sample file " + f + "\r\n");
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make_sample_board DIR\n";
        return 2;
    }
    const fs::path dir = argv[1];
    if (fs::exists(dir)) {
        std::cerr << "make_sample_board: " << dir.string() << " exists already\n";
        return 2;
    }
    try {
        lay_out(dir);
    } catch (const std::exception& e) {
        std::cerr << "make_sample_board: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
