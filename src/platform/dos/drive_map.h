#pragma once
// The drive map as the program sees it, for the sysop's check of a set-up (--drives): what
// each drive letter stands for on the host and whether it can be used, looked at without
// writing anything.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos/host.h"

namespace dos {

struct DriveStatus {
    char letter = 0;
    std::string host_path;  // as the variable or the configuration line gives it
    std::string source;     // what gave it: "VOLSWP_DRIVE_E", "dosbox.conf line 3", ...
    std::string kind;       // the display name of its kind (drive_kind.h): "directory", "ISO image", ...
    std::string state;      // "ready", else why not
    std::optional<std::string> label;
    std::uint32_t serial = 0;
    bool ready() const { return state == "ready"; }
};

// Every letter that has a drive, in letter order.
std::vector<DriveStatus> drive_map(const Host&);

// Whether a drive letter (A to Z) has a drive.
bool has_drive(const Host&, char letter);

// Where a drive letter's drive comes from, for a stop line: "/srv/cds/games.iso, from
// dosbox.conf line 4"; nothing for a letter that has no drive.
std::optional<std::string> drive_origin(const Host&, char letter);

// Whether the letter's drive is the host root only because nothing names it (C: by default):
// a search of that drive is a search of the whole machine.
bool host_root_by_default(const Host&, char letter);

// The current drive and its current directory, "C:\SRV\BBS".
std::string current_directory(const Host&);

// Why the DOSBox configuration files of VOLSWP_DOSBOX_CONF are not used, naming the file and
// its line ("dosbox.conf line 3: a quote is never closed"): a run stops on it.
[[nodiscard]] std::optional<std::string> configuration_problem(const Host&);
// A drive variable that names another host path for a letter than the configuration's mount of
// it ("G: is mounted by dosbox.conf line 7 (/srv/cds/cica.iso) but VOLSWP_DRIVE_G names
// /srv/cds/amiga.iso"), the first in letter order: the board under the emulator sees the mount,
// so a run stops on it rather than see another disk. Both paths are taken as the drives take
// them (from the working directory, links followed), so two spellings of one path agree.
[[nodiscard]] std::optional<std::string> mount_conflict(const Host&);
// Their lines that give no drive, each with its place and why ("dosbox.conf line 4: imgmount
// D: a hard-disk image is not a drive").
std::vector<std::string> configuration_notes(const Host&);
// The emulator whose rules read them and why ("dosbox-x, named by VOLSWP_EMULATOR"); empty
// without configuration files.
std::string configuration_rules(const Host&);

// Under DOSBox-X's rules with configuration files, whether its long names are on, and by what
// ("DOSBox-X long names: off ..."); else nothing.
std::optional<std::string> emulator_long_names(const Host&);

// Environment variables that look like drive or label variables and are not, each with what is
// wrong with it.
std::vector<std::string> drive_variable_warnings(const Host&);

}  // namespace dos
