/*
 * Finds the areas of FILES.RA whose group no disk entry lists but whose letter is that of a served
 * CD drive, and writes a line for each. The overload with a host loads the file and hands its
 * bytes to the other, which needs no drive.
 */
#include "run/orphan_areas.h"

#include <cstdint>
#include <utility>

#include "board/update_passes.h"
#include "platform/dos/block_files.h"
#include "platform/os/error_numbers.h"

namespace run {

namespace {

char upper_letter(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The served CD drive whose letter the area's path has, or a blank.
char cd_drive_letter(const model::ControlFile& control, char area_letter) {
    for (int drive = 1; drive <= model::served_drives(control); ++drive) {
        const char letter = model::drive_letter(control, drive);
        // A drive without a letter is passed over, so a blank area letter matches nothing and a
        // blank result can mean "none". The letter comes back as the control file spells it.
        if (letter != ' ' && upper_letter(letter) == upper_letter(area_letter)) return letter;
    }
    return ' ';
}

}  // namespace

std::vector<std::string> orphan_area_notes(board::Bytes files_ra, const model::ControlFile& control) {
    std::vector<std::string> notes;
    for (std::uint64_t i = 0; i < board::area_record_count(files_ra.size()); ++i) {
        const std::int16_t group = board::group_number(files_ra, i);
        if (board::group_is_listed(control, group)) continue;
        const std::uint64_t at = board::drive_letter_position(i);
        // A record whose letter would lie beyond the bytes is passed over, which keeps the index
        // below in range.
        if (at >= files_ra.size()) continue;
        const char letter = cd_drive_letter(control, static_cast<char>(files_ra[at]));
        if (letter == ' ') continue;
        const std::string g = std::to_string(group);
        // Records count from 0, areas from 1.
        std::string note = "area " + std::to_string(i + 1);
        note.append(" ").append(board::area_name(files_ra, i)).append(", group ").append(g);
        note.append(": no disk entry has group ").append(g).append(" but its drive letter ");
        note.append(1, letter).append(": is a CD drive's; left as it is");
        notes.push_back(std::move(note));
    }
    return notes;
}

std::vector<std::string> orphan_area_notes(dos::Host& host, const std::string& system_directory,
                                           const model::ControlFile& control) {
    std::vector<std::uint8_t> bytes;
    try {
        auto file = dos::BlockFile::open(host, system_directory + "\\files.ra", dos::BlockFile::Access::read_only);
        bytes.resize(file.size() + board::name_lookahead);
        // Cuts the buffer back from size plus lookahead to the bytes really read.
        bytes.resize(file.read(0, bytes));
    } catch (const os::DosError& e) {
        if (e.number == os::error::file_not_found) return {};
        throw;
    }
    return orphan_area_notes(board::Bytes(bytes.data(), bytes.size()), control);
}

}  // namespace run
