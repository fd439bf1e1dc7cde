/*
 * Finds the directory of the board's header files, starting from strings stored in CONFIG.RA.
 * read_board_configuration turns the file's bytes into BoardFields; locate_header_files then
 * derives a directory from the header base, lets a matching SUBST line replace it, probes it for
 * FDB1.HDR and counts the files that DIR lists. Failures with a known answer come back as a Stop
 * carrying a message and a stop line, while other DosErrors pass through to the caller.
 */
#include "setup/board_configuration.h"

#include <array>

#include "model/recovery.h"
#include "model/scratch_files.h"
#include "platform/dos/block_files.h"
#include "platform/dos/dos_files.h"
#include "platform/os/error_numbers.h"
#include "platform/os/host_errors.h"
#include "rules/text_rules.h"

namespace setup {

using rules::drive_part;
using rules::last_characters;
using rules::upper_case;

namespace {

constexpr std::string_view hdr_suffix = "\\HDR";
// Serves both as the start of a counted DIR line and as the end of the header file prefix, so the
// two must stay the same.
constexpr std::string_view header_file_mark = "FDB";

constexpr int system_box_top_row = 4;
constexpr int system_box_width = 44;
constexpr int config_box_top_row = 5;
constexpr int config_box_extra_width = 10;

// "enviroment" is the message as sysops have always seen it; it stays misspelt.
constexpr std::string_view ra_not_set = "RA enviroment not set in AUTOEXEC.BAT file";
constexpr std::string_view no_hdrpath = "Cannot find HDR files. Please define path in .CTL file";
constexpr std::string_view hdr_files_not_found = "HDR files not in path specified - Please reconfigure .CTL file";

// "C:\RA" names its drive, "\RA" and "RA" do not.
bool names_drive(std::string_view path) { return path.size() >= 2 && path[1] == ':'; }

// Positions count from 1, so position 813 takes its length from config[812] and its text from
// config[813] on. A length byte past the end reads as 0 and gives an empty string; a text cut
// short by the end is filled up with NUL characters to its stated length.
std::string length_prefixed(std::span<const std::uint8_t> config, std::size_t position) {
    auto byte_at = [&](std::size_t p) -> std::uint8_t { return p - 1 < config.size() ? config[p - 1] : 0; };
    const std::size_t length = byte_at(position);
    std::string text;
    for (std::size_t i = 1; i <= length; ++i) text += static_cast<char>(byte_at(position + i));
    return text;
}

std::string substitute_drive_mapping(const CommandOutput& commands, const HeaderDirectory& derived) {
    // The first line that matches wins; without a match the directory derived from CONFIG.RA
    // stands.
    for (const std::string& line : commands.lines("subst", model::scratch_file))
        if (auto mapped = substitute_header_directory(line, derived.subst_match_key)) return *mapped;
    return derived.directory;
}

// The listing is counted as it is read: a header directory of any size takes the same memory.
int count_header_files(const CommandOutput& commands, const std::string& header_file_prefix) {
    int count = 0;
    commands.for_each_line("DIR " + header_file_prefix + "*.HDR", model::scratch_file,
                           [&](const std::string& line) { count += names_header_file(line) ? 1 : 0; });
    return count;
}

// The stop line when a header directory that is there holds too few header files.
std::string too_few_header_files(dos::Host& host, const std::string& header_directory, int count) {
    return dos::described_path(host, header_directory) + " holds " + std::to_string(count) + " header file" +
           (count == 1 ? "" : "s") + " (FDB*.HDR), at least 3 are needed";
}

// Whether FDB1.HDR is missing from a header directory that is there; a directory that is not
// there fails with its DosError.
bool first_header_file_missing(dos::Host& host, const std::string& prefix) {
    try {
        // The file is opened only to see whether that works; the BlockFile is dropped at once.
        dos::BlockFile::open(host, first_header_file(prefix), dos::BlockFile::Access::read_only);
        return false;
    } catch (const os::DosError& e) {
        // Only "file not found" is an answer here. Any other error goes up to locate_header_files,
        // which decides between the HDRPATH retry and ending the run.
        if (e.number == os::error::file_not_found) return true;
        throw;
    }
}

}  // namespace

BoardFields board_fields(std::span<const std::uint8_t> config) {
    BoardFields fields;
    fields.header_left = length_prefixed(config, header_left_position);
    fields.header_base = length_prefixed(config, header_base_position);
    fields.header_right = length_prefixed(config, header_right_position);
    fields.text_directory = length_prefixed(config, text_directory_position);
    return fields;
}

HeaderDirectory header_directory_from_base(std::string_view header_base, std::string_view system_directory) {
    std::string value(header_base);
    if (!value.empty() && value.back() == '\\') value.pop_back();
    // A base without drive or root is rooted first: "FILES\" has become "FILES" above and is
    // "\FILES" from here on.
    if (!names_drive(value) && value.substr(0, 1) != "\\") value = std::string("\\").append(value);

    HeaderDirectory result;
    // The key is taken before the drive and \HDR are added. With "\FILES" it therefore matches a
    // SUBST target ending that way on whatever drive, while the directory for system directory
    // "C:\RA" becomes "C:\FILES\HDR".
    result.subst_match_key = value;
    if (!names_drive(value)) value.insert(0, drive_part(system_directory));
    // Compared in upper case, so that a base already ending in "\hdr" does not get a second one.
    if (upper_case(last_characters(value, hdr_suffix.size())) != hdr_suffix) value += hdr_suffix;
    result.directory = value;
    return result;
}

std::string text_directory_on_drive(std::string_view text_directory, std::string_view system_directory) {
    if (names_drive(text_directory)) return std::string(text_directory);
    return drive_part(system_directory) + std::string(text_directory);
}

std::optional<std::string> substitute_header_directory(std::string_view subst_line, std::string_view match_key) {
    // Only an upper-case \HDR is cut: it means the substitute drive stands for the header
    // directory itself.
    const bool hdr_mark =
        subst_line.size() > hdr_suffix.size() && last_characters(subst_line, hdr_suffix.size()) == hdr_suffix;
    // The cut lets the rest of the line be compared with a key that has no \HDR. With key
    // "C:\RA\FILES", the line "E: => C:\RA\FILES\HDR" gives "E:", and "E: => C:\RA\FILES" gives
    // "E:\HDR".
    if (hdr_mark) subst_line.remove_suffix(hdr_suffix.size());

    if (upper_case(last_characters(subst_line, match_key.size())) != upper_case(match_key)) return std::nullopt;
    return drive_part(subst_line) + (hdr_mark ? "" : std::string(hdr_suffix));
}

// Case counts, and only the start of the line is looked at, so a line that is indented or begins
// in lower case is not counted.
bool names_header_file(std::string_view dir_line) { return dir_line.starts_with(header_file_mark); }

Outcome<BoardFields> read_board_configuration(dos::Host& host, const std::string& system_directory) {
    // Tested before the path is built: an empty directory would turn it into "\CONFIG.RA", a file
    // in the root of the current drive.
    if (system_directory.empty()) {
        return Stop{std::string(ra_not_set), "RA is not set in the environment (the board's system directory)",
                    Stop::Quiet{system_box_top_row, system_box_width}};
    }
    const std::string path = system_directory + "\\CONFIG.RA";
    if (!holds_text(host, path)) {
        return Stop{path + " missing", dos::described_path(host, path) + " is missing or empty",
                    Stop::Quiet{config_box_top_row, static_cast<int>(path.size()) + config_box_extra_width}};
    }
    std::array<std::uint8_t, config_bytes_read> bytes{};
    std::size_t read = 0;
    {
        dos::BlockFile config = dos::BlockFile::open(host, path, dos::BlockFile::Access::read_only);
        read = config.read(0, bytes);
    }
    // Only the bytes really read are passed on, so a file shorter than the buffer yields empty
    // strings for the positions it does not reach.
    return board_fields(std::span<const std::uint8_t>(bytes.data(), read));
}

// The header directory is probed, once more with the HDRPATH value when the first one is not
// there. A missing FDB1.HDR counts as one of the header files, as the run makes it empty.
Outcome<BoardSetUp> locate_header_files(const CommandOutput& commands, const BoardFields& fields,
                                        const std::string& system_directory, const std::string& hdrpath) {
    dos::Host& host = commands.host();
    BoardSetUp board;
    board.text_directory = text_directory_on_drive(fields.text_directory, system_directory);
    std::string header_directory =
        substitute_drive_mapping(commands, header_directory_from_base(fields.header_base, system_directory));
    std::string first_failure;
    // Two passes at most: the second one returns or throws, because a failed probe with retried
    // set ends in a stop.
    for (bool retried = false;; retried = true) {
        const std::string prefix = header_directory + "\\" + std::string(header_file_mark);
        try {
            board.first_header_file_missing = first_header_file_missing(host, prefix);
        } catch (const os::DosError& e) {
            // The recovery table decides which errors mean that the directory is not there; the
            // rest leave unchanged.
            if (model::dispatch(e.number, model::ErrorState::header_probe) != model::Recovery::header_recovery) throw;
            const std::string failure = "no header directory: " + os::describe_stop(e);
            if (hdrpath.empty()) return Stop{std::string(no_hdrpath), failure + "; VOLSWP.CTL has no HDRPATH line"};
            if (retried)
                return Stop{std::string(hdr_files_not_found),
                            first_failure + "; nor at HDRPATH: " + os::describe_stop(e)};
            // HDRPATH is taken as given, with neither the SUBST mapping nor an added \HDR.
            header_directory = hdrpath;
            // Kept so that a second failure can report both places that were tried.
            first_failure = failure;
            continue;
        }
        // With FDB1.HDR missing, FDB2.HDR and FDB3.HDR make 1 + 2 = 3 and pass; FDB2.HDR alone
        // makes 2 and stops the run. Too few files is final: it does not lead to the HDRPATH
        // retry.
        const int count = (board.first_header_file_missing ? 1 : 0) + count_header_files(commands, prefix);
        if (count <= 2)
            return Stop{std::string(hdr_files_not_found), too_few_header_files(host, header_directory, count)};
        board.header_file_prefix = prefix;
        return board;
    }
}

std::string first_header_file(const std::string& header_file_prefix) { return header_file_prefix + "1.HDR"; }

}  // namespace setup
