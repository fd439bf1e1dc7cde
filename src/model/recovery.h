#pragma once
// Where the run goes on after a failed file or command operation, by the error number and
// what was being attempted. The table is pure; each owner of a recovery point asks it with
// what it was doing.

#include <optional>
#include <string>

#include "model/control_tables.h"
#include "platform/os/error_numbers.h"

namespace model {

enum class Recovery { next_probe_entry, empty_drive, volume_label, header_recovery, fatal };

// What the run was attempting when the operation failed. Exactly one holds at a time, so they
// are plain names, never flags to combine.
enum class ErrorState { none, probing_drive_1, probing_drive_2, header_probe };

// `on_cd_drive`: the failed file is on one of the CD drives served, or on no drive known. A device
// error there is a drive without a disk; on any other drive it is a fault of that disk.
Recovery dispatch(os::ErrorNumber, ErrorState, bool on_cd_drive = true);

// Whether a failure on this drive letter (nothing: none known) is on one of the CD drives served.
bool on_cd_drive(const ControlFile&, std::optional<char> drive_letter);

// "Fatal error no. 71 has occured": the number with a blank in place of its sign, or '-'.
// "occured" is the message as boards and sysops have always seen it; it stays misspelt.
std::string fatal_error_text(int error_number);

}  // namespace model
