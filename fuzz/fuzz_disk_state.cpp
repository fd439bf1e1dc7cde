// The disk-state reader, as the run uses it: disks.vsw of any content read at the end of
// set-up gives two disk entries 0 to 40, or error 62 when it ends before the second number.
// The reader goes through the file layer, so each input is written to a file on a drive.

#include "fuzz_files.h"
#include "model/disk_state.h"
#include "platform/dos/host.h"
#include "platform/os/error_numbers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    dos::Host host = fuzz::host_with_input_file("disks.vsw", data, size);
    try {
        const model::PerDrive<int> disks = model::read_disk_state(host, model::disk_state_path("C:\\")).recorded;
        for (int d = 1; d <= model::max_drives; ++d) fuzz::require(disks[d] >= 0 && disks[d] <= 40);
        const std::string again = model::disk_state_text(disks, model::max_drives);
        fuzz::require(again.size() >= 19 && again.compare(again.size() - 2, 2, "\r\n") == 0);
    } catch (const os::DosError& e) {
        fuzz::require(e.number == os::error::input_past_end);
    }
    return 0;
}
