/*
 * Finds the first track a CUE sheet describes and works out where its sectors lie in the BIN.
 * cue_sheet_of() turns the path of a sheet or a BIN into the path of the sheet; cue_image() reads
 * a sheet whole, has first_track() parse the text, and turns the track's start and end, counted in
 * sectors, into a byte position, a stride and a sector count. No state is kept between calls, and
 * a sheet that cannot be used gives nothing.
 */
#include "platform/iso/cue_sheet.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/os/error_numbers.h"
#include "platform/os/host_files.h"
#include "platform/os/host_path_form.h"
#include "rules/name_rules.h"
#include "rules/text_rules.h"

namespace iso {

namespace {

// A sheet names a few files and tracks in a few kilobytes; a larger file is no sheet.
constexpr std::size_t largest_sheet = std::size_t{64} * 1024;
constexpr std::uint32_t raw_sector = 2352;
constexpr std::uint32_t raw_header = 16;  // sync and header before a MODE1 sector's data
constexpr std::uint64_t frames_per_second = 75;

struct Line {
    std::string keyword;  // upper case
    // A view that owns no text: the sheet's text must outlive the Line.
    std::string_view rest;
};

// A line without a blank gives an empty rest, and an empty line gives an empty keyword, which
// first_track() passes over.
Line split(std::string_view line) {
    line = rules::trimmed(line);
    const std::size_t blank = line.find_first_of(" \t");
    const std::string_view keyword = line.substr(0, blank);
    return {rules::upper_case(keyword),
            rules::trimmed(blank == std::string_view::npos ? std::string_view() : line.substr(blank))};
}

// "12:34:56": minutes, seconds and frames in sectors.
std::optional<std::uint64_t> sectors_of(std::string_view msf) {
    std::uint64_t parts[3] = {0, 0, 0};
    std::size_t part = 0;
    bool digits = false;
    for (const char c : msf) {
        // A colon counts only after a digit and at most twice, so "12::56" and "1:2:3:4" are
        // refused.
        if (c == ':' && digits && part < 2) {
            ++part;
            digits = false;
        } else if (c >= '0' && c <= '9' && parts[part] < 100000) {
            // The value was below 100000 before this step, so a part never exceeds 999999 and the
            // sum at the end cannot overflow.
            parts[part] = parts[part] * 10 + static_cast<std::uint64_t>(c - '0');
            digits = true;
        } else {
            return std::nullopt;
        }
    }
    if (part != 2 || !digits || parts[1] >= 60 || parts[2] >= frames_per_second) return std::nullopt;
    // "00:02:16" gives (0 * 60 + 2) * 75 + 16 = 166 sectors.
    return (parts[0] * 60 + parts[1]) * frames_per_second + parts[2];
}

// FILE "name with blanks.bin" BINARY, or FILE name.bin BINARY; the type may be left out.
std::optional<std::pair<std::string, bool>> file_of(std::string_view rest) {
    std::string_view name;
    std::string_view type;
    if (rest.starts_with('"')) {
        const std::size_t close = rest.find('"', 1);
        // An opening quote without a closing one makes the whole sheet unusable, as first_track()
        // gives up on it.
        if (close == std::string_view::npos) return std::nullopt;
        name = rest.substr(1, close - 1);
        type = rules::trimmed(rest.substr(close + 1));
    } else {
        const std::size_t blank = rest.find_first_of(" \t");
        name = rest.substr(0, blank);
        type = blank == std::string_view::npos ? std::string_view() : rules::trimmed(rest.substr(blank));
    }
    // A NUL ends a host path early: the sheet would name another file than it spells.
    if (name.empty() || name.find('\0') != std::string_view::npos) return std::nullopt;
    return std::pair{std::string(name), type.empty() || rules::upper_case(type) == "BINARY"};
}

CueTrack::Mode mode_of(std::string_view rest, bool binary) {
    const std::string mode = rules::upper_case(rest);
    // The file's type overrules the track's: MODE1/2352 in a file marked WAVE is still other,
    // which cue_image() turns down.
    if (!binary) return CueTrack::Mode::other;
    if (mode == "MODE1/2048") return CueTrack::Mode::mode1_2048;
    if (mode == "MODE1/2352") return CueTrack::Mode::mode1_2352;
    return CueTrack::Mode::other;
}

bool ends_with_ignoring_case(const std::string& text, std::string_view end) {
    return text.size() >= end.size() &&
           rules::same_name_ignoring_case(std::string_view(text).substr(text.size() - end.size()), end);
}

bool is_file(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::optional<std::string> real_path(const std::string& path) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) return std::nullopt;
    std::string out = real;
    std::free(real);
    return out;
}

// Only a regular file is read: a FIFO or a device put where the sheet was is never opened.
std::optional<std::string> read_sheet(const std::string& path) {
    os::Descriptor fd;
    try {
        fd = os::open_regular_file(path, O_RDONLY, os::MissingFile::fails, 0);
    } catch (const os::DosError& e) {
        os::pass_on_process_trouble(e);
        return std::nullopt;
    }
    // The one byte beyond the limit tells a file of exactly 65536 bytes, which is accepted, from a
    // larger one, which is not, and the read stays bounded even if the file grows meanwhile.
    std::string text(largest_sheet + 1, '\0');
    std::size_t got = 0;
    while (got < text.size()) {
        const ssize_t n = ::read(fd.get(), text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (got > largest_sheet) return std::nullopt;
    text.resize(got);
    return text;
}

}  // namespace

// Goes through the sheet once. The first TRACK becomes the result, its INDEX 01 the start, and the
// first INDEX after the next TRACK or FILE line the end, if it is in the same file. With INDEX 01
// at 00:00:00 and a second track whose INDEX 00 is at 10:00:00, the track runs from 0 to 45000.
std::optional<CueTrack> first_track(std::string_view sheet) {
    if (sheet.starts_with("\xEF\xBB\xBF")) sheet.remove_prefix(3);  // a byte-order mark
    std::optional<std::pair<std::string, bool>> file;               // the current FILE: its name, and whether binary
    std::optional<CueTrack> first;
    std::optional<std::uint64_t> start;
    bool first_done = false;  // a later track or file has begun
    while (!sheet.empty()) {
        const std::size_t end = sheet.find_first_of("\r\n");
        const Line line = split(sheet.substr(0, end));
        // Of a "\r\n" pair only the "\r" is taken here; the "\n" then ends an empty line that
        // matches no keyword.
        sheet.remove_prefix(end == std::string_view::npos ? sheet.size() : end + 1);
        if (line.keyword == "FILE") {
            if (!(file = file_of(line.rest))) return std::nullopt;
            first_done = first_done || first.has_value();
        } else if (line.keyword == "TRACK" && first) {
            first_done = true;
        } else if (line.keyword == "TRACK") {
            const std::size_t blank = line.rest.find_first_of(" \t");
            if (!file || blank == std::string_view::npos) return std::nullopt;
            first =
                CueTrack{file->first, mode_of(rules::trimmed(line.rest.substr(blank)), file->second), 0, std::nullopt};
        } else if (line.keyword == "INDEX" && first) {
            const Line index = split(line.rest);
            const auto at = sectors_of(index.rest);
            if (!at) return std::nullopt;
            // An INDEX 00 of the first track sets neither start nor end. Times count from the
            // beginning of their own file, so an index in another file says nothing about where
            // this track ends.
            if (!first_done && (index.keyword == "01" || index.keyword == "1") && !start) start = at;
            else if (first_done && !first->end && first->file == file->first) first->end = at;
        }
    }
    // An end before the start is refused here, so that the unsigned subtraction in cue_image()
    // cannot wrap around.
    if (!first || !start || (first->end && *first->end < *start)) return std::nullopt;
    first->start = *start;
    return first;
}

std::optional<std::string> cue_sheet_of(const std::string& host_path) {
    // A changer's link is known by what it points at, and the BIN beside that.
    auto real = real_path(host_path);
    if (!real) return std::nullopt;
    if (ends_with_ignoring_case(*real, ".cue")) return real;
    if (!ends_with_ignoring_case(*real, ".bin")) return std::nullopt;
    const std::string directory = os::host_parent(*real);
    const std::size_t name_start = os::last_host_separator(*real) + 1;
    // The 4 is the length of ".bin": "/cd/GAME.BIN" leaves "GAME".
    const std::string stem_name = real->substr(name_start, real->size() - 4 - name_start);
    const std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(directory.c_str()), &::closedir);
    if (!d) return std::nullopt;
    std::vector<std::string> sheets;  // in byte order, so ".CUE" comes before ".cue"
    while (const dirent* e = ::readdir(d.get())) {
        const std::string name = e->d_name;
        // The stem must match exactly and only the extension may differ in case: for "GAME.BIN",
        // "GAME.cue" is taken and "game.cue" is not.
        if (name.size() == stem_name.size() + 4 && name.compare(0, stem_name.size(), stem_name) == 0 &&
            ends_with_ignoring_case(name, ".cue"))
            sheets.push_back(name);
    }
    std::sort(sheets.begin(), sheets.end());
    for (const std::string& name : sheets) {
        const std::string sheet = os::host_join(directory, name);
        // A directory with a sheet's name is passed over, and the next candidate gets its turn.
        if (is_file(sheet)) return sheet;
    }
    return std::nullopt;
}

std::optional<CueImage> cue_image(const std::string& cue_path) {
    const auto sheet = read_sheet(cue_path);
    if (!sheet) return std::nullopt;
    const auto track = first_track(*sheet);
    if (!track || track->mode == CueTrack::Mode::other) return std::nullopt;
    CueImage image;
    const std::string directory = os::host_parent(cue_path);
    image.bin = os::is_whole_host_path(track->file) ? track->file : os::host_join(directory, track->file);
    // A sheet written elsewhere may name its BIN by a path of that machine.
    const std::size_t last_part = track->file.find_last_of("/\\");
    // For "C:\cd\GAME.BIN" this tries "GAME.BIN" beside the sheet. If that is no file either,
    // image.bin keeps the first path and the image is still returned, so a result does not prove
    // that the BIN exists.
    if (!is_file(image.bin) && last_part != std::string::npos) {
        const std::string beside = os::host_join(directory, track->file.substr(last_part + 1));
        if (is_file(beside)) image.bin = beside;
    }
    const bool raw = track->mode == CueTrack::Mode::mode1_2352;
    image.layout.stride = raw ? raw_sector : static_cast<std::uint32_t>(os::logical_block_size);
    image.layout.data_offset = raw ? raw_header : 0;
    // This is where the whole sector begins, header included, as data_offset is kept apart: a raw
    // track starting at sector 166 gives 166 * 2352 = 390432.
    image.layout.first_byte = track->start * image.layout.stride;
    // A track with no known end leaves sectors at its default.
    if (track->end) image.layout.sectors = *track->end - track->start;
    return image;
}

}  // namespace iso
