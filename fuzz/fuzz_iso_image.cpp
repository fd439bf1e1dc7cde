// The CD image drive over any bytes. The input is an image from its block 16 on (the system
// area before it, which nothing reads, stays zero), written to a file that the drive reads as
// it reads a sysop's image. A damaged image is a drive that is not ready, a directory that
// cannot be read or a name that is not there: every failure is a DosError of the few a
// read-only disk gives, a listed name is found again, a file never reads more than its size,
// and a drive that is not ready has the given label.
//
// The seeds in fuzz/corpus/iso_image are one tree made with `genisoimage -no-pad` (plain, -R,
// -J) and cut with `tail -c +32769`: README.TXT, Collection-Index-2024.txt, share/index.txt
// (2160 bytes, across two blocks) and share/Deep Directory/file.dat. version_kept_in_name is a
// find of the fuzzer: a plain name "peadme.txt;1;1", listed as "peadme.txt;1", must be found so.

#include <algorithm>
#include <array>
#include <vector>

#include "fuzz_files.h"
#include "platform/iso/image_drives.h"
#include "platform/os/error_numbers.h"

namespace {

constexpr off_t system_area = off_t{16} * 2048;
constexpr std::size_t most_bytes_read = std::size_t{64} * 1024;
constexpr std::size_t listed_names_looked_up = 8;

bool allowed(os::ErrorNumber number) {
    using namespace os::error;
    for (const os::ErrorNumber n :
         {device_error, file_not_found, path_not_found, permission_denied, path_file_access_error})
        if (number == n) return true;
    return false;
}

template <typename F>
void may_fail(F&& operation) {
    try {
        operation();
    } catch (const os::DosError& e) {
        fuzz::require(allowed(e.number));
    }
}

void read_file(drives::Drive& drive, const rules::Names& path) {
    const auto file = drive.open(path, drives::OpenFor::reading);
    const std::uint64_t size = file->size();
    std::array<std::uint8_t, 5000> buffer;  // not a whole number of blocks
    std::uint64_t at = 0;
    while (at < std::min<std::uint64_t>(size, most_bytes_read)) {
        const std::size_t got = file->read(at, buffer);
        fuzz::require(got <= buffer.size() && at + got <= size);
        if (got == 0) break;
        at += got;
    }
    if (size > 0) fuzz::require(file->read(size - 1, buffer) <= 1);
    fuzz::require(file->read(size, buffer) == 0);
    try {
        drive.open(path, drives::OpenFor::update);
        fuzz::require(false);
    } catch (const os::DosError& e) {
        fuzz::require(e.number == os::error::permission_denied);
    }
}

void look_at(drives::Drive& drive, const rules::Names& path) {
    may_fail([&] {
        const drives::EntryKind kind = drive.kind(path);
        if (kind == drives::EntryKind::file) read_file(drive, path);
        if (kind == drives::EntryKind::directory) {
            fuzz::require(drive.directory_identity(path).has_value());
            const std::vector<std::string> names = drive.names(path);
            fuzz::require(std::is_sorted(names.begin(), names.end()));
            std::size_t visited = 0;
            drive.for_each_entry(path, [&](const drives::DriveEntry& e) {
                fuzz::require(!e.name.empty() && e.read_only);
                ++visited;
            });
            fuzz::require(visited == names.size());
        }
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string image = fuzz::temp_folder().write("disk.iso", fuzz::text(data, size), system_area);
    const auto drive = iso::make_iso_image_drive('E', image, "GIVEN");

    bool ready = true;
    may_fail([&] {
        ready = false;
        drive->check_ready();
        ready = true;
    });
    const std::optional<std::string> label = drive->label();
    fuzz::require(label.has_value() && !label->empty() && label->back() != ' ');
    if (!ready) fuzz::require(*label == "GIVEN" && drive->serial_number() == 0);

    // Plain names and long ones (Joliet or Rock Ridge), in any case, with a version suffix,
    // through a directory paired across the trees.
    const rules::Names looked_up[] = {
        {},
        {"README.TXT"},
        {"readme.txt;1"},
        {"COLLECTI.TXT"},
        {"Collection-Index-2024.txt"},
        {"SHARE", "INDEX.TXT"},
        {"share", "Deep Directory", "file.dat"},
        {"SHARE", "DEEP_DIR", "FILE.DAT"},
        {"SHARE", "DEEP_DIR"},
        {"NONE", "THERE"},
    };
    for (const rules::Names& path : looked_up) look_at(*drive, path);

    // What the root lists is there.
    may_fail([&] {
        const std::vector<std::string> names = drive->names({});
        for (std::size_t i = 0; i < names.size() && i < listed_names_looked_up; ++i) {
            fuzz::require(drive->kind({names[i]}) != drives::EntryKind::missing);
            look_at(*drive, {names[i]});
        }
    });
    return 0;
}
