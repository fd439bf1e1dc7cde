#include "platform/dos/dosbox_conf_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/iso/cue_sheet.h"
#include "platform/os/descriptor.h"

namespace dos {

namespace {

constexpr std::size_t block_size = std::size_t{64} * 1024;

std::string parent_directory(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The emulator refuses to mount a directory that is not there; volswp refuses the whole map
// rather than leave a letter of the board without its drive.
// The path's stat (lstat when the path itself is what counts), else the reading's error:
// "no such <what>: PATH" or why it cannot be looked at.
bool looked_at(ConfReading& r, const std::string& at, const std::string& path, const char* what, bool itself,
               struct stat& st) {
    if ((itself ? ::lstat(path.c_str(), &st) : ::stat(path.c_str(), &st)) == 0) return true;
    const int e = errno;
    if (e == ENOENT || e == ENOTDIR) r.error = at + "no such " + what + ": " + path;
    else r.error = at + path + " cannot be looked at: " + std::strerror(e);
    return false;
}

void check_directory(ConfReading& r, const ConfCommand& c) {
    const std::string at = place_text(c.place) + ": mount " + c.letter + ": ";
    struct stat st {};
    if (looked_at(r, at, c.host_path, "directory", false, st) && !S_ISDIR(st.st_mode))
        r.error = at + c.host_path + " is not a directory";
}

// Likewise an image that is not there. A link is taken as it stands: what it leads to is
// looked at each time the drive is used, so that a changer link may point at nothing for a
// while. A directory is refused by the emulator itself.
void check_image(ConfReading& r, ConfCommand& c) {
    const std::string at = place_text(c.place) + ": imgmount " + c.letter + ": ";
    struct stat st {};
    if (looked_at(r, at, c.host_path, "image", true, st) && ::stat(c.host_path.c_str(), &st) == 0 &&
        S_ISDIR(st.st_mode)) {
        c.action = ConfCommand::Action::refused;
        c.note = std::string("imgmount ") + c.letter + ": " + c.host_path +
                 " is a directory, which only mount mounts: the emulator refuses it; no drive";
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
    c.note = c.if_cd_image;
}

// Each line's command goes to the map at once: the reading keeps the map, not the lines.
void take_line(ConfReading& r, ConfMapper& map, std::string_view line) {
    read_conf_line(r, line);
    for (ConfCommand& c : r.commands) {
        if (r.error) break;
        if (c.action == ConfCommand::Action::mount_directory) check_directory(r, c);
        else if (c.action == ConfCommand::Action::mount_image) check_image(r, c);
        else if (!c.if_cd_image.empty()) check_disk_image(c);
        if (!r.error) map.apply(c);
    }
    r.commands.clear();
}

void cannot_read(ConfReading& r, bool inside, int error_number) {
    const std::string where = inside ? place_text({r.context.file, r.line + 1}) : r.context.file;
    r.error = where + ": cannot be read: " + std::strerror(error_number);
}

// In blocks, holding at most one line of at most longest_conf_line bytes besides the block.
void read_file(ConfReading& r, ConfMapper& map, const std::string& host_path) {
    // Not held up by a pipe that nobody writes, and nothing but a file is taken for one.
    const os::Descriptor fd(::open(host_path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.is_open()) return cannot_read(r, false, errno);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return cannot_read(r, false, errno);
    if (S_ISDIR(st.st_mode)) return cannot_read(r, false, EISDIR);
    if (!S_ISREG(st.st_mode)) {
        r.error = r.context.file + ": cannot be read: not a regular file";
        return;
    }
    std::string block(block_size, '\0');
    std::string line;
    for (;;) {
        const ssize_t got = ::read(fd.get(), block.data(), block.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return cannot_read(r, r.line > 0 || !line.empty(), errno);
        if (got == 0) break;
        std::string_view rest(block.data(), static_cast<std::size_t>(got));
        while (!rest.empty() && !r.error) {
            const std::size_t end = rest.find('\n');
            const std::string_view piece = rest.substr(0, end);
            if (line.size() + piece.size() > longest_conf_line) return refuse_long_conf_line(r);
            line.append(piece);
            if (end == std::string_view::npos) break;
            rest.remove_prefix(end + 1);
            take_line(r, map, line);
            line.clear();
        }
        if (r.error) return;
    }
    if (!line.empty()) take_line(r, map, line);
}

}  // namespace

ConfDrives read_dosbox_configuration(std::string_view files, const std::string& working_directory,
                                     const std::optional<std::string>& home) {
    ConfMapper map;
    while (!files.empty()) {
        const std::size_t colon = files.find(':');
        const std::string named(files.substr(0, colon));
        files.remove_prefix(colon == std::string_view::npos ? files.size() : colon + 1);
        if (named.empty()) continue;
        const bool relative = named.front() != '/' && !working_directory.empty();
        std::string host_path = relative ? working_directory + "/" : std::string();
        host_path += named;
        ConfReading r;
        r.context = {named, parent_directory(host_path), home};
        read_file(r, map, host_path);
        if (r.error) {
            ConfDrives refused;
            refused.problem = std::move(r.error);
            return refused;
        }
    }
    return std::move(map).finish();
}

}  // namespace dos
