/*
 * Turns file lengths into record counts, reads group numbers and names out of raw FILES.RA bytes,
 * and describes the offline-bit change for a header file. A walk takes its count first, then reads
 * records by index below it. Nothing here opens a file or keeps state.
 */
#include "board/board_records.h"

namespace board {

namespace {

std::uint8_t byte_or_zero(Bytes bytes, std::uint64_t position) { return position < bytes.size() ? bytes[position] : 0; }

// The whole records, and a trailing part when it reaches the byte at last_used_offset.
std::uint64_t records_reaching(std::uint64_t file_length, std::uint64_t record_length, std::uint64_t last_used_offset) {
    const std::uint64_t needed = last_used_offset + 1;
    // The subtraction below is unsigned and would wrap to a huge count for a shorter file.
    if (file_length < needed) return 0;
    // For area records, 280 bytes give (280 - 113) / 168 + 1 = 1, and 281 give 2.
    return (file_length - needed) / record_length + 1;
}

}  // namespace

std::uint64_t area_record_count(std::uint64_t file_length) {
    return records_reaching(file_length, area_record_length, group_high_offset);
}

std::uint64_t header_record_count(std::uint64_t file_length) {
    return records_reaching(file_length, header_record_length, attribute_offset);
}

os::ByteSetting attribute_setting(std::uint64_t records, bool online) {
    return {.first = attribute_offset,
            .stride = header_record_length,
            .count = records,
            .value = online ? std::uint8_t{0} : offline_bit,
            .mask = offline_bit};
}

std::int16_t group_number(Bytes files_ra, std::uint64_t index) {
    // The index is relative to the bytes given: walk_block passes a position within its block.
    const std::uint64_t start = index * area_record_length;
    const auto low = byte_or_zero(files_ra, start + group_low_offset);
    const auto high = byte_or_zero(files_ra, start + group_high_offset);
    // Low byte 0xFE and high byte 0xFF give -2.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(high << 8 | low));
}

std::string area_name(Bytes files_ra, std::uint64_t index) {
    const std::uint64_t start = index * area_record_length;
    const std::size_t length = byte_or_zero(files_ra, start + name_length_offset);
    std::string name(length, '\0');
    for (std::size_t i = 0; i < length; ++i)
        name[i] = static_cast<char>(byte_or_zero(files_ra, start + name_offset + i));
    return name;
}

}  // namespace board
