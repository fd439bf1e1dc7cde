#pragma once
// Builds the media of the tests of CD drives that are images or devices: ISO 9660 images with
// genisoimage (and CUE/BIN pairs made from them), ext2 file systems with mke2fs (Debian's packages genisoimage and
// e2fsprogs).

#include <filesystem>
#include <string>

namespace media {

// Which names the image records beside the plain ISO 9660 ones (upper case 8.3 with ";1");
// long_plain records plain names of up to 200 characters as written (ISO 9660 level 4).
enum class IsoNames { plain, rock_ridge, joliet, long_plain };

// Writes the image of `tree` to `image`. Returns "" when it is made, else what went wrong
// (naming the tool and its package when the tool is not installed).
[[nodiscard]] std::string make_iso_image(const std::filesystem::path& tree, const std::filesystem::path& image,
                                         const std::string& volume_id, IsoNames names);

// CD images in CUE/BIN form. A sheet `cue` naming `bin_name` (a file beside it) as the one data
// track of the disk, in this form; returns as above.
enum class TrackMode { mode1_2048, mode1_2352 };
[[nodiscard]] std::string make_cue_sheet(const std::filesystem::path& cue, const std::string& bin_name, TrackMode);

// Writes to `bin` the ISO image's blocks as a MODE1/2352 track holds them: each 2048-byte block
// in a whole sector, after the sync bytes and the header (its address as minutes, seconds and
// frames, 2 seconds on; mode 1), followed by 288 bytes where the EDC and ECC go (left 0).
[[nodiscard]] std::string make_raw_bin(const std::filesystem::path& iso, const std::filesystem::path& bin);

// Writes a 1 MiB ext2 file system holding `tree` to the file `medium`; returns as above.
[[nodiscard]] std::string make_ext2_medium(const std::filesystem::path& tree, const std::filesystem::path& medium);

}  // namespace media
