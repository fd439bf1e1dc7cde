/*
 * Answers lookups on the control file's tables, with a defined result for no disk and for a drive
 * without a root.
 */
#include "model/control_tables.h"

#include <algorithm>

namespace model {

const std::string& description_of(const ControlFile& control, int n) {
    static const std::string no_disk;
    return n == 0 ? no_disk : control.entry(n).description;
}

char drive_letter(const ControlFile& control, int drive) {
    const std::string& root = control.drive_root(drive);
    return root.empty() ? ' ' : root[0];
}

// A count of 0 gives 1, and 12 gives 9.
int served_drives(const ControlFile& control) { return std::clamp(control.drive_count, 1, max_drives); }

int recorded_drives(const ControlFile& control) { return std::max(served_drives(control), 2); }

}  // namespace model
