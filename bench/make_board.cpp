// Lays out a large RA board for timing and memory runs of volswp: FILES.RA with N areas spread
// over up to 40 CD-ROM disks plus local areas, FDB<area>.HDR header files holding M file records
// in all (uneven sizes, as real boards have them), CONFIG.RA, VOLSWP.CTL, the two templates,
// one directory per CD-ROM disk with its probe file, and board.env with the drive variables.
//
// The header records are laid out so that a full update with disk A in drive 1 and disk B in
// drive 2 changes every attribute byte it writes: the areas of A and B start offline (32) and
// every other disk's areas start online (0); every drive letter starts as 'D'.
//
//   make_board --out DIR [--areas N] [--records M] [--disks D] [--drive1 A] [--drive2 B]
//              [--local-percent P] [--index-files] [--lower-case]
//
// --index-files puts FDB<area>.IDX and FDB<area>.TXT beside each header file, as the board
// software keeps them; --lower-case names the header directory's files in lower case
// (fdb1.hdr), as a board copied from DOS often has them, so that every lookup of a header
// file by its DOS name differs from the host's name in case.
//
// Everything is derived from a fixed pseudo-random stream, so two boards of one size are
// byte-identical.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
constexpr int max_disks = 40;
constexpr int first_disk_group = 100;  // disk d carries group 100 + d; local areas 1 to 9
constexpr std::uint8_t online = 0;

struct Options {
    fs::path out;
    int areas = 2000;
    long long records = 1000000;
    int disks = max_disks;
    int drive1 = 1;
    int drive2 = 2;
    int local_percent = 10;
    bool index_files = false;
    bool lower_case = false;
};

// splitmix64: small, fast and the same on every machine.
struct Stream {
    std::uint64_t state;
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double unit() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
    // A standard normal value (Box-Muller).
    double normal() {
        const double u1 = std::max(unit(), 1e-12), u2 = unit();
        return std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
    }
};

namespace bw = board_writer;

std::string two_digits(int n) {
    char b[16];
    std::snprintf(b, sizeof b, "%02d", n);
    return b;
}

const char* const topics[] = {"Shareware utilities", "DOS games",        "Windows tools",  "Graphics and GIF",
                              "Programming",         "Sound and MIDI",   "Communications", "Business",
                              "Education",           "Text and e-zines", "Hamradio",       "OS/2 files"};
const char* const keywords[] = {"UTIL", "GAME", "ZIP", "DOS", "WIN", "GIF", "SRC", "TXT", "MOD", "BBS"};

// The disk an area belongs to (1 to disks), or 0 for a local area.
std::vector<int> assign_disks(const Options& o, Stream& rnd) {
    std::vector<int> disk(static_cast<std::size_t>(o.areas) + 1, 0);
    // Local areas first (uploads, sysop files), the CD-ROM areas in runs by disk after them,
    // with a few more local areas scattered among them.
    const int leading_local = std::max(1, o.areas * o.local_percent / 200);
    int d = 0;
    int left_in_run = 0;
    for (int a = 1; a <= o.areas; ++a) {
        if (a <= leading_local || rnd.below(200) < o.local_percent) continue;
        if (left_in_run == 0) {
            d = d % o.disks + 1;
            left_in_run = 1 + rnd.below(std::max(1, o.areas / o.disks));
        }
        disk[static_cast<std::size_t>(a)] = d;
        --left_in_run;
    }
    return disk;
}

// Uneven record counts with the given sum: log-normal weights (a few huge areas, many small
// ones, some empty).
std::vector<long long> record_counts(const Options& o, Stream& rnd) {
    std::vector<double> weight(static_cast<std::size_t>(o.areas) + 1, 0.0);
    double sum = 0;
    for (int a = 1; a <= o.areas; ++a) {
        weight[static_cast<std::size_t>(a)] = rnd.below(100) == 0 ? 0.0 : std::exp(1.3 * rnd.normal());
        sum += weight[static_cast<std::size_t>(a)];
    }
    std::vector<long long> count(weight.size(), 0);
    long long given = 0;
    for (int a = 1; a <= o.areas; ++a) {
        count[static_cast<std::size_t>(a)] =
            static_cast<long long>(std::floor(o.records * weight[static_cast<std::size_t>(a)] / sum));
        given += count[static_cast<std::size_t>(a)];
    }
    for (int a = 1; given < o.records; a = a % o.areas + 1)
        if (weight[static_cast<std::size_t>(a)] > 0) ++count[static_cast<std::size_t>(a)], ++given;
    return count;
}

