// The DOSBox configuration reader: any lines give mount commands or the first fault, each
// command a letter A to Z (none only for a line that is no drive or refused, at a disk
// number), a label of at most 11 characters and a path from the root. The same bytes read
// from a file, a block at a time, give the same drives or the same fault, or else stop at a
// mounted directory or image that is not there, at a line another emulator reads otherwise,
// or refuse an image for what is there.

#include <string>
#include <vector>

#include "fuzz_files.h"
#include "platform/dos/dosbox_conf.h"
#include "platform/dos/dosbox_conf_file.h"

namespace {

const std::string home = "/home/sysop";

void check_command(const dos::ConfCommand& c) {
    using Action = dos::ConfCommand::Action;
    if (c.action == Action::no_drive || c.action == Action::refused)
        fuzz::require(c.letter == 0 || (c.letter >= 'A' && c.letter <= 'Z'));
    else fuzz::require(c.letter >= 'A' && c.letter <= 'Z');
    if (c.label) fuzz::require(!c.label->empty() && c.label->size() <= 11);
    if (c.action == Action::mount_directory || c.action == Action::mount_image) {
        fuzz::require(c.host_path.starts_with('/'));
    }
}

bool same_place(const dos::ConfPlace& a, const dos::ConfPlace& b) { return a.file == b.file && a.line == b.line; }

bool same_drives(const dos::ConfDrives& a, const dos::ConfDrives& b) {
    if (a.named != b.named || a.notes != b.notes || a.problem != b.problem) return false;
    for (std::size_t i = 0; i < a.drives.size(); ++i) {
        const auto &x = a.drives[i], &y = b.drives[i];
        if (x.has_value() != y.has_value()) return false;
        if (x && (x->host_path != y->host_path || x->label != y->label || !same_place(x->place, y->place)))
            return false;
    }
    return true;
}

// Without a named emulator, a line that another emulator reads otherwise stops the reading: the
// direct reading is one emulator's alone and cannot know it.
bool is_read_otherwise(const std::string& problem) {
    const std::size_t at = problem.find(" this line otherwise than ");
    return at != std::string::npos && problem.find("; set VOLSWP_EMULATOR", at) != std::string::npos;
}

bool is_directory_fault(const std::string& problem) {
    const bool mount =
        problem.find(": mount ") != std::string::npos || problem.find(": imgmount ") != std::string::npos;
    return mount && (problem.find("no such directory") != std::string::npos ||
                     problem.find("no such image") != std::string::npos ||
                     problem.find("no image matches") != std::string::npos ||
                     problem.find("is not a directory") != std::string::npos ||
                     problem.find("cannot be looked at") != std::string::npos);
}

// What only the host can tell: an image that is a directory, a CD image as a hard disk.
bool refused_by_what_is_there(const dos::ConfDrives& drives) {
    for (const std::string& note : drives.notes)
        if (note.find("which only mount mounts") != std::string::npos ||
            note.find("taken by the emulator as a hard-disk image") != std::string::npos ||
            note.find("a CD image, which the emulator does not mount") != std::string::npos)
            return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string file = fuzz::temp_folder().write("dosbox.conf", fuzz::text(data, size));
    const std::vector<std::string> lines = fuzz::lines(fuzz::text(data, size));
    // The direct reading follows the emulator the file's own keys show, as the file's reading does.
    dos::Recognition recognised;
    dos::recognise_conf_lines(recognised, file, lines);
    dos::ConfContext context{file, fuzz::temp_folder().path(), home};
    if (recognised.emulator) context.emulator = *recognised.emulator;
    dos::ConfReading r;
    r.context = context;
    for (const std::string& line : lines) dos::read_conf_line(r, line);
    dos::ConfMapper mapper;
    for (const dos::ConfCommand& c : r.commands) {
        check_command(c);
        mapper.apply(c);
    }
    const dos::ConfDrives drives = std::move(mapper).finish();
    for (std::size_t i = 0; i < drives.drives.size(); ++i)
        if (drives.drives[i]) fuzz::require(drives.named[i]);

    const dos::ConfDrives from_file = dos::read_dosbox_configuration(file, "/", home);
    if (!from_file.problem) {
        fuzz::require(!r.error && (same_drives(from_file, drives) || refused_by_what_is_there(from_file)));
    } else if (*from_file.problem != r.error) {
        fuzz::require(is_directory_fault(*from_file.problem) || is_read_otherwise(*from_file.problem) ||
                      recognised.problem == from_file.problem);
        for (const auto& d : from_file.drives) fuzz::require(!d);
    }
    return 0;
}
