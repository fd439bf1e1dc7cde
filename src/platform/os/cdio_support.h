#pragma once
// What the image and optical drives share of libcdio: its messages kept off the screen, and a
// disk's volume identifier.

#include <cdio/iso9660.h>

#include <cstdint>
#include <optional>
#include <string>

namespace os {

// libcdio reports damaged disks on standard error, which would write over the screen: what is
// wrong with a disk reaches the sysop as the drive not being ready.
void quiet_cdio_messages();

// The primary volume descriptor's volume identifier, trailing blanks cut; nothing when it is
// blank or cannot be read.
std::optional<std::string> volume_identifier(iso9660_t*);

// A number made from the whole primary volume descriptor (names, dates, sizes): the same disk
// gives the same number, another disk almost surely another. Nothing when it cannot be read.
std::optional<std::uint32_t> volume_serial_number(iso9660_t*);

}  // namespace os
