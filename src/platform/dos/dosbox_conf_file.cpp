#include "platform/dos/dosbox_conf_file.h"

#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/dos/host_path_kind.h"
#include "platform/iso/cue_sheet.h"
#include "platform/os/descriptor.h"
#include "platform/os/host_path_form.h"
#include "rules/name_rules.h"
#include "rules/text_rules.h"

namespace dos {

namespace {

constexpr std::size_t block_size = std::size_t{64} * 1024;

// What one line's commands find on the host, each path looked at once for all the readings of
// the line: a huge configuration is not one look per reading, and the readings cannot see the
// host differently in the middle of a line and so seem to read it otherwise.
class LineLooks {
public:
    struct Look {
        int error = 0;  // errno, 0 where the path was looked at
        struct stat st {};
    };

    // The path's stat, or its lstat where the path itself is what counts.
    Look at(const std::string& path, bool itself) {
        for (const Entry& e : looks_)
            // A path that is not a link stats as it lstats.
            if (e.path == path &&
                (e.itself == itself || (e.itself && e.look.error == 0 && !S_ISLNK(e.look.st.st_mode))))
                return e.look;
        Entry e{path, itself, {}};
        if ((itself ? ::lstat(path.c_str(), &e.look.st) : ::stat(path.c_str(), &e.look.st)) != 0) e.look.error = errno;
        looks_.push_back(std::move(e));
        return looks_.back().look;
    }

private:
    struct Entry {
        std::string path;
        bool itself = false;
        Look look;
    };
    std::vector<Entry> looks_;  // a line names a few paths at most
};

// The emulator refuses to mount a directory that is not there; volswp refuses the whole map
// rather than leave a letter of the board without its drive.
// The path's stat (lstat when the path itself is what counts), else the reading's error:
// "no such <what>: PATH" or why it cannot be looked at.
bool looked_at(ConfReading& r, LineLooks& looks, const std::string& at, const std::string& path, const char* what,
               bool itself, struct stat& st) {
    const LineLooks::Look look = looks.at(path, itself);
    st = look.st;
    if (look.error == 0) return true;
    const int e = look.error;
    if (e == ENOENT || e == ENOTDIR) r.error = at + "no such " + what + ": " + path;
    else r.error = at + path + " cannot be looked at: " + std::strerror(e);
    return false;
}

// What host_path_kind calls a directory: the path, links followed, stats as one.
bool names_directory(LineLooks& looks, const std::string& path) {
    const LineLooks::Look look = looks.at(path, false);
    return look.error == 0 && S_ISDIR(look.st.st_mode);
}

void check_image(ConfReading& r, LineLooks& looks, ConfCommand& c);

// dosbox-staging mounts a file as an image, DOSBox-X as an archive drive; 0.74 refuses it.
void check_directory(ConfReading& r, LineLooks& looks, ConfCommand& c) {
    const std::string at = place_text(c.place) + ": mount " + c.letter + ": ";
    struct stat st {};
    if (!looked_at(r, looks, at, c.host_path, "directory", false, st)) return;
    const drives::DriveKind kind = kind_of_present(c.host_path, st);
    if (kind == drives::DriveKind::directory) return;
    if (!drives::is_host_file(kind) || c.image_if_file.empty()) {
        r.error = at + c.host_path + " is not a directory";
        return;
    }
    const std::string name = std::string("mount ") + c.letter + ": " + c.host_path;
    if (c.image_if_file == "cd") {
        c.action = ConfCommand::Action::mount_image;
        return check_image(r, looks, c);
    }
    c.action = ConfCommand::Action::occupy;
    c.cd = false;
    c.note =
        name + (c.image_if_file == "disk" ? " is a file, which the emulator mounts as a hard-disk image: not a drive"
                                          : " is a file, which the emulator mounts as an archive: not a drive "
                                            "volswp reads");
}

// Whether a comes before b when runs of digits count as numbers.
bool natural_less(const std::string& a, const std::string& b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (rules::is_digit(a[i]) && rules::is_digit(b[j])) {
            std::size_t ei = i, ej = j;
            while (ei < a.size() && rules::is_digit(a[ei])) ++ei;
            while (ej < b.size() && rules::is_digit(b[ej])) ++ej;
            std::string_view na(a.data() + i, ei - i), nb(b.data() + j, ej - j);
            while (na.size() > 1 && na.front() == '0') na.remove_prefix(1);
            while (nb.size() > 1 && nb.front() == '0') nb.remove_prefix(1);
            if (na.size() != nb.size()) return na.size() < nb.size();
            if (na != nb) return na < nb;
            i = ei;
            j = ej;
        } else {
            if (a[i] != b[j]) return a[i] < b[j];
            ++i;
            ++j;
        }
    }
    return a.size() - i < b.size() - j;
}

// The images a name with `*` or `?` stands for under the emulator, in its order: files only,
// as dosbox-staging and DOSBox-X match them; the name itself where the emulator takes it as
// written or it has no wildcard.
std::vector<std::string> expanded_images(const ConfCommand& c, const std::string& path) {
    const std::size_t slash = os::last_host_separator(path);
    const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    if (c.wildcards == ConfCommand::Wildcards::as_written || name.find_first_of("*?") == std::string::npos)
        return {path};
    const std::string directory = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    std::vector<std::string> found;
    std::error_code failed;
    for (std::filesystem::directory_iterator it(os::host_path_object(directory), failed), end; !failed && it != end;
         it.increment(failed)) {
        const std::string entry = os::host_path_text(it->path().filename());
        if (::fnmatch(name.c_str(), entry.c_str(), FNM_PERIOD) != 0) continue;
        if (!it->is_regular_file(failed)) continue;
        found.push_back(entry);
    }
    if (c.wildcards == ConfCommand::Wildcards::natural_order) std::sort(found.begin(), found.end(), natural_less);
    else std::sort(found.begin(), found.end());
    if (slash != std::string::npos)
        for (std::string& f : found) f.insert(0, directory);
    return found;
}

// Likewise an image that is not there. A link is taken as it stands: what it leads to is
// looked at each time the drive is used, so that a changer link may point at nothing for a
// while. A directory is refused by the emulator itself.
void check_image(ConfReading& r, LineLooks& looks, ConfCommand& c) {
    const std::string at = place_text(c.place) + ": imgmount " + c.letter + ": ";
    std::vector<std::string> images = expanded_images(c, c.host_path);
    if (images.empty()) {
        r.error = at + "no image matches " + c.host_path;
        return;
    }
    for (const std::string& other : c.other_images) {
        const std::vector<std::string> more = expanded_images(c, other);
        if (more.empty()) {
            r.error = at + "no image matches ";
            r.error->append(other);
            return;
        }
        images.insert(images.end(), more.begin(), more.end());
    }
    if (images.size() > 1 && c.note.empty())
        c.note = std::string("imgmount ") + c.letter + ": the emulator's disk changer of " +
                 std::to_string(images.size()) + " images: the drive is the first";
    c.host_path = images.front();
    struct stat st {};
    if (!looked_at(r, looks, at, c.host_path, "image", true, st)) return;
    if (names_directory(looks, c.host_path)) {
        // dosbox-staging mounts a directory given as a CD image as a CD drive.
        if (c.directory_as_cd) {
            c.action = ConfCommand::Action::mount_directory;
        } else {
            c.action = ConfCommand::Action::refused;
            c.note = std::string("imgmount ") + c.letter + ": " + c.host_path +
                     " is a directory, which only mount mounts: the emulator refuses it; no drive";
            return;
        }
    }
    // The emulator opens each of the changer's images as it mounts the line.
    for (std::size_t i = 1; i < images.size() && !c.other_images.empty(); ++i) {
        if (!looked_at(r, looks, at, images[i], "image", true, st)) return;
        if (names_directory(looks, images[i]) && !c.directory_as_cd) {
            c.action = ConfCommand::Action::refused;
            c.note = std::string("imgmount ") + c.letter + ": " + images[i] +
                     " is a directory, which only mount mounts: the emulator refuses the line; no drive";
            return;
        }
    }
}

// The signature of an ISO 9660 volume at the place it has in an image of 2048-byte blocks or
// of raw 2352-byte ones; a CUE sheet names such an image.
bool looks_like_cd_image(const std::string& path) {
    if (iso::cue_sheet_of(path)) return true;
    const os::Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat st {};
    if (!fd.is_open() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    for (const off_t offset : {off_t{16 * 2048 + 1}, off_t{16 * 2352 + 16 + 1}}) {
        char id[5] = {};
        if (::pread(fd.get(), id, sizeof id, offset) == static_cast<ssize_t>(sizeof id) &&
            std::string_view(id, sizeof id) == "CD001")
            return true;
    }
    return false;
}

// The emulator cannot mount a CD image as a hard disk or a floppy (nor takes one without -t).
void check_disk_image(ConfCommand& c) {
    if (!looks_like_cd_image(c.host_path)) return;
    c.action = ConfCommand::Action::refused;
    c.note = c.note_if_cd_image;
}

// A command goes to the map once what it mounts is looked at.
void take_command(ConfReading& r, ConfMapper& map, LineLooks& looks, ConfCommand& c) {
    if (c.action == ConfCommand::Action::mount_directory) check_directory(r, looks, c);
    else if (c.action == ConfCommand::Action::mount_image) check_image(r, looks, c);
    else if (!c.note_if_cd_image.empty()) check_disk_image(c);
    if (!r.error) map.apply(c);
}

// Each line's command goes to the map at once: the reading keeps the map, not the lines.
void take_line(ConfReading& r, ConfMapper& map, LineLooks& looks, std::string_view line) {
    read_conf_line(r, line);
    for (ConfCommand& c : r.commands) {
        if (r.error) break;
        take_command(r, map, looks, c);
    }
    r.commands.clear();
}

std::string cannot_read(const std::string& file, int line, bool inside, int error_number) {
    const std::string where = inside ? place_text({file, line + 1}) : file;
    return where + ": cannot be read: " + std::strerror(error_number);
}

// The file's lines (without their line ends) to `take` while it returns true, in blocks,
// holding at most one line of at most longest_conf_line bytes besides the block. A fault that
// ends the reading is returned, with the file's name and the line.
template <class Take>
std::optional<std::string> for_each_line(const std::string& file, const std::string& host_path, Take&& take) {
    // Not held up by a pipe that nobody writes, and nothing but a file is taken for one.
    const os::Descriptor fd(::open(host_path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.is_open()) return cannot_read(file, 0, false, errno);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return cannot_read(file, 0, false, errno);
    if (S_ISDIR(st.st_mode)) return cannot_read(file, 0, false, EISDIR);
    if (!S_ISREG(st.st_mode)) return file + ": cannot be read: not a regular file";
    std::string block(block_size, '\0');
    std::string line;
    int lines = 0;
    const auto too_long = [&] {
        return place_text({file, lines + 1}) + ": the line is longer than " + std::to_string(longest_conf_line) +
               " bytes, too long for a configuration";
    };
    for (;;) {
        const ssize_t got = ::read(fd.get(), block.data(), block.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return cannot_read(file, lines, lines > 0 || !line.empty(), errno);
        if (got == 0) break;
        std::string_view rest(block.data(), static_cast<std::size_t>(got));
        while (!rest.empty()) {
            const std::size_t end = rest.find('\n');
            const std::string_view piece = rest.substr(0, end);
            if (line.size() + piece.size() > longest_conf_line) return too_long();
            line.append(piece);
            if (end == std::string_view::npos) break;
            rest.remove_prefix(end + 1);
            ++lines;
            if (!take(std::string_view(line))) return std::nullopt;
            line.clear();
        }
    }
    if (!line.empty()) take(std::string_view(line));
    return std::nullopt;
}

std::string parent_of_named(const std::string& named, const std::string& working_directory) {
    const bool relative = !os::is_whole_host_path(named) && !working_directory.empty();
    return os::host_parent(relative ? os::host_join(working_directory, named) : named);
}

std::string host_path_of_file(const std::string& named, const std::string& working_directory) {
    const bool relative = !os::is_whole_host_path(named) && !working_directory.empty();
    return relative ? os::host_join(working_directory, named) : named;
}

std::vector<std::string> file_names(std::string_view files) {
    std::vector<std::string> out;
    while (!files.empty()) {
        const std::size_t colon = files.find(os::host_path_list_separator());
        std::string named(files.substr(0, colon));
        files.remove_prefix(colon == std::string_view::npos ? files.size() : colon + 1);
        if (!named.empty()) out.push_back(std::move(named));
    }
    return out;
}

// What the emulators' settings say of the files, besides whose keys they hold.
struct Scan {
    Recognition recognition;
    bool overwrite = false;         // dosbox-staging's autoexec_section = overwrite
    std::size_t last_autoexec = 0;  // the last file with an [autoexec] section
    std::vector<bool> has_autoexec;
    // DOSBox-X's long names are on with either, whatever the other says.
    bool lfn_true = false;  // the last lfn is true
    bool ver_7 = false;     // the last ver is 7 or more
    // DOSBox-X's working directory option (the last, in small letters) and working directory
    // default (the last, as written, with the file that sets it), which may move the directory
    // it starts in and so the one its relative paths are from.
    std::string work_option;
    std::string work_default;
    std::size_t work_default_file = 0;
    std::size_t file = 0;   // the file being scanned
    bool automount = true;  // dosbox-staging's automount, the last
};

struct ScanState {
    std::string section;
    int line = 0;
};

std::string trim_blanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return std::string(text);
}

std::string lower_trimmed(std::string_view text) {
    std::string out = trim_blanks(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

void take_recognition(Recognition& into, names::Emulator e, const std::string& by) {
    if (into.problem) return;
    if (!into.emulator) {
        into.emulator = e;
        into.by = by;
    } else if (*into.emulator != e) {
        into.problem = by + " is " + std::string(emulator_name(e)) + "'s, but " + into.by + " is " +
                       std::string(emulator_name(*into.emulator)) +
                       "'s; set VOLSWP_EMULATOR to the board's emulator (" + accepted_emulator_names() + ")";
    }
}

// A line of the scan: a section, or a `key = value` line outside [autoexec] (any case) that
// recognises an emulator or sets how staging joins the files' [autoexec] sections.
void scan_line(Recognition& into, ScanState& s, const std::string& file, std::string_view raw, bool* overwrite,
               bool* has_autoexec, Scan* names_scan = nullptr) {
    ++s.line;
    const std::string line = lower_trimmed(raw);
    if (line.empty() || line.front() == '#' || line.front() == '%') return;
    const std::string at = place_text({file, s.line});
    if (line.front() == '[') {
        const std::size_t end = line.find(']');
        if (end == std::string::npos) return;
        s.section = lower_trimmed(std::string_view(line).substr(1, end - 1));
        if (s.section == "autoexec" && has_autoexec) *has_autoexec = true;
        if (s.section == "pc98" || s.section == "ttf" || s.section == "4dos")
            take_recognition(into, names::Emulator::dosbox_x, at + ": [" + s.section + "]");
        return;
    }
    if (s.section == "autoexec") return;
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) return;
    const std::string key = lower_trimmed(std::string_view(line).substr(0, equals));
    if (key == "autoexec_section" || key == "automount")
        take_recognition(into, names::Emulator::dosbox_staging, at + ": " + key);
    else if (key == "working directory option" || key == "lfn")
        take_recognition(into, names::Emulator::dosbox_x, at + ": " + key);
    const std::string value = lower_trimmed(std::string_view(line).substr(equals + 1));
    if (names_scan && key == "lfn") names_scan->lfn_true = value == "true";
    if (names_scan && key == "ver") {
        const std::size_t digits = std::min(value.find_first_not_of("0123456789"), value.size());
        names_scan->ver_7 = digits > 1 || (digits == 1 && value.front() >= '7');
    }
    if (names_scan && key == "working directory option") names_scan->work_option = value;
    if (names_scan && key == "automount")
        names_scan->automount = !(value == "false" || value == "off" || value == "0" || value == "no");
    if (names_scan && key == "working directory default") {
        names_scan->work_default = trim_blanks(raw.substr(raw.find('=') + 1));
        names_scan->work_default_file = names_scan->file;
    }
    if (key == "autoexec_section" && overwrite)
        *overwrite = lower_trimmed(std::string_view(line).substr(equals + 1)) == "overwrite";
}

Scan scan_files(const std::vector<std::string>& named, const std::string& working_directory) {
    Scan scan;
    for (std::size_t i = 0; i < named.size(); ++i) {
        scan.file = i;
        ScanState state;
        bool has = false;
        // A file that cannot be read is the reading's problem, not the scan's.
        (void)for_each_line(named[i], host_path_of_file(named[i], working_directory), [&](std::string_view line) {
            scan_line(scan.recognition, state, named[i], line, &scan.overwrite, &has, &scan);
            return true;
        });
        scan.has_autoexec.push_back(has);
        if (has) scan.last_autoexec = i;
    }
    return scan;
}

// The reading under one emulator's rules.
struct Reader {
    names::Emulator emulator;
    ConfMapper map;
    std::optional<std::string> error;
};

std::string names_of(const std::vector<names::Emulator>& list) {
    std::string out;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i > 0) out += i + 1 == list.size() ? " and " : ", ";
        out += emulator_name(list[i]);
    }
    return out;
}

}  // namespace

void recognise_conf_lines(Recognition& into, const std::string& file, const std::vector<std::string>& lines) {
    ScanState state;
    for (const std::string& line : lines) scan_line(into, state, file, line, nullptr, nullptr);
}

namespace {

// The emulators whose readings are made, the first one's being the result, and why it is that one.
struct Readings {
    std::vector<names::Emulator> emulators;
    std::string rules;
};

Readings readings_for(const Scan& scan, std::optional<names::Emulator> named) {
    using names::Emulator;
    if (named) return {{*named}, std::string(emulator_name(*named)) + ", named by VOLSWP_EMULATOR"};
    if (const std::optional<Emulator> e = scan.recognition.emulator) {
        Readings out{{*e}, std::string(emulator_name(*e)) + ", recognised by " + scan.recognition.by};
        if (*e == Emulator::dosbox_staging) out.emulators.push_back(Emulator::dosbox_staging_082);
        return out;
    }
    return {{Emulator::dosbox_074, Emulator::dosbox_staging_082, Emulator::dosbox_staging, Emulator::dosbox_x},
            "dosbox-0.74, the default: VOLSWP_EMULATOR is not set and no key of another emulator is in the files"};
}

// Where DOSBox-X starts when its working directory option moves it from the directory it is
// started in, for its relative paths (each file's own directory stands for that one otherwise).
// It moves only to a directory that is there.
struct StartDirectory {
    std::string directory;  // "" where it does not move
    std::string unknown;    // why the directory cannot be known, when it cannot
    std::string why;        // for --drives
};

bool is_directory(const std::string& path) { return host_path_kind(path) == drives::DriveKind::directory; }

StartDirectory dosbox_x_start(const Scan& scan, const std::vector<std::string>& list,
                              const std::string& working_directory, const std::optional<std::string>& home,
                              const std::optional<std::string>& config_home) {
    const std::string& option = scan.work_option;
    const std::string setting = " (working directory option = " + option + ")";
    std::string directory;
    if (option == "config" && !list.empty()) {
        directory = parent_of_named(list.front(), working_directory);
    } else if ((option == "custom" || option == "force") && !scan.work_default.empty()) {
        const std::string& written = scan.work_default;
        if (written.front() == '~' && (written.size() == 1 || written[1] == '/')) {
            if (!home)
                return {{},
                        "DOSBox-X takes a relative path from ~" + written.substr(1) + setting + ", and HOME is not set",
                        {}};
            directory = *home + written.substr(1);
        } else if (written.front() == '/') {
            directory = written;
        } else {
            directory = os::host_join(parent_of_named(list[scan.work_default_file], working_directory), written);
        }
    } else if (option == "userconfig") {
        if (config_home && !config_home->empty()) directory = *config_home + "/dosbox-x";
        else if (home) directory = *home + "/.config/dosbox-x";
        else
            return {{},
                    "DOSBox-X takes a relative path from its own configuration directory" + setting +
                        ", and HOME is not set",
                    {}};
    } else if (option == "program") {
        return {{},
                "DOSBox-X takes a relative path from the directory its program is in" + setting +
                    ", which volswp does not know",
                "relative paths refused: DOSBox-X starts in the directory its program is in" + setting};
    }
    if (directory.empty() || !is_directory(directory)) return {};
    return {directory, {}, "relative paths from " + directory + setting};
}

// The settings of an automounted folder's <letter>.conf ([drive] type, label, override_drive).
struct AutomountSettings {
    std::string type = "dir";
    std::optional<std::string> label;
    std::optional<char> letter;
};

AutomountSettings automount_settings(const std::string& conf) {
    AutomountSettings out;
    std::string section;
    (void)for_each_line(conf, conf, [&](std::string_view raw) {
        const std::string line = lower_trimmed(raw);
        if (line.starts_with("[")) section = line;
        const std::size_t equals = raw.find('=');
        if (section != "[drive]" || line.starts_with("[") || equals == std::string_view::npos) return true;
        const std::string key = lower_trimmed(raw.substr(0, equals));
        const std::string value = trim_blanks(raw.substr(equals + 1));
        if (key == "type") out.type = lower_trimmed(value);
        else if (key == "label" && !value.empty()) out.label = value;
        else if (key == "override_drive" && value.size() == 1) {
            const char c = static_cast<char>(value.front() & ~0x20);
            if (c >= 'A' && c <= 'Y') out.letter = c;
        }
        return true;
    });
    return out;
}

// dosbox-staging's automount: before its [autoexec] lines it mounts each folder drives/<letter>
// (a to y) of the directory it is started in, for which the last file's directory stands, as
// the settings in drives/<letter>.conf beside it say; its own built-in ones are not seen.
std::vector<ConfCommand> automount_commands(const std::string& directory) {
    std::vector<ConfCommand> out;
    for (char letter = 'a'; letter <= 'y'; ++letter) {
        const std::string folder = directory + "/drives/" + letter;
        if (!is_directory(folder)) continue;
        const AutomountSettings set = automount_settings(folder + ".conf");
        const char at = set.letter.value_or(static_cast<char>(letter - 'a' + 'A'));
        const ConfPlace place{"dosbox-staging's automount of " + folder, 0};
        if (set.type == "overlay") {
            out.push_back({ConfCommand::Action::no_drive,
                           at,
                           {},
                           std::nullopt,
                           std::string("automount ") + at + ": an overlay mount is not a drive",
                           place});
            continue;
        }
        ConfCommand c{ConfCommand::Action::mount_directory, at, folder, std::nullopt, {}, place};
        // It gives the label in capitals, on a CD drive too.
        if (set.label) c.label = rules::upper_case(set.label->substr(0, 11));
        c.cd = set.type == "cdrom";
        out.push_back(std::move(c));
    }
    return out;
}

// The other readings whose map differs from the first one's after the line at `place`, as the
// stop that asks for the emulator.
std::optional<std::string> differing(const std::vector<Reader>& readers, const ConfPlace& place) {
    std::vector<names::Emulator> other;
    for (std::size_t i = 1; i < readers.size(); ++i)
        if (readers[i].error.has_value() || !readers[i].map.same_map(readers.front().map))
            other.push_back(readers[i].emulator);
    if (other.empty()) return std::nullopt;
    return place_text(place) + ": " + names_of(other) + (other.size() == 1 ? " reads" : " read") +
           " this line otherwise than " + std::string(emulator_name(readers.front().emulator)) +
           "; set VOLSWP_EMULATOR to the board's emulator (" + accepted_emulator_names() + ")";
}

// One file's lines under each reading; the first fault of the first reading, else of the
// file, is returned.
std::optional<std::string> read_file(std::vector<Reader>& readers, const Scan& scan, const ConfContext& file,
                                     std::size_t index, const std::string& host_path, const StartDirectory& start,
                                     std::optional<std::string>& differs) {
    std::vector<ConfReading> readings(readers.size());
    for (std::size_t i = 0; i < readers.size(); ++i) {
        const names::Emulator e = readers[i].emulator;
        const bool staging = e == names::Emulator::dosbox_staging || e == names::Emulator::dosbox_staging_082;
        readings[i].context = file;
        readings[i].context.emulator = e;
        readings[i].context.autoexec_passed_over = staging && scan.overwrite && index != scan.last_autoexec;
        readings[i].context.among_readings = readers.size() > 1;
        if (e == names::Emulator::dosbox_x) {
            if (!start.directory.empty()) readings[i].context.directory = start.directory;
            readings[i].context.relative_paths_unknown = start.unknown;
        }
    }
    const std::optional<std::string> fault = for_each_line(file.file, host_path, [&](std::string_view line) {
        LineLooks looks;
        for (std::size_t i = 0; i < readers.size(); ++i) {
            if (readers[i].error) continue;
            take_line(readings[i], readers[i].map, looks, line);
            readers[i].error = readings[i].error;
        }
        if (readers.front().error) return false;
        if (!differs) differs = differing(readers, {file.file, readings.front().line});
        return true;
    });
    return readers.front().error ? readers.front().error : fault;
}

}  // namespace

ConfDrives read_dosbox_configuration(std::string_view files, const std::string& working_directory,
                                     const std::optional<std::string>& home, std::optional<names::Emulator> named,
                                     const std::optional<std::string>& config_home) {
    const std::vector<std::string> list = file_names(files);
    const Scan scan = scan_files(list, working_directory);
    const StartDirectory start = dosbox_x_start(scan, list, working_directory, home, config_home);
    ConfDrives refused;
    if (!named && scan.recognition.problem) {
        refused.problem = scan.recognition.problem;
        return refused;
    }
    Readings chosen = readings_for(scan, named);
    if (chosen.emulators.front() == names::Emulator::dosbox_x && !start.why.empty()) chosen.rules += "; " + start.why;
    refused.rules = chosen.rules;
    std::vector<Reader> readers;
    readers.reserve(chosen.emulators.size());
    for (const names::Emulator e : chosen.emulators) readers.push_back({e, ConfMapper(e), std::nullopt});
    std::optional<std::string> differs;
    const std::string last_directory = list.empty() ? std::string() : parent_of_named(list.back(), working_directory);
    // Only where staging is named or recognised: its automount is no reason to ask which emulator.
    const names::Emulator first = chosen.emulators.front();
    if (scan.automount && !last_directory.empty() &&
        (first == names::Emulator::dosbox_staging || first == names::Emulator::dosbox_staging_082)) {
        const std::vector<ConfCommand> automounted = automount_commands(last_directory);
        LineLooks looks;  // the automount is done at one time, as one line is
        for (Reader& reader : readers) {
            ConfReading r;
            for (ConfCommand c : automounted)
                if (!r.error) take_command(r, reader.map, looks, c);
            reader.error = r.error;
        }
    }
    for (std::size_t f = 0; f < list.size(); ++f) {
        const std::string host_path = host_path_of_file(list[f], working_directory);
        const ConfContext file{list[f], os::host_parent(host_path), home, names::Emulator::dosbox_074, last_directory};
        refused.problem = read_file(readers, scan, file, f, host_path, start, differs);
        if (!refused.problem && f + 1 == list.size()) refused.problem = differs;
        if (refused.problem) return refused;
    }
    ConfDrives out = std::move(readers.front().map).finish();
    out.rules = chosen.rules;
    out.emulator = chosen.emulators.front();
    out.long_names = scan.lfn_true || scan.ver_7;
    return out;
}

}  // namespace dos
