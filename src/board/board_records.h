#pragma once
// The two records of the board's files as far as volswp uses them, and the rules for walking
// them: FILES.RA holds one 168-byte area record per file area, FDB<area>.HDR one 194-byte file
// header record per file. Everything else in both files belongs to the board software.
//
// The walk rules live here and nowhere else:
// - a trailing part of FILES.RA counts as an area record when it holds both group bytes;
// - a trailing part of a header file counts as a file header record when it holds the
//   attribute byte;
// - an area name is read from its length byte on, whatever the length: it may run on into the
//   next record, and bytes past the end of the file read as 0.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/os/mapped_stores.h"

namespace board {

using Bytes = std::span<const std::uint8_t>;

// --- FILES.RA ---
inline constexpr std::size_t area_record_length = 168;
inline constexpr std::size_t name_length_offset = 4;
inline constexpr std::size_t name_offset = 5;
inline constexpr std::size_t drive_letter_offset = 47;
inline constexpr std::size_t group_low_offset = 111;
inline constexpr std::size_t group_high_offset = 112;
// How far past its record's end the longest name (length 255) reaches: a walk that reads
// FILES.RA in blocks reads this many bytes more after each block.
inline constexpr std::size_t name_lookahead = name_offset + 255 - area_record_length;

// --- FDB<area>.HDR ---
inline constexpr std::size_t header_record_length = 194;
inline constexpr std::size_t attribute_offset = 71;
// The attribute byte's offline bit: clear for a file of an area whose disk is in a drive, set
// for one whose disk is not. The byte's other bits (deleted, unlisted, free, not available,
// locked, no time limit, and the highest) are the sysop's, and a walk never changes them.
inline constexpr std::uint8_t offline_bit = 32;
constexpr bool is_offline(std::uint8_t attribute) { return (attribute & offline_bit) != 0; }

// What a walk does to the attribute bytes of a header file's first `records` records: their
// offline bit cleared (online) or set, and nothing else. The pass stores it; the plan applies
// it to the bytes it has read with os::with_setting, so both change the same bytes.
os::ByteSetting attribute_setting(std::uint64_t records, bool online);

// How many area records a FILES.RA of this length holds for the walk.
std::uint64_t area_record_count(std::uint64_t file_length);
// How many file header records a header file of this length holds for the walk.
std::uint64_t header_record_count(std::uint64_t file_length);

// Record `index` (from 0) of FILES.RA's bytes; the caller walks only records the count gives.
std::int16_t group_number(Bytes files_ra, std::uint64_t index);
std::string area_name(Bytes files_ra, std::uint64_t index);
inline std::uint64_t drive_letter_position(std::uint64_t index) {
    return index * area_record_length + drive_letter_offset;
}

}  // namespace board