std::string area_name(int area, int disk) {
    const std::string topic = topics[area % std::size(topics)];
    if (disk == 0) return "Local " + topic;
    return "CD " + two_digits(disk) + " " + topic + " #" + std::to_string(area);
}

std::string area_record(int area, int disk, Stream& rnd) {
    namespace f = bw::area;
    std::string r(f::length, '\0');
    bw::put16(r, f::number, static_cast<unsigned>(area));
    bw::put16(r, f::unused, 0xA5A5);
    bw::put_string(r, f::name, f::name_capacity, area_name(area, disk));
    r[f::attribute] = static_cast<char>(disk ? f::on_cd_rom : 0);
    const std::string path = disk ? "D:\\DISK" + two_digits(disk) + "\\A" + std::to_string(area) + "\\"
                                  : "C:\\RA\\LOCAL\\A" + std::to_string(area) + "\\";
    bw::put_string(r, f::path, f::path_capacity, path);
    bw::put16(r, f::kill_days_after_download, 90 + static_cast<unsigned>(rnd.below(300)));
    bw::put16(r, f::kill_days_after_upload, 365);
    bw::put_string(r, f::password, f::password_capacity, rnd.below(4) == 0 ? "CDPASS" : "");
    bw::put16(r, f::move_to_area, static_cast<unsigned>(area));
    r[f::minimum_age] = static_cast<char>(rnd.below(21));
    r[f::archive_conversion] = static_cast<char>(rnd.below(4));
    bw::put16(r, f::group, static_cast<unsigned>(disk ? first_disk_group + disk : 1 + area % 9));
    r[f::second_attribute] = 0x41;
    bw::put16(r, f::default_cost, static_cast<unsigned>(rnd.below(50)));
    bw::put16(r, f::upload_area, 1);
    bw::put16(r, f::upload_security, 20);
    bw::put32(r, f::upload_flags, 0x01020304);
    bw::put32(r, f::upload_not_flags, 0x0A0B0C0D);
    bw::put16(r, f::security, 10 + static_cast<unsigned>(rnd.below(100)));
    bw::put32(r, f::flags, static_cast<std::uint32_t>(rnd.next()));
    bw::put32(r, f::not_flags, static_cast<std::uint32_t>(rnd.next()));
    bw::put16(r, f::list_security, 5);
    bw::put32(r, f::list_flags, static_cast<std::uint32_t>(rnd.next()));
    bw::put32(r, f::list_not_flags, static_cast<std::uint32_t>(rnd.next()));
    for (std::size_t g = 0; g < f::alternative_group_count; ++g)
        bw::put16(r, f::alternative_groups + 2 * g, static_cast<unsigned>(rnd.below(40)));
    r[f::device] = static_cast<char>(disk ? 3 : 0);
    for (std::size_t i = f::free_space; i < f::length; ++i) r[i] = static_cast<char>(0xE0 + i - f::free_space);
    return r;
}

