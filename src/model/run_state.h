#pragma once
// The run state: every program-wide item of one run, filled and read by the phases in the
// order of the run sequence.

#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "platform/dos/host.h"
#include "screen/display.h"
#include "model/control_file.h"

inline constexpr std::uint8_t online_value = 0;
inline constexpr std::uint8_t offline_value = 32;
inline constexpr const char* version_text = "1.6a - Feb 16 1995";

// What is being attempted, for the error dispatcher.
enum class ErrorState { none = 0, probing_drive_1 = 1, probing_drive_2 = 2, header_probe = 4 };

struct RunState {
    explicit RunState(dos::Host h) : host(std::move(h)) {}

    dos::Host host;
    screen::Display display;

    bool fast_mode = false;
    std::string control_file_path = "volswp.ctl";

    // From the environment listing.
    std::string system_directory;
    std::string home_directory;

    // From the control file: disk table, drive table, HDRPATH.
    model::ControlFile control;

    // From CONFIG.RA (the header line itself lives in the display).
    std::string text_directory;
    std::string header_file_prefix;  // header directory followed by "\FDB"

    std::string disk_state_path;  // disks.vsw, fixed at set-up

    // Disk-entry numbers 0 to 40, 0 for none; index 1 and 2 are drive 1 and drive 2.
    std::array<int, 3> previous_disk{};
    std::array<int, 3> recorded_disk{};
    std::array<char, 3> drive_letter{' ', ' ', ' '};

    ErrorState error_state = ErrorState::none;
    int probe_index = 0;
    int probe_drive = 0;
    int found_disk = 0;

    long long area_total = 0;
    long long file_total = 0;
};
