#pragma once
// Which disk is in a CD drive: the probe over the disk entries, the volume-label step for a
// disk no entry knows, the empty-drive handling and the not-changed pause.

#include <optional>
#include <string>
#include <vector>

#include "model/control_tables.h"
#include "model/ui.h"
#include "platform/dos/host.h"
#include "platform/os/error_numbers.h"

namespace probe {

// A drive as a stop line names it: "F: (/srv/cds/games.iso, from dosbox.conf line 4)".
std::string drive_named(const dos::Host&, char letter);

// Title header and the "Checking Disk in drive" box, before a drive's probe.
void show_checking_disk(model::Ui&);

// What the probe of a drive found: the entry whose probe path opened, or, for a disk no entry
// knows, the stop line saying what was looked for.
struct ProbeOutcome {
    int entry = 0;
    std::string not_recognised;
};

// The probe without the screen: tries the entries one by one until one's probe path opens. A
// device error, and any failure no probe passes over, is thrown as os::DosError.
ProbeOutcome find_disk(dos::Host&, const model::ControlFile&, int drive);

// Every entry whose probe path opens on the drive, in order: the first is the entry the probe
// takes, the others are entries it never reaches (several disks holding the same file, such as
// README.TXT, put the wrong disk's areas online). Nothing when the probe finds no entry.
std::vector<int> entries_that_open(dos::Host&, const model::ControlFile&, int drive);

// What the probe of a drive would meet, looked at without the screen.
enum class Looked {
    known_disk,    // an entry's probe path opens: the drive's pass follows
    unknown_disk,  // the volume-label step ends the run
    not_ready,     // the empty-drive wait: a key may bring the disk, and the run starts again
    failure,       // the fatal-error message ends the run
};

struct DriveLook {
    int drive = 0;
    Looked looked = Looked::known_disk;
    ProbeOutcome found;                 // known_disk and unknown_disk
    std::optional<os::DosError> error;  // not_ready and failure
};

DriveLook look_at_drive(dos::Host&, const model::ControlFile&, int drive);

// Whether the drive's probe would end the run, whatever a key could do.
bool ends_run(const DriveLook&);

// The served drives looked at in order, up to and with the first whose probe would end the run.
// A run takes it before it changes the board, so that a drive it could not serve stops it
// before any pass; an empty drive is looked past, as a key at its wait may bring the disk.
std::vector<DriveLook> look_at_drives(dos::Host&, const model::ControlFile&);

// Tries the entries one by one until an entry's probe path opens on the drive; returns that
// entry's number with the found-disk box shown. A disk no entry knows ends the run in the
// volume-label step; a device error is passed on as os::DosError for the run's restart
// point, and so is any failure that is no probe's to pass over.
int probe_drive(dos::Host&, model::Ui&, const model::ControlFile&, int drive);

// Reports the drive's volume label, or "UNKNOWN DISK IN CD-ROM DRIVE"; ends the program with
// the stop line, which says what was looked for.
[[noreturn]] void volume_label_step(dos::Host&, model::Ui&, const std::string& drive_root, std::string stop_line);

// "NO DISK IN CD-ROM DRIVE OR CD-ROM NOT READY", beep, key wait; the caller then restarts. At
// the end of input the program ends there with the stop line.
void empty_drive_handling(model::Ui&, const std::string& stop_line);

// "Disk in drive has not been changed" over the found-disk box, for 4 seconds.
void not_changed_pause(model::Ui&);

}  // namespace probe