std::string header_record(long long k, std::uint8_t attribute, Stream& rnd) {
    namespace f = bw::header;
    std::string r(f::length, '\0');
    std::string name = std::string(1, static_cast<char>('A' + rnd.below(26))) + std::to_string(k) + ".ZIP";
    bw::put_string(r, f::name, f::name_capacity, name);
    bw::put32(r, f::size, static_cast<std::uint32_t>(1000 + rnd.below(4000000)));
    bw::put32(r, f::crc, static_cast<std::uint32_t>(rnd.next()));
    bw::put_string(r, f::uploader, f::uploader_capacity,
                   rnd.below(3) == 0 ? "Sysop" : "Uploader " + std::to_string(rnd.below(500)));
    bw::put32(r, f::upload_date, 0x1E2D0000u + static_cast<std::uint32_t>(rnd.below(65536)));
    bw::put32(r, f::file_date, 0x1E2C0000u + static_cast<std::uint32_t>(rnd.below(65536)));
    bw::put32(r, f::last_download, 0x1E2E0000u + static_cast<std::uint32_t>(rnd.below(65536)));
    bw::put16(r, f::times_downloaded, static_cast<unsigned>(rnd.below(1000)));
    r[f::attribute] = static_cast<char>(attribute);
    bw::put_string(r, f::password, f::password_capacity, rnd.below(10) == 0 ? "FILEPW" : "");
    for (std::size_t w = 0; w < f::keyword_count; ++w)
        bw::put_string(r, f::keywords + f::keyword_length * w, f::keyword_capacity, keywords[rnd.below(10)]);
    bw::put16(r, f::cost, static_cast<unsigned>(rnd.below(10)));
    bw::put32(r, f::long_description, static_cast<std::uint32_t>(k * 300));
    for (std::size_t i = f::free_space; i < f::length; ++i) r[i] = static_cast<char>(0xC0 + i - f::free_space);
    return r;
}

std::string config_ra() {
    std::string s(config_length, '\0');
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>(0x21 + (i * 7) % 90);
    bw::put_config_texts(s, {.text_directory = "C:\\RA\\TXT\\",
                             .system_name = "The Big CD-ROM Board",
                             .header_right = "Sysop Jo Bench",
                             .file_base = "C:\\RA\\FILES\\"});
    return s;
}

void write_file(const fs::path& p, std::string_view bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + p.string());
}

std::string crlf(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\r\n";
    return s;
}

