#pragma once
// Builds the media of the tests of CD drives that are images or devices: ISO 9660 images with
// genisoimage, ext2 file systems with mke2fs (Debian's packages genisoimage and e2fsprogs).

#include <filesystem>
#include <string>

namespace media {

// Which names the image records beside the plain ISO 9660 ones (upper case 8.3 with ";1").
enum class IsoNames { plain, rock_ridge, joliet };

// Writes the image of `tree` to `image`. Returns "" when it is made, else what went wrong
// (naming the tool and its package when the tool is not installed).
std::string make_iso_image(const std::filesystem::path& tree, const std::filesystem::path& image,
                           const std::string& volume_id, IsoNames names);

// Writes a 1 MiB ext2 file system holding `tree` to the file `medium`; returns as above.
std::string make_ext2_medium(const std::filesystem::path& tree, const std::filesystem::path& medium);

}  // namespace media
