#include "platform/dos/dosbox_conf.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

#include "platform/os/host_path_form.h"
#include "rules/name_rules.h"
#include "rules/text_rules.h"

namespace dos {

namespace {

// DOS labels are 11 characters; the emulator keeps that many.
constexpr std::size_t label_length = 11;
using names::Emulator;

// The emulator's CD driver takes no more drives than this.
int most_cd_drives(Emulator e) { return e == Emulator::dosbox_x ? 15 : 7; }

bool staging(Emulator e) { return e == Emulator::dosbox_staging || e == Emulator::dosbox_staging_082; }

// A line's ends are cut of blanks and of the CR of a DOS line end.
constexpr std::string_view blanks_and_cr = " \t\r";

void fail(ConfReading& r, const ConfPlace& place, const std::string& cause) {
    r.error = place_text(place) + ": " + cause;
}

struct Words {
    std::vector<std::string> words;
    std::optional<std::string> fault;
};

// The words of a command as the emulator's shell gives them to the program: blanks separate
// them; a quote at the start of a word runs to the next quote, which ends the word, and the
// quotes are taken out (a quote inside a word is a character of it); a redirection (`> nul`)
// with its file is the shell's, not the program's; after a `|` the line is another program's.
Words split_words(std::string_view text) {
    Words out;
    std::string word;
    bool in_word = false, quoted = false, redirected = false;
    const auto finish = [&] {
        if (!in_word) return;
        if (redirected) redirected = false;
        else out.words.push_back(word);
        word.clear();
        in_word = false;
    };
    for (const char c : text) {
        if (c == '%') {
            out.fault = "a %variable%, which the emulator's shell would expand and volswp does not";
            return out;
        }
        if (quoted && c != '"') {
            word += c;
        } else if (quoted) {
            quoted = false;
            finish();
        } else if (c == '"' && !in_word) {
            quoted = in_word = true;
        } else if (rules::is_blank(c) || c == '>' || c == '<' || c == '|') {
            finish();
            if (c == '|') break;
            if (c == '>' || c == '<') redirected = true;
        } else {
            word += c;
            in_word = true;
        }
    }
    if (quoted) out.fault = "a quote is never closed";
    finish();
    return out;
}

struct CommandName {
    std::string name;        // "mount" or "imgmount"
    bool at_z_root = false;  // named from the root of Z: (Z:\MOUNT, Z:\MOUNT.COM)
};

// "mount" or "imgmount" when the line runs one of them (MOUNT.COM, Z:\MOUNT, ...); the rest of
// the line is left in `rest`.
std::optional<CommandName> command_of(std::string_view& rest) {
    while (!rest.empty() && (rest.front() == '@' || rules::is_blank(rest.front()))) rest.remove_prefix(1);
    std::size_t end = 0;
    while (end < rest.size() && !rules::is_blank(rest[end]) && rest[end] != '"' && rest[end] != '>' &&
           rest[end] != '<' && rest[end] != '|')
        ++end;
    std::string name = rules::lower_case(rest.substr(0, end));
    const bool at_z_root = name.starts_with("z:\\") || name.starts_with("z:/");
    if (at_z_root) name.erase(0, 3);
    if (name.ends_with(".com")) name.erase(name.size() - 4);
    if (name != "mount" && name != "imgmount") return std::nullopt;
    rest.remove_prefix(end);
    return CommandName{name, at_z_root};
}

bool one_of(const std::string& word, std::initializer_list<const char*> list) {
    for (const char* known : list)
        if (word == known) return true;
    return false;
}

// The switches that take a value, as each command knows them; mount passes over any other
// switch.
bool takes_value(Emulator e, const std::string& command, const std::string& option) {
    if (command == "mount") return one_of(option, {"-t", "-label", "-size", "-freesize", "-usecd"});
    switch (e) {
    case Emulator::dosbox_074:
    case Emulator::dosbox_staging_082: return one_of(option, {"-t", "-fs", "-size"});
    case Emulator::dosbox_staging: return one_of(option, {"-t", "-fs", "-size", "-label", "-chs"});
    case Emulator::dosbox_x: return one_of(option, {"-t", "-fs", "-size", "-o", "-chs", "-el", "-reservecyl"});
    }
    return false;
}

// imgmount's switches that take no value; 0.74 takes any other word for the name of an image
// file, and so refuses the line, where DOSBox-X ends the list of images at it.
bool imgmount_flag(Emulator e, const std::string& option) {
    switch (e) {
    case Emulator::dosbox_074: return false;
    case Emulator::dosbox_staging_082: return one_of(option, {"-ro", "-ide"});
    case Emulator::dosbox_staging: return one_of(option, {"-ro", "-ide", "-pr"});
    case Emulator::dosbox_x: return one_of(option, {"-ro", "-ide", "-replace", "-pr"});
    }
    return false;
}

struct Arguments {
    bool unmount = false;
    std::string unmount_letter;   // the word right after -u; under DOSBox-X the first word
    bool remount = false;         // DOSBox-X: unmount the letter, then mount what the line names
    bool next_free = false;       // DOSBox-X's -nl
    bool from_last_file = false;  // dosbox-staging's -pr
    bool u_passed_over = false;   // dosbox-staging 0.82: `L -u` alone, which changes nothing
    std::optional<std::string> type, file_system, label;
    std::vector<std::string> positional;
    std::optional<std::string> stray_switch;     // imgmount: a switch it does not know, the first
    std::size_t images_end = std::string::npos;  // DOSBox-X: the positional words before it
};

// The -u forms: 0.74 unmounts only the drive whose letter follows -u, and passes over a -u that
// ends the line; dosbox-staging also takes `L -u` alone; DOSBox-X takes -u anywhere for the
// first word's letter, and with a path after the letter it mounts again.
void take_unmount(Emulator e, Arguments& a, const std::vector<std::string>& words, std::size_t& i) {
    if (e == Emulator::dosbox_x) {
        a.unmount = true;
        return;
    }
    if (i + 1 < words.size()) {
        a.unmount = true;
        a.unmount_letter = words[++i];
        return;
    }
    // "mount e -u" unmounts from dosbox-staging 0.83 on; 0.82 passes the -u over, and the
    // line changes nothing.
    if (staging(e) && words.size() == 2 && a.positional.size() == 1) {
        if (e == Emulator::dosbox_staging_082) {
            a.u_passed_over = true;
            return;
        }
        a.unmount = true;
        a.unmount_letter = a.positional.front();
    }
}

// Switches may stand anywhere on the line and in any case, as the emulator takes them; one at
// the end without its value is passed over.
Arguments sort_arguments(Emulator e, const std::string& command, const std::vector<std::string>& words) {
    Arguments a;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (word.size() < 2 || word.front() != '-') {
            a.positional.push_back(word);
            continue;
        }
        const std::string option = rules::lower_case(word);
        if (option == "-u") {
            take_unmount(e, a, words, i);
            continue;
        }
        if (command == "mount" && option == "-nl" && e == Emulator::dosbox_x) a.next_free = true;
        if (option == "-pr" && (command == "mount" ? staging(e) : e == Emulator::dosbox_staging))
            a.from_last_file = true;
        if (!takes_value(e, command, option)) {
            if (command == "imgmount" && !imgmount_flag(e, option)) {
                if (!a.stray_switch) a.stray_switch = word;
                if (a.images_end == std::string::npos) a.images_end = a.positional.size();
            }
            continue;
        }
        if (i + 1 == words.size()) break;
        const std::string& value = words[++i];
        // The emulators take a switch in any case; 0.74 and dosbox-staging take its value only as
        // written in small letters, DOSBox-X in any case.
        const std::string kind = e == Emulator::dosbox_x ? rules::lower_case(value) : value;
        if (option == "-t") a.type = kind;
        else if (option == "-fs") a.file_system = kind;
        else if (option == "-label") a.label = value;
    }
    if (e == Emulator::dosbox_x && a.unmount && a.positional.empty()) a.unmount = false;  // a list
    if (e == Emulator::dosbox_x && a.unmount && !a.positional.empty()) {
        a.unmount_letter = a.positional.front();
        a.remount = a.positional.size() > 1;
    }
    return a;
}

// "e", "E" or "e:" as the letter E.
std::optional<char> drive_letter(const std::string& word) {
    if (word.empty() || word.size() > 2 || (word.size() == 2 && word[1] != ':')) return std::nullopt;
    const char c = rules::upper(word.front());
    if (c >= 'A' && c <= 'Z') return c;
    return std::nullopt;
}

std::string no_letter(const std::string& command, const std::string& word) {
    return command + ": \"" + word + "\" is no drive letter (A to Z)";
}

struct HostPath {
    std::string path;
    std::optional<std::string> fault;
};

// A path as written on the line: from the root, from the home directory (`~`, `~/...`), or
// from the configuration file's directory; `..` steps are the host's to follow.
HostPath host_path_of(const ConfContext& context, const std::string& written, bool from_last_file = false) {
    const std::string quoted = "\"" + written + "\"";
    if (written.empty()) return {{}, "an empty path"};
    if (written.front() == '~') {
        if (written.size() > 1 && !os::is_host_separator(written[1]))
            return {{}, quoted + ": of paths from a home directory only ~/ is taken"};
        if (!context.home) return {{}, quoted + ": ~ stands for the home directory, and HOME is not set"};
        return {*context.home + written.substr(1), std::nullopt};
    }
    const std::string& directory =
        from_last_file && !context.last_directory.empty() ? context.last_directory : context.directory;
    if (os::is_whole_host_path(written) || directory.empty()) return {written, std::nullopt};
    if (!context.relative_paths_unknown.empty())
        return {{}, quoted + ": " + context.relative_paths_unknown + "; write the whole path"};
    return {os::host_join(directory, written), std::nullopt};
}

// The label as the emulator gives the drive: its first 11 characters, in capitals but on a CD
// drive; DOSBox-X keeps them as written.
std::optional<std::string> emulator_label(const std::optional<std::string>& label, bool cd, Emulator e) {
    if (!label || label->empty()) return std::nullopt;
    const std::string out = label->substr(0, label_length);
    return cd || e == Emulator::dosbox_x ? out : rules::upper_case(out);
}

// The extensions by which an image without -t is a CD image, where the emulator goes by them.
bool cd_image_by_extension(Emulator e, const std::string& image) {
    if (e == Emulator::dosbox_074 || e == Emulator::dosbox_staging_082) return false;
    const std::size_t dot = image.rfind('.');
    const std::size_t separator = os::last_host_separator(image);
    if (dot == std::string::npos || (separator != std::string::npos && separator > dot)) return false;
    const std::string extension = rules::lower_case(std::string_view(image).substr(dot));
    if (extension == ".iso" || extension == ".cue" || extension == ".bin") return true;
    return e == Emulator::dosbox_x && (extension == ".chd" || extension == ".mdf" || extension == ".ccd");
}

void refuse(ConfReading& r, char letter, const ConfPlace& place, const std::string& why) {
    ConfCommand c{
        ConfCommand::Action::refused, letter, {}, std::nullopt, why + ": the emulator refuses it; no drive", place};
    r.commands.push_back(std::move(c));
}

void read_unmount(ConfReading& r, const Arguments& a, const ConfPlace& place, const std::string& command) {
    const std::optional<char> letter = drive_letter(a.unmount_letter);
    if (!letter) return fail(r, place, no_letter(command + " -u", a.unmount_letter));
    r.commands.push_back({ConfCommand::Action::unmount, *letter, {}, std::nullopt, {}, place});
}

// A line the emulator takes and that changes no drive, named in what --drives says.
void changes_nothing(ConfReading& r, const Arguments& a, const ConfPlace& place, const std::string& command) {
    const std::optional<char> letter = drive_letter(a.positional.front());
    const std::string name = command + (letter ? std::string(" ") + *letter + ":" : std::string());
    const std::string note = name + " dosbox-staging 0.82 passes over a -u after the letter: the line changes nothing";
    r.commands.push_back({ConfCommand::Action::no_drive, letter.value_or(0), {}, std::nullopt, note, place});
}

void read_mount(ConfReading& r, const Arguments& a, const ConfPlace& place) {
    if (a.u_passed_over) return changes_nothing(r, a, place, "mount");
    if (a.unmount) {
        read_unmount(r, a, place, "mount");
        if (!a.remount || r.error) return;
    }
    if (a.positional.empty()) return;  // a list of the drives
    const std::optional<char> letter = drive_letter(a.positional.front());
    if (!letter) return fail(r, place, no_letter("mount", a.positional.front()));
    const std::string name = std::string("mount ") + *letter + ":";
    const std::string type = a.type.value_or("dir");
    if (type == "overlay") {
        const std::string note = name + " an overlay mount is not a drive; " + *letter + ": stays as it was";
        return r.commands.push_back({ConfCommand::Action::no_drive, *letter, {}, std::nullopt, note, place});
    }
    const Emulator e = r.context.emulator;
    // dosbox-staging mounts a directory as a CD drive with -t iso too, from 0.83 on.
    const bool cd = type == "cdrom" || (type == "iso" && e == Emulator::dosbox_staging);
    if (type != "dir" && type != "floppy" && !cd)
        return refuse(r, *letter, place,
                      name + " \"-t " + type + "\" is no kind of mount (dir, cdrom, floppy" +
                          (e == Emulator::dosbox_staging ? ", iso" : "") +
                          (e == Emulator::dosbox_x ? ")" : ", in small letters)"));
    if (a.positional.size() < 2) return fail(r, place, name + " no directory");
    HostPath path = host_path_of(r.context, a.positional[1], a.from_last_file);
    if (path.fault) return fail(r, place, name + " " + *path.fault);
    std::string note;
    if (a.positional.size() > 2)
        note = name + " the emulator passes over the words after the directory (a path with blanks goes in quotes)";
    ConfCommand c{ConfCommand::Action::mount_directory, *letter, std::move(path.path),
                  emulator_label(a.label, cd, e),       note,    place};
    c.cd = cd;
    c.next_free = a.next_free;
    // dosbox-staging mounts a file as an image of the kind; DOSBox-X as an archive (a ZIP).
    if (staging(e)) c.image_if_file = cd ? "cd" : "disk";
    else if (e == Emulator::dosbox_x) c.image_if_file = "archive";
    r.commands.push_back(std::move(c));
}

// A hard-disk or floppy image: the emulator mounts it, at a letter or at a disk number (0 to
// 3) for booting, and volswp cannot read it.
void read_disk_image(ConfReading& r, const Arguments& a, const ConfPlace& place, const std::string& type, Emulator e) {
    const std::string& at = a.positional.front();
    const std::string kind = type == "hdd" ? " a hard-disk image is not a drive" : " a floppy image is not a drive";
    if (const std::optional<char> letter = drive_letter(at)) {
        const std::string note = std::string("imgmount ") + *letter + ":" + kind;
        ConfCommand c{ConfCommand::Action::occupy, *letter, {}, std::nullopt, note, place};
        if (a.positional.size() > 1) {
            const std::string name = std::string("imgmount ") + *letter + ": ";
            HostPath image = host_path_of(r.context, a.positional[1]);
            if (image.fault) return fail(r, place, name + *image.fault);
            c.host_path = std::move(image.path);
            const std::string add = e == Emulator::dosbox_074 || e == Emulator::dosbox_staging_082
                                        ? "add -t iso"
                                        : "add -t iso, or name it .iso";
            c.note_if_cd_image =
                name + (a.type ? "a CD image, which the emulator does not mount as " +
                                     std::string(type == "hdd" ? "a hard disk" : "a floppy") + ": no drive; use -t iso"
                               : "taken by the emulator as a hard-disk image: no drive; " + add);
        }
        return r.commands.push_back(std::move(c));
    }
    if (at.size() != 1 || at.front() < '0' || at.front() > '3') return fail(r, place, no_letter("imgmount", at));
    r.commands.push_back(
        {ConfCommand::Action::no_drive, 0, {}, std::nullopt, "imgmount disk " + at + ":" + kind, place});
}

void read_imgmount(ConfReading& r, Arguments a, const ConfPlace& place) {
    const Emulator e = r.context.emulator;
    if (a.u_passed_over) return changes_nothing(r, a, place, "imgmount");
    if (a.unmount) {
        read_unmount(r, a, place, "imgmount");
        if (!a.remount || r.error) return;
    }
    // DOSBox-X ends the list of images at the first switch it does not know.
    if (e == Emulator::dosbox_x && a.images_end < a.positional.size()) {
        a.positional.resize(std::max<std::size_t>(a.images_end, 1));
        a.stray_switch.reset();
    } else if (e == Emulator::dosbox_x) {
        a.stray_switch.reset();
    }
    if (a.positional.empty()) return;
    const std::string& first = a.positional.front();
    const std::optional<char> letter = drive_letter(first);
    // A disk number (0 to 3) stands for a letter only on a hard-disk or floppy image.
    if (!letter && (first.size() != 1 || first.front() < '0' || first.front() > '3'))
        return fail(r, place, no_letter("imgmount", first));
    const char at = letter.value_or(0);
    const std::string name = letter ? std::string("imgmount ") + *letter + ":" : std::string("imgmount");
    // The emulator's own default; the later ones go by a CD image's extension.
    const bool by_extension = !a.type && a.positional.size() > 1 && cd_image_by_extension(e, a.positional[1]);
    const std::string type = a.type.value_or(by_extension ? "iso" : "hdd");
    const std::string file_system = a.file_system.value_or("fat");
    const std::string small = e == Emulator::dosbox_x ? ")" : ", in small letters)";
    if (type != "iso" && type != "cdrom" && type != "hdd" && type != "floppy")
        return refuse(r, at, place, name + " \"-t " + type + "\" is no kind of image (iso, cdrom, hdd, floppy" + small);
    if (file_system != "fat" && file_system != "iso" && file_system != "none")
        return refuse(r, at, place, name + " \"-fs " + file_system + "\" is no file system (fat, iso, none" + small);
    if (a.stray_switch)
        return refuse(r, at, place,
                      name + " imgmount knows no switch " + *a.stray_switch +
                          " and takes it for the name of an image, which is not there");
    if (type != "iso" && type != "cdrom" && a.file_system != "iso") return read_disk_image(r, a, place, type, e);
    if (!letter) return fail(r, place, no_letter("imgmount", a.positional.front()));
    if (a.positional.size() < 2) return fail(r, place, name + " no image");
    std::vector<HostPath> images;
    for (std::size_t i = 1; i < a.positional.size(); ++i) {
        images.push_back(host_path_of(r.context, a.positional[i], a.from_last_file));
        if (images.back().fault) return fail(r, place, name + " " + *images.back().fault);
    }
    std::string note;
    if (images.size() > 1)
        note = name + " the emulator's disk changer of " + std::to_string(images.size()) +
               " images: the drive is the first";
    // dosbox-staging takes -label and passes it over for an image.
    const std::optional<std::string> label = e == Emulator::dosbox_074 ? a.label : std::nullopt;
    ConfCommand c{ConfCommand::Action::mount_image, *letter, std::move(images.front().path),
                  emulator_label(label, true, e),   note,    place};
    c.cd = true;
    c.directory_as_cd = e == Emulator::dosbox_staging;  // 0.82 refuses a directory for an image
    if (e != Emulator::dosbox_x)
        for (std::size_t i = 1; i < images.size(); ++i) c.other_images.push_back(std::move(images[i].path));
    if (staging(e)) c.wildcards = ConfCommand::Wildcards::natural_order;
    else if (e == Emulator::dosbox_x) c.wildcards = ConfCommand::Wildcards::files_in_plain_order;
    r.commands.push_back(std::move(c));
}

void read_autoexec_line(ConfReading& r, std::string_view line, const ConfPlace& place) {
    const std::optional<CommandName> named = command_of(line);
    if (!named) return;
    // DOSBox-X keeps its programs in a folder of Z:, not at its root: the line runs nothing. Only
    // where DOSBox-X is known to be the board's emulator: a Z:\MOUNT line of a configuration for
    // another emulator does not, on its own, stop the run to ask which.
    if (named->at_z_root && r.context.emulator == Emulator::dosbox_x && !r.context.among_readings) {
        const std::string note = named->name + ": DOSBox-X has no " + rules::upper_case(named->name) +
                                 " at the root of Z:, so the line mounts nothing";
        return r.commands.push_back({ConfCommand::Action::no_drive, 0, {}, std::nullopt, note, place});
    }
    const std::string* command = &named->name;
    const Words words = split_words(line);
    if (words.fault) return fail(r, place, *command + ": " + *words.fault);
    const Arguments arguments = sort_arguments(r.context.emulator, *command, words.words);
    if (*command == "mount") read_mount(r, arguments, place);
    else read_imgmount(r, arguments, place);
}

}  // namespace

