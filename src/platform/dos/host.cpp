/*
 * Builds the Host from the process or from given parts, and turns DOS paths into names on its
 * drives. from_process collects the environment, arguments and working directory; from_parts reads
 * the configuration, chooses a drive for each letter and then finds the current drive and
 * directory from those drives. All of it lands in Host::Impl, which the path functions read.
 * resolve picks the drive from the path or the current drive, then walks the names one at a time,
 * matching each against what the drive holds.
 */
#include "platform/dos/host.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <stdexcept>
#include <utility>

#include "platform/dos/dosbox_conf.h"
#include "platform/dos/dosbox_conf_file.h"
#include "platform/dos/drive_letters.h"
#include "platform/dos/inside/host_impl.h"
#include "platform/dos/inside/host_path_drive.h"
#include "platform/os/error_numbers.h"
#include "platform/os/host_path_form.h"
#include "platform/os/standard_streams.h"

namespace dos {

namespace {

constexpr std::string_view conf_variable = "VOLSWP_DOSBOX_CONF";
constexpr std::string_view emulator_variable = "VOLSWP_EMULATOR";

// The "=" must follow the name at once, so asking for HOME does not find HOMEDIR=x. The first
// matching entry wins when a name occurs twice, and NAME= gives an empty string, which is not the
// same as no entry.
std::optional<std::string> lookup(const std::vector<std::string>& environment, std::string_view name) {
    for (const auto& entry : environment)
        if (entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 && entry[name.size()] == '=')
            return entry.substr(name.size() + 1);
    return std::nullopt;
}

// source is more than display text: drive_map.cpp compares it with default_drive_source and with
// the drive variable prefix to tell how the letter got its drive.
struct DriveChoice {
    std::string host_path;
    std::optional<std::string> label;
    std::string source;
};

// A drive variable wins over the configuration's line for its letter, label and all; a label
// variable only over the label. C: is the host root when nothing else names it.
std::optional<DriveChoice> choose_drive(const std::vector<std::string>& environment, const ConfDrives& conf,
                                        char letter) {
    const std::string drive_name = drive_variable(letter);
    std::optional<std::string> label = lookup(environment, label_variable(letter));
    // An empty label variable counts as unset, so a label on the configuration's line can still
    // apply.
    if (label && label->empty()) label.reset();
    // Any value wins here, even an empty one; the configuration's line is then not looked at.
    if (auto path = lookup(environment, drive_name)) return DriveChoice{std::move(*path), std::move(label), drive_name};
    const auto slot = static_cast<std::size_t>(letter - 'A');
    if (const std::optional<ConfDrive>& line = conf.drives[slot])
        return DriveChoice{line->host_path, label ? label : line->label, place_text(line->place)};
    // A C: that the configuration marks as named without giving it a drive stays without one,
    // rather than falling back to the host root.
    if (letter == 'C' && !conf.named[slot])
        return DriveChoice{os::default_c_drive_path(), std::move(label), std::string(default_drive_source)};
    return std::nullopt;
}

}  // namespace

// Splits the real path, links followed, into its names: /srv/bbs gives srv and bbs, and the root
// gives an empty list. A path that realpath cannot resolve gives nothing.
std::optional<rules::Names> canonical_host_names(const std::string& host_path) {
    char* real = ::realpath(host_path.c_str(), nullptr);
    if (!real) return std::nullopt;
    std::string p = real;
    std::free(real);
    std::vector<std::string> names;
    std::size_t start = 0;
    // Runs one step past the end so that the last name is closed without a separator after it. For
    // /srv/bbs, i = 0 only moves start to 1, i = 4 adds srv and i = 8, the size, adds bbs.
    for (std::size_t i = 0; i <= p.size(); ++i) {
        if (i < p.size() && !os::is_host_separator(p[i])) continue;
        if (i > start) names.push_back(p.substr(start, i - start));
        start = i + 1;
    }
    return names;
}

// Only drives that report a host directory, and whose directory resolves now, get a root. The
// roots come in letter order, which deepest_holder relies on to settle ties.
std::vector<DriveRoot> drive_roots(const Host::Impl& impl) {
    std::vector<DriveRoot> roots;
    for (const LetterDrive& letter : impl.letters) {
        const drives::Drive* drive = letter.drive.get();
        if (!drive) continue;
        const auto directory = drive->host_directory();
        if (!directory) continue;
        if (auto names = canonical_host_names(*directory)) roots.push_back({drive->letter(), std::move(*names)});
    }
    return roots;
}

// The drive whose root is the longest leading part of host_names, with the names left over below
// it. With C: at the host root and E: at /srv/cds, the names srv, cds, games give E: and games.
std::optional<HoldingDrive> deepest_holder(const std::vector<DriveRoot>& roots, const rules::Names& host_names,
                                           std::optional<char> held) {
    const DriveRoot* holder = nullptr;
    for (const DriveRoot& root : roots) {
        // Must come before std::equal, which reads as many names from host_names as the root has.
        if (root.names.size() > host_names.size()) continue;
        if (!std::equal(root.names.begin(), root.names.end(), host_names.begin())) continue;
        // With held given, a root that is the very directory asked about counts only for a letter
        // before held. For held F, E: at the same directory may hold it, but F: itself or G: may
        // not.
        if (held && root.names.size() == host_names.size() && root.letter >= *held) continue;
        // Only a strictly deeper root replaces the holder, so of two drives on one directory the
        // first in the list stays.
        if (holder && root.names.size() <= holder->names.size()) continue;
        holder = &root;
    }
    if (!holder) return std::nullopt;
    const auto depth = static_cast<std::ptrdiff_t>(holder->names.size());
    return HoldingDrive{holder->letter, rules::Names(host_names.begin() + depth, host_names.end())};
}

namespace {

// The current drive holds the working directory; else it is C: at its root.
void place_working_directory(Host::Impl& impl) {
    // A working directory that is empty or gone does not resolve, and the current drive and
    // directory keep their initial values.
    const auto cwd = canonical_host_names(impl.working_directory);
    if (!cwd) return;
    if (auto holder = deepest_holder(drive_roots(impl), *cwd)) {
        impl.current_drive = holder->letter;
        impl.current_directory = std::move(holder->inside);
    }
}

struct MatchedName {
    std::string name;  // as the directory has it
    drives::EntryKind kind;
};

// Follows one name in a directory: the exact name when present, else the first in byte order
// that differs only in case. The drive is asked for another case only when the exact name is
// missing.
std::optional<MatchedName> match_name(const drives::Drive& drive, const rules::Names& directory,
                                      const std::string& wanted) {
    rules::Names path = directory;
    path.push_back(wanted);
    // Asking for the exact name first lets README and readme both be reached where a directory
    // holds the two.
    if (const drives::EntryKind kind = drive.kind(path); kind != drives::EntryKind::missing)
        return MatchedName{wanted, kind};
    const std::optional<std::string> other_case = drive.name_ignoring_case(directory, wanted);
    if (!other_case) return std::nullopt;
    path.back() = *other_case;
    return MatchedName{*other_case, drive.kind(path)};
}

}  // namespace

// Takes either case. Null means no such letter or no drive at it; the drive stays owned by
// letters.
drives::Drive* Host::Impl::drive(char letter) const {
    const char l = rules::upper(letter);
    if (l < 'A' || l > 'Z') return nullptr;
    return letters[static_cast<std::size_t>(l - 'A')].drive.get();
}

// Only the current drive has a current directory; any other is taken at its root. With C: current,
// E:X.TXT therefore means E:\X.TXT.
rules::Names Host::Impl::current_directory_of(char letter) const {
    return rules::upper(letter) == current_drive ? current_directory : rules::Names{};
}

drives::Drive* drive_of(const Host& host, const DosPath& path) {
    const Host::Impl& impl = host.impl();
    return impl.drive(path.drive.value_or(impl.current_drive));
}

bool within_dos_path_length(const Host& host, std::string_view dos_path) {
    const std::optional<DosPath> path = try_parse_dos_path(dos_path);
    if (!path) return true;
    const Host::Impl& impl = host.impl();
    const char letter = path->drive.value_or(impl.current_drive);
    return fits_dos_path(apply_dots(path->rooted ? rules::Names{} : impl.current_directory_of(letter), path->names));
}

ResolvedPath resolve(const Host& host, std::string_view dos_path) { return resolve(host, parse_dos_path(dos_path)); }

ResolvedPath resolve(const Host& host, const DosPath& path) {
    const Host::Impl& impl = host.impl();
    const char letter = path.drive.value_or(impl.current_drive);
    drives::Drive* named = impl.drive(letter);
    if (!named) throw os::DosError{os::error::path_not_found};
    // Holds one medium for the whole walk: a host path pointed at another image meanwhile cannot
    // change the drive between two names.
    std::shared_ptr<drives::Drive> held = named->for_one_operation();
    drives::Drive* drive = held.get();
    // Asked before the walk, so that a drive without a disk fails with its own error and not as a
    // path not found.
    drive->check_ready();

    const rules::Names wanted =
        apply_dots(path.rooted ? rules::Names{} : impl.current_directory_of(letter), path.names);
    // held goes into the result because the drive pointer beside it is valid only while the medium
    // lives. With no names wanted, the loop is skipped and this is the root directory.
    ResolvedPath out{drive, {}, drives::EntryKind::directory, std::move(held)};
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        const bool last = i + 1 == wanted.size();
        auto found = match_name(*drive, out.names, wanted[i]);
        if (!found) {
            // Only the last name may be missing. For \RA\NEW.TXT a missing RA throws, while a
            // missing NEW.TXT comes back with kind missing so that the caller can create it.
            if (!last) throw os::DosError{os::error::path_not_found};
            out.names.push_back(wanted[i]);  // a file made here gets the name as written
            out.kind = drives::EntryKind::missing;
            return out;
        }
        // The directory's own spelling is kept, so the next name is looked up under the path as
        // the host has it.
        out.names.push_back(std::move(found->name));
        out.kind = found->kind;
        // A file in the middle of a path cannot be walked through; as the last name it is a normal
        // result.
        if (!last && out.kind != drives::EntryKind::directory) throw os::DosError{os::error::path_not_found};
    }
    return out;
}

