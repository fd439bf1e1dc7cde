// The disks.id reader, as set-up uses it under /FAST: a disks.id of any content, read through
// the file layer, matches a control file only when it is that control file's text, and any
// other gives its reason.

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "fuzz_input.h"
#include "model/disk_state.h"
#include "platform/dos/host.h"

namespace {

const std::filesystem::path& drive_directory() {
    static const std::filesystem::path dir = [] {
        char name[] = "/tmp/volswp-fuzz-XXXXXX";
        return std::filesystem::path(::mkdtemp(name));
    }();
    return dir;
}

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
    const auto& dir = drive_directory();
    {
        std::ofstream out(dir / "disks.id", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    static const model::ControlFile control = control_file();
    dos::Host host = dos::Host::from_parts({"VOLSWP_DRIVE_C=" + dir.string()}, dir.string());
    const model::DisksIdCheck check = model::check_disks_id(host, model::disks_id_path("C:\\"), control);
    using Outcome = model::DisksIdCheck::Outcome;
    const bool same = fuzz::text(data, size) == model::disks_id_text(control);
    fuzz::require((check.outcome == Outcome::matches) == same);
    fuzz::require(check.outcome != Outcome::missing);
    fuzz::require(same == check.why.empty());
    return 0;
}