std::string header_directory_name(const Options& o, int area, std::string_view extension) {
    std::string name = "FDB" + std::to_string(area) + "." + std::string(extension);
    if (o.lower_case)
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

// The header file of an area, and with --index-files its index and description files (their
// contents are never read by volswp).
void write_header_files(const Options& o, const fs::path& hdr, int area, std::string_view records) {
    write_file(hdr / header_directory_name(o, area, "HDR"), records);
    if (!o.index_files) return;
    write_file(hdr / header_directory_name(o, area, "IDX"), std::string(16, '\0'));
    write_file(hdr / header_directory_name(o, area, "TXT"), "description\r\n");
}

std::string probe_path(int disk) { return "CDROM\\DISK" + two_digits(disk) + ".ID"; }
fs::path disk_directory(const Options& o, int disk) { return o.out / "cd" / ("DISK" + two_digits(disk)); }

void lay_out(const Options& o) {
    Stream rnd{20240601ull};
    const fs::path c = o.out / "drive_C";
    const fs::path hdr = c / "RA" / "FILES" / "HDR";
    fs::create_directories(hdr);
    fs::create_directories(c / "RA" / "TXT");
    fs::create_directories(c / "WORK");

    const std::vector<int> disk = assign_disks(o, rnd);
    const std::vector<long long> count = record_counts(o, rnd);

    std::string files_ra;
    files_ra.reserve(bw::area::length * static_cast<std::size_t>(o.areas));
    for (int a = 1; a <= o.areas; ++a) files_ra += area_record(a, disk[static_cast<std::size_t>(a)], rnd);
    write_file(c / "RA" / "FILES.RA", files_ra);
    write_file(c / "RA" / "CONFIG.RA", config_ra());

    long long written = 0;
    std::string block;
    for (int a = 1; a <= o.areas; ++a) {
        const int d = disk[static_cast<std::size_t>(a)];
        const std::uint8_t attribute = (d == o.drive1 || d == o.drive2) ? bw::header::offline : online;
        block.clear();
        for (long long k = 1; k <= count[static_cast<std::size_t>(a)]; ++k) {
            // Local areas keep whatever the board software set (never touched by volswp).
            std::uint8_t value = d == 0 ? static_cast<std::uint8_t>(rnd.below(3) == 0 ? 2 : 0) : attribute;
            block += header_record(k, value, rnd);
        }
        write_header_files(o, hdr, a, block);
        written += count[static_cast<std::size_t>(a)];
    }

    std::vector<std::string> ctl{"; volswp control file of the benchmark board",
                                 "DRIVEPATH1 E:", "DRIVEPATH2 F:", "HDRPATH C:\\RA\\FILES\\HDR"};
    for (int d = 1; d <= o.disks; ++d)
        ctl.push_back("AREA" + std::to_string(first_disk_group + d) + " " + probe_path(d) + "@CD-ROM DISK " +
                      two_digits(d));
    write_file(c / "VOLSWP" / "VOLSWP.CTL", crlf(ctl));
    write_file(c / "VOLSWP" / "cdin.asc", crlf({"Disks online now:", "Drive 1 holds @D1", "Drive 2 holds @D2"}));
    write_file(c / "VOLSWP" / "cdin.ans",
               crlf({"\x1b[0;1;37mDisks online now:", "\x1b[33mDrive 1: @D1", "\x1b[33mDrive 2: @D2"}));

    for (int d = 1; d <= max_disks; ++d)
        write_file(disk_directory(o, d) / "CDROM" / ("DISK" + two_digits(d) + ".ID"), "disk " + two_digits(d) + "\r\n");

    std::ofstream env(o.out / "board.env", std::ios::trunc);
    env << "VOLSWP_DRIVE_C=" << fs::absolute(c).string() << "\n"
        << "VOLSWP_DRIVE_E=" << fs::absolute(disk_directory(o, o.drive1)).string() << "\n"
        << "VOLSWP_DRIVE_F=" << fs::absolute(disk_directory(o, o.drive2)).string() << "\n"
        << "RA=C:\\RA\n"
        << "VOLSWP=C:\\VOLSWP\n";
    std::ofstream info(o.out / "board.info", std::ios::trunc);
    info << "areas=" << o.areas << "\nrecords=" << written << "\ndisks=" << o.disks
         << "\nfirst_disk_group=" << first_disk_group << "\ndrive1=" << o.drive1 << "\ndrive2=" << o.drive2 << "\n";
}

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw std::runtime_error(a + " needs a value");
            return argv[++i];
        };
        if (a == "--help") {
            std::cout << "make_board --out DIR [--areas N] [--records M] [--disks D] [--drive1 A] [--drive2 B]"
                         " [--local-percent P] [--index-files] [--lower-case]\n";
            std::exit(0);
        }
        if (a == "--out") o.out = value();
        else if (a == "--areas") o.areas = std::stoi(value());
        else if (a == "--records") o.records = std::stoll(value());
        else if (a == "--disks") o.disks = std::stoi(value());
        else if (a == "--drive1") o.drive1 = std::stoi(value());
        else if (a == "--drive2") o.drive2 = std::stoi(value());
        else if (a == "--local-percent") o.local_percent = std::stoi(value());
        else if (a == "--index-files") o.index_files = true;
        else if (a == "--lower-case") o.lower_case = true;
        else throw std::runtime_error("unknown option " + a);
    }
    if (o.out.empty()) throw std::runtime_error("--out DIR is needed");
    if (o.areas < 3 || o.records < 0 || o.disks < 1 || o.disks > max_disks || o.local_percent < 0 ||
        o.local_percent > 100)
        throw std::runtime_error("need --areas >= 3, --records >= 0, --disks 1 to 40, --local-percent 0 to 100");
    if (o.drive1 < 1 || o.drive1 > o.disks || o.drive2 < 1 || o.drive2 > o.disks)
        throw std::runtime_error("--drive1 and --drive2 name disks 1 to --disks");
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const Options o = parse(argc, argv);
        lay_out(o);
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "make_board: " << e.what() << "\n";
        return 2;
    }
}
