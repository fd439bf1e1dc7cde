#pragma once
// CONFIG.RA and the header directory. The rules by which they are read and derived are kept
// apart from the files and commands, so that they can be checked case by case.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/host.h"
#include "setup/set_up_outcome.h"

namespace setup {

// Byte positions (from 1) of the length bytes of the four CONFIG.RA strings that are read.
inline constexpr std::size_t text_directory_position = 813;
inline constexpr std::size_t header_left_position = 1259;
inline constexpr std::size_t header_right_position = 2504;
inline constexpr std::size_t header_base_position = 3090;
// Enough bytes for the last string at its longest.
inline constexpr std::size_t config_bytes_read = header_base_position + 255;

struct BoardFields {
    std::string header_left;
    std::string header_base;
    std::string header_right;
    std::string text_directory;
};

// The four length-prefixed strings; bytes past the end of `config` read as 0.
BoardFields board_fields(std::span<const std::uint8_t> config);

struct HeaderDirectory {
    std::string subst_match_key;  // compared with the end of each SUBST line
    std::string directory;        // before the SUBST mapping
};

// The header base without its trailing backslash, rooted, on the system directory's drive,
// ending in \HDR.
HeaderDirectory header_directory_from_base(std::string_view header_base, std::string_view system_directory);

// The text directory on the system directory's drive when it names none.
std::string text_directory_on_drive(std::string_view text_directory, std::string_view system_directory);

// The header directory a SUBST output line such as "E: => C:\RA\FILES" gives, when the line
// ends in the match key: the substitute drive with \HDR, or the drive alone when the line's
// directory is itself a \HDR directory.
std::optional<std::string> substitute_header_directory(std::string_view subst_line, std::string_view match_key);

// Whether a DIR line names a header file.
bool names_header_file(std::string_view dir_line);

// The system-directory test and CONFIG.RA, read for reading only: a stop when the system
// directory is not set or CONFIG.RA is missing or empty (nothing is made in its place).
Outcome<BoardFields> read_board_configuration(dos::Host&, const std::string& system_directory);

struct BoardSetUp {
    std::string text_directory;
    std::string header_file_prefix;  // the header directory followed by "\FDB"
    // FDB1.HDR is not there: it counts among the header files, and the run makes it empty
    // before its first change of the board.
    bool first_header_file_missing = false;
};

// The header directory from CONFIG.RA's file base, with the SUBST mapping and the HDRPATH retry:
// a stop when no header directory is there or the one found holds two header files or fewer.
Outcome<BoardSetUp> locate_header_files(const CommandOutput&, const BoardFields&, const std::string& system_directory,
                                        const std::string& hdrpath);

// The path of the header file FDB1.HDR under the prefix.
std::string first_header_file(const std::string& header_file_prefix);

}  // namespace setup
