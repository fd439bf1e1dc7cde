/*
 * Gathers the drive map, the directories and the state of the control file as lines, prints them
 * together at the end and returns 1 if a problem was among them. The map is read once and handed
 * on, so that each CD drive of the control file can be looked up in it. A control file or FILES.RA
 * that cannot be read becomes a line of the report, and the steps after it still run.
 */
#include "run/drive_report.h"

#include <cstdio>
#include <string>
#include <vector>

#include "platform/dos/drive_letters.h"
#include "platform/dos/drive_map.h"
#include "platform/dos/text_input.h"
#include "platform/os/error_numbers.h"
#include "platform/os/standard_streams.h"
#include "rules/text_rules.h"
#include "run/orphan_areas.h"
#include "setup/read_control_file.h"

namespace run {

namespace {

std::string serial_text(std::uint32_t serial) {
    // Four hex digits, a hyphen, four more and the closing null fill the 10 bytes exactly:
    // 0x1234ABCD gives 1234-ABCD.
    char text[10];
    std::snprintf(text, sizeof text, "%04X-%04X", serial >> 16, serial & 0xFFFF);
    return text;
}

std::string drive_line(const dos::DriveStatus& s) {
    std::string line = std::string(1, s.letter) + ":  " + s.host_path + "  " + s.kind + "  " + s.state;
    // Label and serial number are shown for a ready drive only; a disk without a label shows
    // "(none)".
    if (s.ready()) line += "  label " + s.label.value_or("(none)") + "  serial " + serial_text(s.serial);
    return line + "  from " + s.source;
}

// The lines in print order. One call of problem clears complete and nothing sets it again, so a
// single problem decides the exit status, while plain lines and warnings leave it alone.
struct Report {
    std::vector<std::string> lines;
    bool complete = true;
    void line(std::string l) { lines.push_back(std::move(l)); }
    void warning(const std::string& l) { lines.push_back("warning: " + l); }
    void problem(const std::string& l) {
        warning(l);
        complete = false;
    }
};

// The first entry with this letter, or null. The pointer reaches into map, so it is good only
// while the vector lives unchanged.
const dos::DriveStatus* find_drive(const std::vector<dos::DriveStatus>& map, char letter) {
    for (const auto& s : map)
        if (s.letter == letter) return &s;
    return nullptr;
}

void check_cd_drives(Report& r, const dos::Host& host, const setup::ControlFile& control,
                     const std::vector<dos::DriveStatus>& map) {
    // Drives count from 1. Each one is either absent from the map, mapped but not ready, or ready;
    // the first two make the report incomplete.
    for (int d = 1; d <= control.drive_count; ++d) {
        const char letter = control.drives[static_cast<std::size_t>(d)].front();
        if (letter < 'A' || letter > 'Z') continue;  // the drive lines' stop names it
        const std::string name = "CD drive " + std::to_string(d) + " (" + std::string(1, letter) + ":)";
        const dos::DriveStatus* s = find_drive(map, letter);
        if (!s)
            r.problem(name + " of the control file has no variable " + dos::drive_variable(letter) +
                      (host.variable("VOLSWP_DOSBOX_CONF") ? " nor a mount in VOLSWP_DOSBOX_CONF" : ""));
        else if (!s->ready()) r.problem(name + " is " + s->state);
        else r.line(name + ": ready");
    }
}

// Only the home directory's VOLSWP.CTL, or the current directory's without a home directory:
// the search of the whole drive that a run falls back on needs commands and a scratch file.
void check_control_file(Report& r, dos::Host& host, const std::string& home, const std::vector<dos::DriveStatus>& map) {
    const std::string path = home.empty() ? "VOLSWP.CTL" : home + "\\VOLSWP.CTL";
    std::vector<std::string> lines;
    try {
        lines = dos::read_text_lines(host, path);
    } catch (const os::DosError& e) {
        // Without the lines there is nothing to parse, so the check ends here and the report goes
        // on with its next step.
        return r.problem("control file " + path + " cannot be read (error " + std::to_string(os::to_int(e.number)) +
                         "); a run would search the current drive for one, which is not done here");
    }
    // Parsing has its own try, so that a file with bad contents is told apart from one that cannot
    // be read. Each exception becomes one problem line.
    try {
        const setup::ControlFile control = setup::read_control_file(lines);
        r.line("control file: " + path + " (" + std::to_string(control.disk_count) + " disks)");
        if (const auto stop = setup::drive_line_stop(control))
            r.problem(stop->stop_line + ": a run stops on this, changing nothing");
        // Reached even after a stop over the drive lines, so that the state of the drives is
        // reported as well.
        check_cd_drives(r, host, control, map);
    } catch (const os::DosError& e) {
        r.problem("control file " + path + ": error " + std::to_string(os::to_int(e.number)));
    } catch (const setup::TooManyDiskEntries&) {
        r.problem("control file " + path + ": more than 40 disk entries");
    } catch (const setup::BadGroupNumber& bad) {
        r.problem(setup::bad_group_number_line(bad));
    }
}

// The areas a run leaves at a CD drive's letter though no disk entry has their group; the
// control file is read again so that this stays apart from its checks, which say why it
// cannot be.
void note_orphan_areas(Report& r, dos::Host& host, const std::string& system, const std::string& home) {
    if (system.empty()) return;
    setup::ControlFile control;
    try {
        control =
            setup::read_control_file(dos::read_text_lines(host, home.empty() ? "VOLSWP.CTL" : home + "\\VOLSWP.CTL"));
    } catch (const os::DosError&) {
        // These returns are silent because check_control_file has already put the same failure in
        // the report.
        return;
    } catch (const setup::TooManyDiskEntries&) {
        return;
    } catch (const setup::BadGroupNumber&) {
        return;
    }
    try {
        for (const std::string& note : orphan_area_notes(host, system, control)) r.line("note: " + note);
    } catch (const os::DosError& e) {
        // A warning, not a problem: the exit status stays as the earlier checks left it.
        r.warning(system + "\\FILES.RA cannot be read (error " + std::to_string(os::to_int(e.number)) +
                  "): its areas are not checked");
    }
}

}  // namespace

int report_drives(dos::Host& host) {
    Report r;
    const std::vector<dos::DriveStatus> map = dos::drive_map(host);
    if (const std::string rules = dos::configuration_rules(host); !rules.empty()) r.line("emulator rules: " + rules);
    if (const auto long_names = dos::emulator_long_names(host)) r.line(*long_names);
    for (const auto& s : map) r.line(drive_line(s));
    if (const auto problem = dos::configuration_problem(host))
        r.problem(*problem + ": a run stops on this, changing nothing; no drive is taken from VOLSWP_DOSBOX_CONF");
    if (const auto conflict = dos::mount_conflict(host))
        r.problem(*conflict + ": a run stops on this, changing nothing");
    for (const std::string& note : dos::configuration_notes(host)) r.warning(note);
    r.line("current directory: " + dos::current_directory(host));
    // An unset variable and one set to nothing both give an empty string here, and the checks
    // below treat them alike.
    const std::string system = rules::upper_case(host.variable("RA").value_or(""));
    const std::string home = rules::upper_case(host.variable("VOLSWP").value_or(""));
    if (system.empty()) r.problem("RA is not set: a run needs the board's system directory");
    else r.line("system directory (RA): " + system);
    r.line("home directory (VOLSWP): " + (home.empty() ? std::string("not set: the current directory") : home));
    check_control_file(r, host, home, map);
    note_orphan_areas(r, host, system, home);
    // A name that only looks like a drive variable is worth a word, but a run may not need it.
    for (const std::string& w : dos::drive_variable_warnings(host)) r.warning(w);
    os::write_standard_output(r.lines);
    return r.complete ? 0 : 1;
}

}  // namespace run
