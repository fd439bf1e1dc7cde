// The control-file reader: any lines give the tables, or error 5 or 6, or the refusal of a
// 41st disk entry or of a group number that would read as 0 by accident; the tables never hold
// more than they can.

#include "fuzz_input.h"
#include "platform/os/error_numbers.h"
#include "rules/numbers.h"
#include "setup/read_control_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const model::ControlFile c = setup::read_control_file(fuzz::lines(fuzz::text(data, size)));
        fuzz::require(c.disk_count >= 0 && c.disk_count <= model::max_disk_entries);
        fuzz::require(c.drive_count >= 0 && c.drive_count < model::drive_slots);
        for (int d = 1; d <= c.drive_count; ++d) {
            const std::string& root = c.drive_root(d);
            fuzz::require(root.size() >= 2 && root.size() <= 3 && root.compare(root.size() - 2, 2, ":\\") == 0);
        }
        for (const auto& e : c.disks)
            for (char ch : e.probe_path + e.description) fuzz::require(!(ch >= 'a' && ch <= 'z'));
    } catch (const os::DosError& e) {
        fuzz::require(e.number == os::error::illegal_function_call || e.number == os::error::overflow);
    } catch (const setup::TooManyDiskEntries&) {
    } catch (const setup::BadGroupNumber& bad) {
        fuzz::require(bad.line >= 1 && (bad.fault.ends_with(" AREA") || bad.fault.ends_with(" GROUP")));
    }
    return 0;
}
