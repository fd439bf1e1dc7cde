#include "platform/dos/dosbox_conf.h"

#include <utility>

#include "rules/name_rules.h"

namespace dos {

namespace {

// DOS labels are 11 characters; the emulator keeps that many.
constexpr std::size_t label_length = 11;
// The emulator's CD driver takes no more drives than this.
constexpr int most_cd_drives = 7;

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
    std::string name = rules::lower_case(rest.substr(0, end));
    if (name.starts_with("z:\\") || name.starts_with("z:/")) name.erase(0, 3);
    if (name.ends_with(".com")) name.erase(name.size() - 4);
    if (name != "mount" && name != "imgmount") return std::nullopt;
    rest.remove_prefix(end);
    return name;
}

// The switches that take a value, as each command knows them; mount passes over any other
// switch, and imgmount takes any other word for the name of an image file.
bool takes_value(const std::string& command, const std::string& option) {
    if (command == "imgmount") return option == "-t" || option == "-fs" || option == "-size";
    for (const char* known : {"-t", "-label", "-size", "-freesize", "-usecd"})
        if (option == known) return true;
    return false;
}

struct Arguments {
    bool unmount = false;
    std::string unmount_letter;  // the word right after -u
    std::optional<std::string> type, file_system, label;
    std::vector<std::string> positional;
    std::optional<std::string> stray_switch;  // imgmount: a switch it does not know, the first
};

// Switches may stand anywhere on the line and in any case, as the emulator takes them; one at
// the end without its value is passed over.
Arguments sort_arguments(const std::string& command, const std::vector<std::string>& words) {
    Arguments a;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (word.size() < 2 || word.front() != '-') {
            a.positional.push_back(word);
            continue;
        }
        const std::string option = rules::lower_case(word);
        // The emulator unmounts only the drive whose letter follows -u; a -u that ends the line
        // is passed over, and the line mounts as it would without it.
        if (option == "-u") {
            if (i + 1 == words.size()) continue;
            a.unmount = true;
            a.unmount_letter = words[++i];
            continue;
        }
        if (!takes_value(command, option)) {
            if (command == "imgmount" && !a.stray_switch) a.stray_switch = word;
            continue;
        }
        if (i + 1 == words.size()) break;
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
HostPath host_path_of(const ConfContext& context, const std::string& written) {
    const std::string quoted = "\"" + written + "\"";
    if (written.empty()) return {{}, "an empty path"};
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
    return cd ? out : rules::upper_case(out);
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
        return refuse(r, *letter, place,
                      name + " \"-t " + type + "\" is no kind of mount (dir, cdrom, floppy, in small letters)");
    if (a.positional.size() < 2) return fail(r, place, name + " no directory");
    HostPath path = host_path_of(r.context, a.positional[1]);
    if (path.fault) return fail(r, place, name + " " + *path.fault);
    std::string note;
    if (a.positional.size() > 2)
        note = name + " the emulator passes over the words after the directory (a path with blanks goes in quotes)";
    ConfCommand c{ConfCommand::Action::mount_directory,     *letter, std::move(path.path),
                  emulator_label(a.label, type == "cdrom"), note,    place};
    c.cd = type == "cdrom";
    r.commands.push_back(std::move(c));
}

// A hard-disk or floppy image: the emulator mounts it, at a letter or at a disk number (0 to
// 3) for booting, and volswp cannot read it.
void read_disk_image(ConfReading& r, const Arguments& a, const ConfPlace& place, const std::string& type) {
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
            c.if_cd_image =
                name + (a.type ? "a CD image, which the emulator does not mount as " +
                                     std::string(type == "hdd" ? "a hard disk" : "a floppy") + ": no drive; use -t iso"
                               : std::string("taken by the emulator as a hard-disk image: no drive; "
                                             "add -t iso"));
        }
        return r.commands.push_back(std::move(c));
    }
    if (at.size() != 1 || at.front() < '0' || at.front() > '3') return fail(r, place, no_letter("imgmount", at));
    r.commands.push_back(
        {ConfCommand::Action::no_drive, 0, {}, std::nullopt, "imgmount disk " + at + ":" + kind, place});
}

void read_imgmount(ConfReading& r, const Arguments& a, const ConfPlace& place) {
    if (a.unmount) return read_unmount(r, a, place, "imgmount");
    if (a.positional.empty()) return;
    const std::string& first = a.positional.front();
    const std::optional<char> letter = drive_letter(first);
    // A disk number (0 to 3) stands for a letter only on a hard-disk or floppy image.
    if (!letter && (first.size() != 1 || first.front() < '0' || first.front() > '3'))
        return fail(r, place, no_letter("imgmount", first));
    const char at = letter.value_or(0);
    const std::string name = letter ? std::string("imgmount ") + *letter + ":" : std::string("imgmount");
    const std::string type = a.type.value_or("hdd");  // the emulator's own default
    const std::string file_system = a.file_system.value_or("fat");
    if (type != "iso" && type != "cdrom" && type != "hdd" && type != "floppy")
        return refuse(r, at, place,
                      name + " \"-t " + type + "\" is no kind of image (iso, cdrom, hdd, floppy, in small letters)");
    if (file_system != "fat" && file_system != "iso" && file_system != "none")
        return refuse(r, at, place,
                      name + " \"-fs " + file_system + "\" is no file system (fat, iso, none, in small letters)");
    if (a.stray_switch)
        return refuse(r, at, place,
                      name + " imgmount knows no switch " + *a.stray_switch +
                          " and takes it for the name of an image, which is not there");
    if (type != "iso" && type != "cdrom" && a.file_system != "iso") return read_disk_image(r, a, place, type);
    if (!letter) return fail(r, place, no_letter("imgmount", a.positional.front()));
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
    ConfCommand c{ConfCommand::Action::mount_image, *letter, std::move(images.front().path),
                  emulator_label(a.label, true),    note,    place};
    c.cd = true;
    r.commands.push_back(std::move(c));
}

void read_autoexec_line(ConfReading& r, std::string_view line, const ConfPlace& place) {
    const std::optional<std::string> command = command_of(line);
    if (!command) return;
    const Words words = split_words(line);
    if (words.fault) return fail(r, place, *command + ": " + *words.fault);
    const Arguments arguments = sort_arguments(*command, words.words);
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
        if (end != std::string_view::npos)
            r.in_autoexec = rules::lower_case(trim(line.substr(1, end - 1))) == "autoexec";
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

ConfMapper::ConfMapper() { mounted_['Z' - 'A'].holder = Holder::emulator; }

void ConfMapper::note(std::string text) {
    if (out_.notes.size() < most_conf_notes) out_.notes.push_back(std::move(text));
    else ++notes_left_out_;
}

void ConfMapper::apply(const ConfCommand& c) {
    const std::string at = place_text(c.place) + ": ";
    if (!c.note.empty()) note(at + c.note);
    if (c.letter < 'A' || c.letter > 'Z' || c.action == ConfCommand::Action::no_drive) return;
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
        if (first_cd_ != 0 && last_cd_ - first_cd_ + 1 >= most_cd_drives)
            return note(at + letter + ": the emulator takes at most " + std::to_string(most_cd_drives) +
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

ConfDrives apply_conf_commands(const std::vector<ConfCommand>& commands) {
    ConfMapper mapper;
    for (const ConfCommand& c : commands) mapper.apply(c);
    return std::move(mapper).finish();
}

}  // namespace dos
