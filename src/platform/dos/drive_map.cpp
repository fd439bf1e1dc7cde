/*
 * Answers what a set-up check or a stop line needs to know about a built Host: what each letter
 * stands for, what named it, and which settings clash. Most answers are read straight from
 * Host::Impl as from_parts filled it. drive_map also asks every drive whether it can be used, and
 * mount_conflict follows paths on the host. An empty optional means there is nothing to report.
 */
#include "platform/dos/drive_map.h"

#include <filesystem>
#include <system_error>

#include "platform/dos/drive_letters.h"
#include "platform/dos/host_path_kind.h"
#include "platform/dos/inside/host_impl.h"
#include "platform/os/error_numbers.h"
#include "platform/os/host_path_form.h"
#include "rules/name_rules.h"

namespace dos {

namespace {

DriveStatus status_of(const Host& host, const drives::Drive& drive) {
    DriveStatus s;
    s.letter = drive.letter();
    const DriveOrigin& origin = host.impl().origin(s.letter);
    s.host_path = origin.host_path;
    s.source = origin.source;
    const drives::DriveKind kind = host_path_kind(s.host_path);
    s.kind = drives::display_name(kind);
    // label and serial are asked for only after check_ready passes, so a drive that is not ready
    // keeps no label and serial 0. A DosError from either of them replaces the "ready" set just
    // before.
    try {
        drive.check_ready();
        s.state = "ready";
        s.label = drive.label();
        s.serial = drive.serial_number();
    } catch (const os::DosError& e) {
        // The drive itself only says that it is not ready; its kind says why, unless it gave a reason.
        s.state = e.reason.empty() ? std::string(drives::not_ready_reason(kind)) : "not ready: " + e.reason;
    }
    return s;
}

// What is wrong with a variable whose name comes close to a drive or label variable's.
[[nodiscard]] std::optional<std::string> name_fault(std::string_view name) {
    // The upper-case copy serves only to catch near misses; the exact test below reads the name as
    // it was written, so case counts there.
    const std::string upper_name = rules::upper_case(name);
    for (std::string_view prefix : {drive_variable_prefix, label_variable_prefix}) {
        // Exactly one character after the prefix: VOLSWP_DRIVE_E passes, VOLSWP_DRIVE_e and
        // VOLSWP_DRIVE_1 each get their own reason.
        if (name.size() == prefix.size() + 1 && name.starts_with(prefix)) {
            const char letter = name.back();
            if (letter >= 'A' && letter <= 'Z') return std::nullopt;
            if (letter >= 'a' && letter <= 'z') return "the drive letter must be upper case";
            return "the drive letter must be one of A to Z";
        }
        // Reached with the prefix in another case or with no letter or several after it, such as
        // volswp_drive_e or VOLSWP_DRIVE_EF.
        if (upper_name.starts_with(prefix))
            return "a drive variable is " + std::string(prefix) + "<L>, L one of A to Z";
    }
    // A looser net for a damaged prefix: VOLSWAP_DRIVE_E starts with VOL and holds DRIV, so it is
    // reported as misspelt.
    const bool close = upper_name.starts_with("VOL") &&
                       (upper_name.find("DRIV") != std::string::npos || upper_name.find("LABEL") != std::string::npos);
    if (close)
        return "misspelt: the names are " + std::string(drive_variable_prefix) + "<L> and " +
               std::string(label_variable_prefix) + "<L>";
    return std::nullopt;
}

// A host path as the drive behind it is reached: from the working directory, links followed as
// far as they lead, "." and ".." taken.
std::string resolved_host_path(const std::string& path, const std::string& working_directory) {
    std::filesystem::path p = os::host_path_object(path);
    if (p.is_relative() && !working_directory.empty()) p = os::host_path_object(working_directory) / p;
    // The error code keeps a path that cannot be followed from throwing; it is then compared by
    // its text alone, with the dots taken out.
    std::error_code failed;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(p, failed);
    if (failed) resolved = p.lexically_normal();
    // Trailing slashes go so that /srv/cds/ and /srv/cds compare equal; the size test in the loop
    // keeps the root "/" from becoming empty.
    std::string text = os::host_path_text(resolved);
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

}  // namespace

std::optional<std::string> mount_conflict(const Host& host) {
    const Host::Impl& impl = host.impl();
    // The mounts are kept apart from the drives in use, so a mount is still known here after a
    // drive variable has won its letter.
    for (std::size_t slot = 0; slot < impl.configuration_mounts.size(); ++slot) {
        const std::optional<DriveOrigin>& mount = impl.configuration_mounts[slot];
        if (!mount || !impl.letters[slot].drive) continue;
        const DriveOrigin& used = impl.letters[slot].origin;
        if (!used.source.starts_with(drive_variable_prefix)) continue;  // the mount itself gives the drive
        if (resolved_host_path(used.host_path, impl.working_directory) ==
            resolved_host_path(mount->host_path, impl.working_directory))
            continue;
        // Slot 0 is A:, so slot 6 gives G:.
        const char letter = static_cast<char>('A' + slot);
        return std::string(1, letter) + ": is mounted by " + mount->source + " (" + mount->host_path + ") but " +
               used.source + " names " + used.host_path;
    }
    return std::nullopt;
}

std::vector<DriveStatus> drive_map(const Host& host) {
    std::vector<DriveStatus> map;
    for (const LetterDrive& letter : host.impl().letters)
        if (letter.drive) map.push_back(status_of(host, *letter.drive));
    return map;
}

// Only upper-case letters count here, although Impl::drive takes either case.
bool has_drive(const Host& host, char letter) {
    return letter >= 'A' && letter <= 'Z' && host.impl().drive(letter) != nullptr;
}

std::optional<std::string> drive_origin(const Host& host, char letter) {
    // This test also keeps a character outside A to Z from reaching origin().
    if (!has_drive(host, letter)) return std::nullopt;
    const DriveOrigin& origin = host.impl().origin(letter);
    if (origin.source.empty()) return std::nullopt;  // a test's drive, which nothing named
    return origin.host_path + ", from " + origin.source;
}

bool host_root_by_default(const Host& host, char letter) {
    if (!has_drive(host, letter)) return false;
    // Goes by the source text, not the path: a variable that names the host root for C: does not
    // count as the default.
    return host.impl().origin(letter).source == default_drive_source;
}

std::string current_directory(const Host& host) {
    const Host::Impl& impl = host.impl();
    return rules::upper_case(full_dos_path(impl.current_drive, impl.current_directory));
}

std::optional<std::string> configuration_problem(const Host& host) { return host.impl().configuration_problem; }

std::vector<std::string> configuration_notes(const Host& host) { return host.impl().configuration_notes; }

std::string configuration_rules(const Host& host) { return host.impl().configuration_rules; }

std::optional<std::string> emulator_long_names(const Host& host) {
    const Host::Impl& impl = host.impl();
    // VOLSWP_EMULATOR can choose DOSBox-X with no files read, so the emulator alone does not show
    // that there are rules to report.
    if (impl.configuration_rules.empty() || impl.emulator != names::Emulator::dosbox_x) return std::nullopt;
    return impl.emulator_long_names ? "DOSBox-X long names: on (lfn = true, or ver 7 or more)"
                                    : "DOSBox-X long names: off (no lfn = true, no ver 7 or more)";
}

std::vector<std::string> drive_variable_warnings(const Host& host) {
    std::vector<std::string> warnings;
    for (const std::string& entry : host.environment()) {
        // For an entry without "=", find gives npos and substr takes the whole entry as the name.
        const std::string_view name = std::string_view(entry).substr(0, entry.find('='));
        if (auto fault = name_fault(name)) warnings.push_back(std::string(name) + ": " + *fault);
    }
    return warnings;
}

}  // namespace dos
