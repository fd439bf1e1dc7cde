/*
 * Decides which recorded disks the drives' updates may compare with. The disk state is only read;
 * its disks become the previous ones under /FAST after a finished run, and the recorded copy is
 * handed on in either case. known_disks works on such a result, while check_templates stands apart
 * and only tries the template files.
 */
#include "setup/previous_disks.h"

#include "model/disk_state.h"
#include "platform/shell/dos_idioms.h"

namespace setup {

PreviousDisks load_previous_disks(dos::Host& host, const std::string& disk_state_path, bool fast_mode) {
    const model::DiskState state = model::read_disk_state_without_changes(host, disk_state_path);
    if (!fast_mode || state.unfinished) return {{}, state.recorded, state.unfinished, std::nullopt};
    return {state.recorded, state.recorded, false, std::nullopt};
}

PreviousDisks load_previous_disks(dos::Host& host, const model::Installation& installation, bool fast_mode) {
    return previous_disks(host, model::read_disk_state_without_changes(host, installation.disk_state_path),
                          model::disks_id_path(installation.home_directory), installation.control, fast_mode);
}

PreviousDisks previous_disks(dos::Host& host, const model::DiskState& state, const std::string& disks_id_path,
                             const model::ControlFile& control, bool fast_mode) {
    // Returning here first keeps disks.id unread when its answer could not matter.
    if (!fast_mode || state.unfinished) return {{}, state.recorded, state.unfinished, std::nullopt};
    const model::DisksIdCheck id = model::check_disks_id(host, disks_id_path, control);
    using Outcome = model::DisksIdCheck::Outcome;
    if (id.outcome == Outcome::missing || id.outcome == Outcome::matches)
        return {state.recorded, state.recorded, false, std::nullopt};
    const std::string said = id.outcome == Outcome::differs
                                 ? " does not match this control file and its drives (" + id.why + ")"
                                 : " " + id.why;
    // Not marked as unfinished: the last run did finish, and only the text in untrusted tells why
    // its disks are not used.
    return {{},
            state.recorded,
            false,
            disks_id_path + said + ": /FAST takes no previous disk from disks.vsw, every drive gets a full update"};
}

model::PerDrive<int> known_disks(model::PerDrive<int> previous, const model::ControlFile& control) {
    // Entries are numbered from 1 to disk_count: with 12 entries, disk 12 stays and disk 13
    // becomes 0.
    for (int& disk : previous.of_drive)
        if (disk > control.disk_count) disk = 0;
    return previous;
}

// With an empty home directory the templates are looked for in the current drive's root.
void check_templates(dos::Host& host, const std::string& home_directory) {
    // The results are dropped, as only a thrown error matters; cdin.ans is tried only when
    // cdin.asc holds text.
    if (shell::holds_text(host, home_directory + "\\cdin.asc")) shell::holds_text(host, home_directory + "\\cdin.ans");
}

}  // namespace setup