Host::Host(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// The moves and the destructor are defined here because unique_ptr needs the complete Impl to
// delete it, and the header only declares it.
Host::Host(Host&&) noexcept = default;
Host& Host::operator=(Host&&) noexcept = default;
Host::~Host() = default;

Host Host::from_process(int argc, char** argv, char** envp) {
#ifdef _WIN32
    // What main gets on Windows is in the code page; the UTF-16 originals keep every character.
    envp = os::windows::utf8_environment();
    argv = os::windows::utf8_arguments(argc);
#endif
    std::vector<std::string> environment;
    for (char** e = envp; e && *e; ++e) environment.emplace_back(*e);

    std::string tail;
    // Starts at 1 to leave out the program's name.
    for (int i = 1; i < argc; ++i) {
        if (i > 1) tail += ' ';
        tail += argv[i];
    }

    std::string cwd;
    // getcwd allocates the buffer here, hence the free. If it fails, cwd stays empty and
    // place_working_directory changes nothing.
    if (char* wd = ::getcwd(nullptr, 0)) {
        cwd = wd;
        std::free(wd);
    }
    return from_parts(std::move(environment), std::move(cwd), std::move(tail));
}

Host Host::from_parts(std::vector<std::string> environment, std::string working_directory, std::string command_tail) {
    auto impl = std::make_unique<Impl>();
    ConfDrives conf;
    const std::optional<std::string> emulator = lookup(environment, emulator_variable);
    const std::optional<names::Emulator> named = emulator ? emulator_named(*emulator) : std::nullopt;
    // An unknown emulator name is kept as the configuration's problem and the files are not read
    // at all, since the rules to read them by are in doubt. The drive variables and the default C:
    // still give their drives.
    if (emulator && !named) {
        conf.problem = std::string(emulator_variable) + "=" + *emulator + " names no emulator volswp knows (" +
                       accepted_emulator_names() + ")";
    } else if (auto files = lookup(environment, conf_variable); files && !files->empty()) {
        auto home = lookup(environment, "HOME");
        if (home && home->empty()) home.reset();
        conf =
            read_dosbox_configuration(*files, working_directory, home, named, lookup(environment, "XDG_CONFIG_HOME"));
    } else if (named) {
        // With no files to read, the named emulator still matters: each drive made below is given
        // it.
        conf.emulator = *named;
    }
    for (int i = 0; i < drive_letters; ++i) {
        const auto slot = static_cast<std::size_t>(i);
        // Recorded whichever source wins the letter, so that mount_conflict can compare the mount
        // with the drive variable.
        if (const std::optional<ConfDrive>& line = conf.drives[slot])
            impl->configuration_mounts[slot] = DriveOrigin{line->host_path, place_text(line->place)};
        std::optional<DriveChoice> choice = choose_drive(environment, conf, static_cast<char>('A' + i));
        if (!choice) continue;
        LetterDrive& letter = impl->letters[slot];
        // The path is copied into the drive and moved only afterwards into origin; the other order
        // would hand the drive an emptied string.
        letter.drive = make_host_path_drive(static_cast<char>('A' + i), choice->host_path, std::move(choice->label),
                                            conf.emulator, conf.long_names);
        letter.origin = {std::move(choice->host_path), std::move(choice->source)};
    }
    // The fields of conf and the environment are moved out only after the loop, which reads both
    // for every letter.
    impl->configuration_problem = std::move(conf.problem);
    impl->configuration_notes = std::move(conf.notes);
    impl->configuration_rules = std::move(conf.rules);
    impl->emulator = conf.emulator;
    impl->emulator_long_names = conf.long_names;
    impl->environment = std::move(environment);
    impl->working_directory = std::move(working_directory);
    impl->command_tail = std::move(command_tail);
    // Comes last because it reads the letters and the working directory from impl.
    place_working_directory(*impl);
    return Host(std::move(impl));
}

Host Host::from_drives(std::vector<std::unique_ptr<drives::Drive>> drives, std::vector<std::string> environment) {
    auto impl = std::make_unique<Impl>();
    for (auto& drive : drives) {
        const char letter = drive->letter();
        // Lower case is refused too, as the letter is used directly as an index. A second drive
        // with the same letter replaces the first.
        if (letter < 'A' || letter > 'Z') throw std::invalid_argument("a drive letter is A to Z");
        impl->letters[static_cast<std::size_t>(letter - 'A')].drive = std::move(drive);
    }
    impl->environment = std::move(environment);
    return Host(std::move(impl));
}

const std::string& Host::command_tail() const { return impl_->command_tail; }
const std::vector<std::string>& Host::environment() const { return impl_->environment; }
std::optional<std::string> Host::variable(std::string_view name) const { return lookup(impl_->environment, name); }

void Host::message(const std::vector<std::string>& lines) {
    if (lines.empty()) return;
    // The optional itself marks the holding: once engaged, even with no lines yet, it takes the
    // messages.
    if (impl_->held_messages) impl_->held_messages->insert(impl_->held_messages->end(), lines.begin(), lines.end());
    else os::write_standard_error(lines);
}

void Host::hold_messages() {
    // A second hold keeps the lines gathered so far. Holds do not nest, so one release ends them
    // all.
    if (!impl_->held_messages) impl_->held_messages.emplace();
}

std::vector<std::string> Host::release_messages() {
    // Gives an empty list when nothing was held; after the reset, messages go to standard error
    // again.
    std::vector<std::string> held = impl_->held_messages.value_or(std::vector<std::string>());
    impl_->held_messages.reset();
    return held;
}

}  // namespace dos
