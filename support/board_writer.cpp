/*
 * Lays out fixture records by overwriting bytes in strings the caller has already sized; nothing
 * here grows a record. The CONFIG.RA texts go through the same string writer as padded fields,
 * with a capacity of 0.
 */
#include "board_writer.h"

namespace board_writer {

void put16(std::string& record, std::size_t offset, unsigned value) {
    record[offset] = static_cast<char>(value & 0xFF);
    record[offset + 1] = static_cast<char>((value >> 8) & 0xFF);
}

void put32(std::string& record, std::size_t offset, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) record[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

void put_string(std::string& record, std::size_t offset, std::size_t capacity, std::string_view text) {
    if (offset >= record.size()) return;
    record[offset] = static_cast<char>(text.size());
    const std::size_t first = offset + 1;
    for (std::size_t i = 0; i < text.size() && first + i < record.size(); ++i) record[first + i] = text[i];
    // Starts where the text ended: "AB" with capacity 4 gives the length 2, A, B and two blanks,
    // and a text that fills the capacity gets none.
    for (std::size_t i = text.size(); i < capacity && first + i < record.size(); ++i) record[first + i] = ' ';
}

void put_config_texts(std::string& config, const ConfigTexts& texts) {
    // No padding: the rest of each field keeps the settings' bytes around it.
    auto text = [&config](std::size_t offset, std::string_view t) { put_string(config, offset, 0, t); };
    text(config::text_directory, texts.text_directory);
    text(config::system_name, texts.system_name);
    text(config::header_right, texts.header_right);
    text(config::file_base, texts.file_base);
}

std::uint32_t dos_date_time(unsigned year, unsigned month, unsigned day, unsigned hour, unsigned minute) {
    // 15 March 1995, 14:30 gives 0x1E6F here and 0x73C0 below, together 0x1E6F73C0. Years count
    // from 1980, and the seconds bits stay 0.
    const std::uint32_t date = ((year - 1980) << 9) | (month << 5) | day;
    const std::uint32_t time = (hour << 11) | (minute << 5);
    return (date << 16) | time;
}

}  // namespace board_writer
