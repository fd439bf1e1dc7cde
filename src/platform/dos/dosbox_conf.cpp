#include "platform/dos/dosbox_conf.h"

#include <utility>

#include "platform/drives/names.h"

namespace dos {

namespace {

// DOS labels are 11 characters; the emulator keeps that many.
constexpr std::size_t label_length = 11;
constexpr int drive_count = 26;

bool blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view text) {
    while (!text.empty() && (blank(text.front()) || text.front() == '\r')) text.remove_prefix(1);
    while (!text.empty() && (blank(text.back()) || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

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
        } else if (blank(c) || c == '>' || c == '<' || c == '|') {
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

// "mount" or "imgmount" when the line runs one of them (MOUNT.COM, Z:\MOUNT, ...); the rest of
// the line is left in `rest`.
std::optional<std::string> command_of(std::string_view& rest) {
    while (!rest.empty() && (rest.front() == '@' || blank(rest.front()))) rest.remove_prefix(1);
    std::size_t end = 0;
    while (end < rest.size() && !blank(rest[end]) && rest[end] != '"' && rest[end] != '>' && rest[end] != '<' &&
           rest[end] != '|')
        ++end;
    std::string name = lower_case(rest.substr(0, end));
    if (name.starts_with("z:\\") || name.starts_with("z:/")) name.erase(0, 3);
    if (name.ends_with(".com")) name.erase(name.size() - 4);
    if (name != "mount" && name != "imgmount") return std::nullopt;
    rest.remove_prefix(end);
    return name;
}

// The emulator's switches that take a value; any other switch stands alone and is passed over.
bool takes_value(const std::string& option) {
    for (const char* known : {"-t", "-fs", "-label", "-size", "-freesize", "-usecd", "-o", "-ide", "-chs", "-el-torito",
                              "-bootcd", "-reservecyl"})
        if (option == known) return true;
    return false;
}

struct Arguments {
    bool unmount = false;
    std::optional<std::string> type, file_system, label;
    std::vector<std::string> positional;
    std::optional<std::string> fault;
};

// Switches may stand anywhere on the line and in any case, as the emulator takes them.
Arguments sort_arguments(const std::vector<std::string>& words) {
    Arguments a;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (word.size() < 2 || word.front() != '-') {
            a.positional.push_back(word);
            continue;
        }
        const std::string option = lower_case(word);
        if (option == "-u") a.unmount = true;
        if (!takes_value(option)) continue;
        if (i + 1 == words.size()) {
            a.fault = word + " without its value";
            return a;
        }
        const std::string& value = words[++i];
        // The emulator takes a switch in any case, but its value only in small letters.
        if (option == "-t") a.type = value;
        else if (option == "-fs") a.file_system = value;
        else if (option == "-label") a.label = value;
    }
    return a;
}

// "e", "E" or "e:" as the letter E.
std::optional<char> drive_letter(const std::string& word) {
    if (word.empty() || word.size() > 2 || (word.size() == 2 && word[1] != ':')) return std::nullopt;
    const char c = upper(word.front());
    if (c >= 'A' && c <= 'Z') return c;
    return std::nullopt;
}

std::string no_letter(const std::string& command, const std::string& word) {
    return command + ": \"" + word + "\" is no drive letter (A to Z)";
}

bool has_parent_step(std::string_view path) {
    std::size_t start = 0;
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/') continue;
        if (path.substr(start, i - start) == "..") return true;
        start = i + 1;
    }
    return false;
}

struct HostPath {
    std::string path;
    std::optional<std::string> fault;
};

// A path as written on the line: from the root, from the home directory (`~`, `~/...`), or
// from the configuration file's directory. A `..` step is refused: the drive is then wherever
// the file happens to be, and a hostile line could point it anywhere.
HostPath host_path_of(const ConfContext& context, const std::string& written) {
    const std::string quoted = "\"" + written + "\"";
    if (written.empty()) return {{}, "an empty path"};
    if (has_parent_step(written))
        return {{}, quoted + ": a path with \"..\" in it is not taken (name the directory itself)"};
    if (written.front() == '~') {
        if (written.size() > 1 && written[1] != '/')
            return {{}, quoted + ": of paths from a home directory only ~/ is taken"};
        if (!context.home) return {{}, quoted + ": ~ stands for the home directory, and HOME is not set"};
        return {*context.home + written.substr(1), std::nullopt};
    }
    if (written.front() == '/' || context.directory.empty()) return {written, std::nullopt};
    return {context.directory + "/" + written, std::nullopt};
}

// The label as the emulator gives the drive: its first 11 characters, in capitals but on a CD
// drive.
std::optional<std::string> emulator_label(const std::optional<std::string>& label, bool cd) {
    if (!label || label->empty()) return std::nullopt;
    const std::string out = label->substr(0, label_length);
    return cd ? out : upper_case(out);
}

void read_unmount(ConfReading& r, const Arguments& a, const ConfPlace& place, const std::string& command) {
    if (a.positional.empty()) return fail(r, place, command + " -u: no drive letter");
    const std::optional<char> letter = drive_letter(a.positional.front());
    if (!letter) return fail(r, place, no_letter(command + " -u", a.positional.front()));
    r.commands.push_back({ConfCommand::Action::unmount, *letter, {}, std::nullopt, {}, place});
}

void read_mount(ConfReading& r, const Arguments& a, const ConfPlace& place) {
    if (a.unmount) return read_unmount(r, a, place, "mount");
    if (a.positional.empty()) return;  // a list of the drives
    const std::optional<char> letter = drive_letter(a.positional.front());
    if (!letter) return fail(r, place, no_letter("mount", a.positional.front()));
    const std::string name = std::string("mount ") + *letter + ":";
    const std::string type = a.type.value_or("dir");
    if (type == "overlay") {
        const std::string note = name + " an overlay mount is not a drive; " + *letter + ": stays as it was";
        return r.commands.push_back({ConfCommand::Action::no_drive, *letter, {}, std::nullopt, note, place});
    }
    if (type != "dir" && type != "cdrom" && type != "floppy")
        return fail(r, place,
                    name + " \"-t " + type + "\" is no kind of mount (dir, cdrom, floppy, overlay, in small letters)");
    if (a.positional.size() < 2) return fail(r, place, name + " no directory");
    if (a.positional.size() > 2)
        return fail(r, place, name + " more than a drive letter and a directory (a path with blanks goes in quotes)");
    HostPath path = host_path_of(r.context, a.positional[1]);
    if (path.fault) return fail(r, place, name + " " + *path.fault);
    r.commands.push_back({ConfCommand::Action::mount_directory,
                          *letter,
                          std::move(path.path),
                          emulator_label(a.label, type == "cdrom"),
                          {},
                          place});
}

// A hard-disk or floppy image: the emulator mounts it, at a letter or at a disk number (0 to
// 3) for booting, and volswp cannot read it.
void read_disk_image(ConfReading& r, const Arguments& a, const ConfPlace& place, const std::string& type) {
    if (type != "hdd" && type != "floppy")
        return fail(r, place,
                    "imgmount: \"-t " + type + "\" is no kind of image (iso, cdrom, hdd, floppy, in small letters)");
    const std::string& at = a.positional.front();
    const std::string kind = type == "hdd" ? " a hard-disk image is not a drive" : " a floppy image is not a drive";
    if (const std::optional<char> letter = drive_letter(at)) {
        const std::string note = std::string("imgmount ") + *letter + ":" + kind;
        return r.commands.push_back({ConfCommand::Action::occupy, *letter, {}, std::nullopt, note, place});
    }
    if (at.size() != 1 || at.front() < '0' || at.front() > '3') return fail(r, place, no_letter("imgmount", at));
    r.commands.push_back(
        {ConfCommand::Action::no_drive, 0, {}, std::nullopt, "imgmount disk " + at + ":" + kind, place});
}

void read_imgmount(ConfReading& r, const Arguments& a, const ConfPlace& place) {
    if (a.unmount) return read_unmount(r, a, place, "imgmount");
    if (a.positional.empty()) return;
    const std::string type = a.type.value_or("hdd");  // the emulator's own default
    const std::string file_system = a.file_system.value_or("fat");
    if (file_system != "fat" && file_system != "iso" && file_system != "none")
        return fail(r, place,
                    "imgmount: \"-fs " + file_system + "\" is no file system (fat, iso, none, in small letters)");
    if (type != "iso" && type != "cdrom" && a.file_system != "iso") return read_disk_image(r, a, place, type);
    const std::optional<char> letter = drive_letter(a.positional.front());
    if (!letter) return fail(r, place, no_letter("imgmount", a.positional.front()));
    const std::string name = std::string("imgmount ") + *letter + ":";
    if (a.positional.size() < 2) return fail(r, place, name + " no image");
    std::vector<HostPath> images;
    for (std::size_t i = 1; i < a.positional.size(); ++i) {
        images.push_back(host_path_of(r.context, a.positional[i]));
        if (images.back().fault) return fail(r, place, name + " " + *images.back().fault);
    }
    std::string note;
    if (images.size() > 1)
        note = name + " the emulator's disk changer of " + std::to_string(images.size()) +
               " images: the drive is the first";
    r.commands.push_back({ConfCommand::Action::mount_image, *letter, std::move(images.front().path),
                          emulator_label(a.label, true), note, place});
}

void read_autoexec_line(ConfReading& r, std::string_view line, const ConfPlace& place) {
    const std::optional<std::string> command = command_of(line);
    if (!command) return;
    const Words words = split_words(line);
    if (words.fault) return fail(r, place, *command + ": " + *words.fault);
    const Arguments arguments = sort_arguments(words.words);
    if (arguments.fault) return fail(r, place, *command + ": " + *arguments.fault);
    if (*command == "mount") read_mount(r, arguments, place);
    else read_imgmount(r, arguments, place);
}

}  // namespace

std::string place_text(const ConfPlace& place) { return place.file + " line " + std::to_string(place.line); }

// As the emulator reads its configuration: blanks around a line do not count, `#` and `%`
// start a comment line, `[name]` starts a section (any case), and a `[` line without its `]`
// is passed over.
void read_conf_line(ConfReading& r, std::string_view raw) {
    if (r.error) return;
    if (raw.size() > longest_conf_line) return refuse_long_conf_line(r);
    ++r.line;
    const ConfPlace place{r.context.file, r.line};
    if (raw.find('\0') != std::string_view::npos) return fail(r, place, "a NUL byte in the line");
    const std::string_view line = trim(raw);
    if (line.empty() || line.front() == '#' || line.front() == '%') return;
    if (line.front() == '[') {
        const std::size_t end = line.find(']');
        if (end != std::string_view::npos) r.in_autoexec = lower_case(trim(line.substr(1, end - 1))) == "autoexec";
        return;
    }
    if (r.in_autoexec) read_autoexec_line(r, line, place);
}

void refuse_long_conf_line(ConfReading& r) {
    if (r.error) return;
    ++r.line;
    fail(r, {r.context.file, r.line},
         "the line is longer than " + std::to_string(longest_conf_line) + " bytes, too long for a configuration");
}

ConfReading read_conf_lines(ConfContext context, const std::vector<std::string>& lines) {
    ConfReading r;
    r.context = std::move(context);
    for (const std::string& line : lines) read_conf_line(r, line);
    return r;
}

ConfDrives apply_conf_commands(const std::vector<ConfCommand>& commands) {
    enum class Holder { none, emulator, drive, unreadable };
    struct Mounted {
        Holder holder = Holder::none;
        ConfPlace place;
    };
    std::array<Mounted, drive_count> mounted;
    mounted['Z' - 'A'].holder = Holder::emulator;
    ConfDrives out;
    for (const ConfCommand& c : commands) {
        const std::string at = place_text(c.place) + ": ";
        if (!c.note.empty()) out.notes.push_back(at + c.note);
        if (c.letter < 'A' || c.letter > 'Z' || c.action == ConfCommand::Action::no_drive) continue;
        const auto i = static_cast<std::size_t>(c.letter - 'A');
        out.named[i] = true;
        if (c.action == ConfCommand::Action::unmount) {
            mounted[i] = {};
            out.drives[i].reset();
            continue;
        }
        if (mounted[i].holder != Holder::none) {
            const std::string by = mounted[i].holder == Holder::emulator ? std::string("the emulator's own drive")
                                                                         : "mounted by " + place_text(mounted[i].place);
            std::string note = at;
            note += c.letter;
            note += ": is ";
            note += by;
            note += "; the emulator refuses this mount";
            out.notes.push_back(std::move(note));
            continue;
        }
        if (c.action == ConfCommand::Action::occupy) {
            mounted[i] = {Holder::unreadable, c.place};
            continue;
        }
        mounted[i] = {Holder::drive, c.place};
        out.drives[i] = ConfDrive{c.host_path, c.label, c.place};
    }
    return out;
}

}  // namespace dos
