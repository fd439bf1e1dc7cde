#pragma once
// What a write of a file by DOS path would meet, looked at without writing anything: for the
// plan, which says where a run would fail to write.

#include <optional>
#include <string_view>

#include "platform/dos/host.h"
#include "platform/os/error_numbers.h"

namespace dos {

enum class WriteBy {
    in_place,    // the file is opened for writing (a missing one made in its directory)
    replacement  // a new file is made beside it and renamed over it: its directory is written
};

// Nothing when the write could be made; else the DosError it would fail with (70 on a read-only
// file system or a drive that takes no writes, 75 without permission), its context `action`,
// the path as a failure names it and `tail` ("creating C:\RA\FDB1.HDR (/srv/bbs/RA/FDB1.HDR)").
// Failures of the look itself (a directory on the way missing) throw theirs.
[[nodiscard]] std::optional<os::DosError> write_refusal(const Host&, std::string_view path, WriteBy,
                                                        std::string_view action, std::string_view tail = {});

}  // namespace dos
