#include "model/recovery.h"

#include "platform/os/error_numbers.h"
#include "rules/number_form.h"

namespace model {

namespace {

bool is_missing(os::ErrorNumber n) { return n == os::error::file_not_found || n == os::error::path_not_found; }

}  // namespace

// The tests in this order; the first that holds decides.
Recovery dispatch(os::ErrorNumber n, ErrorState state, bool on_cd_drive) {
    using os::error::device_error;
    using os::error::path_file_access_error;

    // The drive-1 probe passes over anything its probe path does not open as a file.
    if ((is_missing(n) || n == path_file_access_error) && state == ErrorState::probing_drive_1)
        return Recovery::next_probe_entry;
    if (is_missing(n) && state == ErrorState::probing_drive_2) return Recovery::next_probe_entry;
    if (n == device_error && on_cd_drive) return Recovery::empty_drive;
    // The drive-2 probe stops at an access error and asks the volume label instead.
    if (n == path_file_access_error && state == ErrorState::probing_drive_2) return Recovery::volume_label;
    if (is_missing(n) && state == ErrorState::header_probe) return Recovery::header_recovery;
    return Recovery::fatal;
}

bool on_cd_drive(const ControlFile& control, std::optional<char> drive_letter) {
    if (!drive_letter) return true;
    for (int drive = 1; drive <= control.drive_count; ++drive)
        if (model::drive_letter(control, drive) == drive_letter) return true;
    return false;
}

// The number form's trailing blank is the one before "has".
std::string fatal_error_text(int error_number) {
    return "Fatal error no." + rules::number_form(error_number) + "has occured";
}

}  // namespace model
