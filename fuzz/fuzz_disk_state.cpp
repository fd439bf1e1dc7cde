// The disk-state reader, as the run uses it: disks.vsw of any content read at the end of
// set-up gives two disk entries 0 to 40, or error 62 when it ends before the second number.
// The reader goes through the file layer, so each input is written to a file on a drive.

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "fuzz_input.h"
#include "outputs/disk_state.h"
#include "platform/os/error_numbers.h"
#include "model/run_state.h"

namespace {

const std::filesystem::path& drive_directory() {
    static const std::filesystem::path dir = [] {
        char name[] = "/tmp/volswp-fuzz-XXXXXX";
        return std::filesystem::path(::mkdtemp(name));
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto& dir = drive_directory();
    {
        std::ofstream out(dir / "disks.vsw", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    RunState rs(dos::Host::from_parts({"VOLSWP_DRIVE_C=" + dir.string()}, dir.string()));
    rs.home_directory = "C:\\";
    rs.fast_mode = true;
    try {
        load_previous_disks(rs);
        for (int d : {1, 2}) fuzz::require(rs.previous_disk[d] >= 0 && rs.previous_disk[d] <= 40);
        const std::string again = disk_state_text(rs.previous_disk[1], rs.previous_disk[2]);
        fuzz::require(again.size() >= 19 && again.compare(again.size() - 2, 2, "\r\n") == 0);
    } catch (const dos::DosError& e) {
        fuzz::require(e.number == dos::error::input_past_end);
    }
    return 0;
}
