// volswp: points the board's CD-ROM file areas at the drives that hold their disks.
#include "platform/os/console.h"
#include "run/run_sequence.h"

int main(int argc, char** argv, char** envp) {
    model::RunState rs(dos::Host::from_process(argc, argv, envp));
    rs.ui.display.console.emplace(dos::Console::open_standard());
    if (auto log_path = rs.host.variable("VOLSWP_SCREEN_LOG")) rs.ui.display.log = dos::HostLog::open(*log_path);
    return run::run_volswp(rs);
}
