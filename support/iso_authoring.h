#pragma once
// Builds ISO 9660 images of host directory trees for the tests of CD drives that are images,
// with genisoimage (Debian's package of that name).

#include <filesystem>
#include <string>

namespace media {

// Which names the image records beside the plain ISO 9660 ones (upper case 8.3 with ";1").
enum class IsoNames { plain, rock_ridge, joliet };

// Writes the image of `tree` to `image`. Returns "" when it is made, else what went wrong.
std::string make_iso_image(const std::filesystem::path& tree, const std::filesystem::path& image,
                           const std::string& volume_id, IsoNames names);

}  // namespace media
