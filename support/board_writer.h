// Writes the RA board's records for fixtures: the test world, the sample board and the
// benchmark's board generator. It knows the layout of a FILES.RA area record, an FDB<area>.HDR
// file record and the four CONFIG.RA texts on its own, apart from the program's reader of them,
// so that the bytes a test expects are not built by the code under test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace board_writer {

// One FILES.RA record per file area, area 1 first.
namespace area {
constexpr std::size_t length = 168;
constexpr std::size_t number = 0;  // word
constexpr std::size_t unused = 2;  // word
constexpr std::size_t name = 4;    // string of 40
constexpr std::size_t name_capacity = 40;
constexpr std::size_t attribute = 45;
constexpr std::size_t path = 46;  // string of 40; its first character is the drive letter
constexpr std::size_t path_capacity = 40;
constexpr std::size_t kill_days_after_download = 87;  // word
constexpr std::size_t kill_days_after_upload = 89;    // word
constexpr std::size_t password = 91;                  // string of 15
constexpr std::size_t password_capacity = 15;
constexpr std::size_t move_to_area = 107;  // word
constexpr std::size_t minimum_age = 109;
constexpr std::size_t archive_conversion = 110;
constexpr std::size_t group = 111;  // word
constexpr std::size_t second_attribute = 113;
constexpr std::size_t default_cost = 114;        // word
constexpr std::size_t upload_area = 116;         // word
constexpr std::size_t upload_security = 118;     // word
constexpr std::size_t upload_flags = 120;        // long
constexpr std::size_t upload_not_flags = 124;    // long
constexpr std::size_t security = 128;            // word
constexpr std::size_t flags = 130;               // long
constexpr std::size_t not_flags = 134;           // long
constexpr std::size_t list_security = 138;       // word
constexpr std::size_t list_flags = 140;          // long
constexpr std::size_t list_not_flags = 144;      // long
constexpr std::size_t alternative_groups = 148;  // three words
constexpr std::size_t alternative_group_count = 3;
constexpr std::size_t device = 154;
constexpr std::size_t free_space = 155;  // up to the end of the record

constexpr std::uint8_t on_cd_rom = 0x08;  // attribute bit 3
}  // namespace area

// One FDB<area>.HDR record per file of the area.
namespace header {
constexpr std::size_t length = 194;
constexpr std::size_t name = 0;  // string of 12
constexpr std::size_t name_capacity = 12;
constexpr std::size_t size = 13;      // long
constexpr std::size_t crc = 17;       // long
constexpr std::size_t uploader = 21;  // string of 35
constexpr std::size_t uploader_capacity = 35;
constexpr std::size_t upload_date = 57;       // long, packed
constexpr std::size_t file_date = 61;         // long, packed
constexpr std::size_t last_download = 65;     // long, packed
constexpr std::size_t times_downloaded = 69;  // word
constexpr std::size_t attribute = 71;
constexpr std::size_t password = 72;  // string of 15
constexpr std::size_t password_capacity = 15;
constexpr std::size_t keywords = 88;  // five strings of 15
constexpr std::size_t keyword_count = 5;
constexpr std::size_t keyword_capacity = 15;
constexpr std::size_t keyword_length = 1 + keyword_capacity;
constexpr std::size_t cost = 168;              // word
constexpr std::size_t long_description = 170;  // long
constexpr std::size_t free_space = 174;        // up to the end of the record

constexpr std::uint8_t offline = 32;  // attribute bit 5: missing or offline
}  // namespace header

// CONFIG.RA: the four texts volswp reads, each a length byte and its characters. The offsets
// count from 0 (the board's documents count the same bytes from 1: 813, 1259, 2504, 3090).
namespace config {
constexpr std::size_t text_directory = 812;
constexpr std::size_t system_name = 1258;   // the header line's left part
constexpr std::size_t header_right = 2503;  // the header line's right part
constexpr std::size_t file_base = 3089;
}  // namespace config

// A little-endian word or long at `offset`.
void put16(std::string& record, std::size_t offset, unsigned value);
void put32(std::string& record, std::size_t offset, std::uint32_t value);

// A length byte and the text, blanks up to `capacity` characters. A longer text is written
// whole, its true length in the length byte, running on into the next field as in a damaged
// record (tests use that); nothing is written past the end of the record.
void put_string(std::string& record, std::size_t offset, std::size_t capacity, std::string_view text);

struct ConfigTexts {
    std::string_view text_directory;
    std::string_view system_name;
    std::string_view header_right;
    std::string_view file_base;
};
// The four texts into a CONFIG.RA image, each a length byte and its characters; the bytes after
// a text keep what they had. A text beyond the end of the image is left out (a short file).
void put_config_texts(std::string& config, const ConfigTexts& texts);

// A DOS packed date and time as the header records keep them: the date in the high word.
std::uint32_t dos_date_time(unsigned year, unsigned month, unsigned day, unsigned hour, unsigned minute);

}  // namespace board_writer
