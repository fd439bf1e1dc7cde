// volswp: points the board's CD-ROM file areas at the drives that hold their disks.
#include "platform/os/console.h"
#include "platform/os/host_log.h"
#include "platform/os/standard_streams.h"
#include "run/drive_report.h"
#include "run/plan.h"
#include "run/run_sequence.h"
#include "run/switches.h"

#ifndef VOLSWP_BUILD_VERSION
// Stands in when the build defines no version; it is what the version switch then prints.
#define VOLSWP_BUILD_VERSION "unknown"
#endif

int main(int argc, char** argv, char** envp) {
    dos::Host host = dos::Host::from_process(argc, argv, envp);
    const run::Request request = run::host_switch(host.command_tail());
    // A slip in the switches ends the program before any drive or file is looked at.
    if (!request.slip.empty()) {
        os::write_standard_error(run::slip_text(request.slip));
        return run::exit_board_untouched;
    }
    // Each switch returns from here except none, so the console and the screen log below are
    // opened for a real run alone.
    switch (request.which) {
    case run::Switch::help: os::write_standard_output(os::lines_of(run::usage_text())); return 0;
    case run::Switch::version: os::write_standard_output({run::version_line(VOLSWP_BUILD_VERSION)}); return 0;
    case run::Switch::drives: return run::report_drives(host);
    case run::Switch::plan: return run::report_plan(host, false);
    case run::Switch::plan_fast: return run::report_plan(host, true);
    case run::Switch::none: break;
    }
    // The host moves into the run state: from here on use rs.host, as the log lookup does, and no
    // longer host.
    model::RunState rs(std::move(host));
    rs.ui.display.console.emplace(os::Console::open_standard());
    if (auto log_path = rs.host.variable("VOLSWP_SCREEN_LOG")) rs.ui.display.log = os::HostLog::open(*log_path);
    return run::run_volswp(rs);
}
