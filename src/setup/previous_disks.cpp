#include "setup/previous_disks.h"

#include "model/disk_state.h"
#include "platform/shell/dos_idioms.h"

namespace setup {

PreviousDisks load_previous_disks(dos::Host& host, const std::string& disk_state_path, bool fast_mode) {
    const model::DiskState state = model::read_disk_state_without_changes(host, disk_state_path);
    if (!fast_mode || state.unfinished) return {{}, state.recorded, state.unfinished};
    return {state.recorded, state.recorded, false};
}

model::PerDrive<int> known_disks(model::PerDrive<int> previous, const model::ControlFile& control) {
    for (int& disk : previous.of_drive)
        if (disk > control.disk_count) disk = 0;
    return previous;
}

// With an empty home directory the templates are looked for in the current drive's root.
void check_templates(dos::Host& host, const std::string& home_directory) {
    if (shell::holds_text(host, home_directory + "\\cdin.asc")) shell::holds_text(host, home_directory + "\\cdin.ans");
}

}  // namespace setup
