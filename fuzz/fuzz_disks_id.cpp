// The disks.id reader, as set-up uses it under /FAST: a disks.id of any content, read through
// the file layer, matches a control file only when it is that control file's text, and any
// other gives its reason.

#include "fuzz_files.h"
#include "model/disk_state.h"
#include "platform/dos/host.h"

namespace {

model::ControlFile control_file() {
    model::ControlFile control;
    control.drives[1] = "E:\\";
    control.drives[2] = "F:\\";
    control.drive_count = 2;
    const char* lines[][2] = {{"SIMTEL\\INDEX.TXT", "SIMTEL MSDOS 1995"}, {"GAMES\\GAMES.LST", "GAMES GALORE"}};
    for (const auto& line : lines) {
        model::DiskEntry& e = control.entry(++control.disk_count);
        e.group = static_cast<std::int16_t>(10 * control.disk_count);
        e.probe_path = line[0];
        e.description = line[1];
    }
    return control;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const model::ControlFile control = control_file();
    dos::Host host = fuzz::host_with_input_file("disks.id", data, size);
    const model::DisksIdCheck check = model::check_disks_id(host, model::disks_id_path("C:\\"), control);
    using Outcome = model::DisksIdCheck::Outcome;
    const bool same = fuzz::text(data, size) == model::disks_id_text(control);
    fuzz::require((check.outcome == Outcome::matches) == same);
    fuzz::require(check.outcome != Outcome::missing);
    fuzz::require(same == check.why.empty());
    return 0;
}
