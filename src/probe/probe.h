#pragma once
// Which disk is in a CD drive: the probe over the disk entries, the volume-label step for a
// disk no entry knows, the empty-drive handling and the not-changed pause.

#include "model/run_state.h"

// Tries entries from probe index + 1 on; returns with the found disk set and the found-disk
// box shown. A disk no entry knows ends the run in the volume-label step; a device error is
// passed on as dos::DosError for the run sequence's restart point.
void probe_drive(RunState&, int drive);

// Reports the probe drive's volume label, or "UNKNOWN DISK IN CD-ROM DRIVE"; ends the program.
[[noreturn]] void volume_label_step(RunState&);

// "NO DISK IN CD-ROM DRIVE OR CD-ROM NOT READY", beep, key wait; the caller then restarts.
void empty_drive_handling(RunState&);

// "Disk in drive has not been changed" over the found-disk box, for 4 seconds.
void not_changed_pause(RunState&);