std::string_view emulator_name(Emulator e) {
    switch (e) {
    case Emulator::dosbox_074: return "dosbox-0.74";
    case Emulator::dosbox_staging_082: return "dosbox-staging-0.82";
    case Emulator::dosbox_staging: return "dosbox-staging";
    case Emulator::dosbox_x: return "dosbox-x";
    }
    return "dosbox-0.74";
}

std::optional<Emulator> emulator_named(std::string_view name) {
    for (const Emulator e :
         {Emulator::dosbox_074, Emulator::dosbox_staging, Emulator::dosbox_staging_082, Emulator::dosbox_x})
        if (name == emulator_name(e)) return e;
    return std::nullopt;
}

std::string accepted_emulator_names() { return "dosbox-0.74, dosbox-staging, dosbox-staging-0.82, dosbox-x"; }

std::string place_text(const ConfPlace& place) {
    return place.line == 0 ? place.file : place.file + " line " + std::to_string(place.line);
}

// As the emulator reads its configuration: blanks around a line do not count, `#` and `%`
// start a comment line, `[name]` starts a section (any case), and a `[` line without its `]`
// is passed over.
void read_conf_line(ConfReading& r, std::string_view raw) {
    if (r.error) return;
    if (raw.size() > longest_conf_line) return refuse_long_conf_line(r);
    ++r.line;
    const ConfPlace place{r.context.file, r.line};
    if (raw.find('\0') != std::string_view::npos) return fail(r, place, "a NUL byte in the line");
    std::string_view line = rules::trimmed(raw, blanks_and_cr);
    // DOSBox-X runs a comment line that starts so, which the other emulators pass over.
    constexpr std::string_view dosbox_x_command = "#dosbox-x:";
    if (r.context.emulator == Emulator::dosbox_x && r.in_autoexec && line.size() >= dosbox_x_command.size() &&
        rules::lower_case(line.substr(0, dosbox_x_command.size())) == dosbox_x_command)
        line = rules::trimmed(line.substr(dosbox_x_command.size()), blanks_and_cr);
    if (line.empty() || line.front() == '#' || line.front() == '%') return;
    if (line.front() == '[') {
        const std::size_t end = line.find(']');
        if (end != std::string_view::npos)
            r.in_autoexec = rules::lower_case(rules::trimmed(line.substr(1, end - 1), blanks_and_cr)) == "autoexec";
        return;
    }
    if (r.in_autoexec && !r.context.autoexec_passed_over) read_autoexec_line(r, line, place);
}

