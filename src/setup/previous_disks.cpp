#include "setup/previous_disks.h"

#include "model/disk_state.h"

namespace setup {

model::PerDrive<int> load_previous_disks(dos::Host& host, const std::string& disk_state_path, bool fast_mode) {
    const model::PerDrive<int> recorded = model::read_disk_state(host, disk_state_path);
    if (!fast_mode) return {};
    return recorded;
}

}  // namespace setup
