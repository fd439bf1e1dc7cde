#pragma once
// CD images in CUE/BIN form: the CUE sheet, a text naming the BIN file that holds the disk's
// sectors and how its tracks lie in it. The disk's files are on the first track, which must be
// a MODE1 data track (2048 data bytes a sector, or whole 2352-byte sectors); the tracks after it
// (the audio of a mixed-mode disk, further data tracks) are left alone.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/os/sector_file.h"

namespace iso {

struct CueTrack {
    std::string file;  // as its FILE line names it
    enum class Mode { mode1_2048, mode1_2352, other } mode = Mode::other;
    std::uint64_t start = 0;           // its INDEX 01, in sectors from the start of the file
    std::optional<std::uint64_t> end;  // where the next track in the same file begins
};

// The first track of a sheet; nothing when the sheet gives no track in a file or no INDEX 01
// for it, or a line of it cannot be read (a FILE name with a NUL in it among them). Keywords
// in any case; a FILE name quoted or not.
std::optional<CueTrack> first_track(std::string_view sheet);

// The CUE sheet a drive variable's path stands for, links followed: the file itself when its
// name ends in ".cue", the sheet of the same name beside it when it ends in ".bin" (either in
// any case); nothing for any other file. The sheet's own path, links resolved, so that its BIN
// is found beside the sheet and not beside a link to it.
std::optional<std::string> cue_sheet_of(const std::string& host_path);

struct CueImage {
    std::string bin;  // the host path of the first track's file, which may be missing
    os::SectorLayout layout;
};

// Where the first track's blocks are; nothing when the sheet cannot be read, is larger than a
// sheet can be, or its first track is not a MODE1 data track in a binary file. A sheet that
// cannot be opened for want of a descriptor throws DosError 67. The FILE name
// is taken from the sheet's directory (as written, else its last part there). `cue_path` as
// cue_sheet_of gives it.
std::optional<CueImage> cue_image(const std::string& cue_path);

}  // namespace iso