void refuse_long_conf_line(ConfReading& r) {
    if (r.error) return;
    ++r.line;
    fail(r, {r.context.file, r.line},
         "the line is longer than " + std::to_string(longest_conf_line) + " bytes, too long for a configuration");
}

ConfMapper::ConfMapper(Emulator e) : most_cd_drives_(most_cd_drives(e)) {
    mounted_['Z' - 'A'].holder = Holder::emulator;
}

bool ConfMapper::same_map(const ConfMapper& other) const {
    if (first_cd_ != other.first_cd_ || last_cd_ != other.last_cd_) return false;
    for (std::size_t i = 0; i < mounted_.size(); ++i) {
        if (mounted_[i].holder != other.mounted_[i].holder || mounted_[i].cd != other.mounted_[i].cd) return false;
        const std::optional<ConfDrive>& mine = out_.drives[i];
        const std::optional<ConfDrive>& theirs = other.out_.drives[i];
        if (mine.has_value() != theirs.has_value()) return false;
        if (mine && mine->host_path != theirs->host_path) return false;
    }
    return true;
}

void ConfMapper::note(std::string text) {
    if (out_.notes.size() < most_conf_notes) out_.notes.push_back(std::move(text));
    else ++notes_left_out_;
}

void ConfMapper::apply(const ConfCommand& given) {
    const std::string at = place_text(given.place) + ": ";
    if (!given.note.empty()) note(at + given.note);
    if (given.letter < 'A' || given.letter > 'Z' || given.action == ConfCommand::Action::no_drive) return;
    ConfCommand c = given;
    // DOSBox-X's -nl goes on to the next letter that nothing holds.
    if (c.next_free && mounted_[static_cast<std::size_t>(c.letter - 'A')].holder != Holder::none) {
        char free = c.letter;
        while (free <= 'Z' && mounted_[static_cast<std::size_t>(free - 'A')].holder != Holder::none) ++free;
        if (free > 'Z')
            return note(at + c.letter + ": -nl finds no free letter after it; the emulator refuses this mount");
        c.letter = free;
    }
    const auto i = static_cast<std::size_t>(c.letter - 'A');
    out_.named[i] = true;
    if (c.action == ConfCommand::Action::refused) return;
    const std::string letter(1, c.letter);
    const std::string cd_range =
        first_cd_ == last_cd_ ? std::string(1, first_cd_) + ":" : std::string(1, first_cd_) + ": to " + last_cd_ + ":";
    if (c.action == ConfCommand::Action::unmount) {
        if (mounted_[i].holder == Holder::emulator) return;
        if (mounted_[i].cd) {
            if (c.letter != first_cd_ && c.letter != last_cd_)
                return note(at + letter + ": is a CD drive between the others (" + cd_range +
                            "); the emulator keeps it mounted");
            if (first_cd_ == last_cd_) first_cd_ = last_cd_ = 0;
            else if (c.letter == first_cd_) ++first_cd_;
            else --last_cd_;
        }
        mounted_[i] = {};
        out_.drives[i].reset();
        return;
    }
    if (mounted_[i].holder != Holder::none) {
        const std::string by = mounted_[i].holder == Holder::emulator ? std::string("the emulator's own drive")
                                                                      : "mounted by " + place_text(mounted_[i].place);
        return note(at + letter + ": is " + by + "; the emulator refuses this mount");
    }
    if (c.cd) {
        if (first_cd_ != 0 && last_cd_ - first_cd_ + 1 >= most_cd_drives_)
            return note(at + letter + ": the emulator takes at most " + std::to_string(most_cd_drives_) +
                        " CD drives (now " + cd_range + "); it refuses this mount");
        if (first_cd_ != 0 && c.letter + 1 != first_cd_ && c.letter != last_cd_ + 1)
            return note(at + letter + ": the CD drives take letters in a row (now " + cd_range +
                        "); the emulator refuses this mount");
        if (first_cd_ == 0) first_cd_ = last_cd_ = c.letter;
        else if (c.letter + 1 == first_cd_) first_cd_ = c.letter;
        else last_cd_ = c.letter;
    }
    if (c.action == ConfCommand::Action::occupy) {
        mounted_[i] = {Holder::unreadable, false, c.place};
        return;
    }
    mounted_[i] = {Holder::drive, c.cd, c.place};
    out_.drives[i] = ConfDrive{c.host_path, c.label, c.place};
}

ConfDrives ConfMapper::finish() && {
    if (notes_left_out_ > 0)
        out_.notes.push_back("and " + std::to_string(notes_left_out_) + " more lines like these, not listed");
    return std::move(out_);
}

}  // namespace dos
