// The CUE sheet reader: any text gives the first track, which begins no later than it ends,
// or nothing. The same text as a sheet on the host gives the blocks of that track when it is a
// MODE1 data track in a binary file; in disk.bin, a file whose every byte is known, those
// blocks read as the track's layout puts them, and no further than the track or the file goes.
// A drive over the sheet, whose BIN holds no ISO 9660 disk, is a drive that is not ready. So
// is one whose sheet names what is no regular file (a FIFO, a link to one, a directory, a
// device): that is never opened, so nothing blocks (the fuzzer's timeout would tell).

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <vector>

#include "fuzz_files.h"
#include "platform/iso/cue_sheet.h"
#include "platform/iso/image_drives.h"
#include "platform/os/error_numbers.h"

namespace {

// Seven whole 2352-byte sectors and part of an eighth; 8.5 blocks of 2048.
constexpr std::size_t bin_size = 7 * 2352 + 1000;
constexpr std::size_t blocks_read = 4;

std::uint8_t bin_byte(std::uint64_t at) { return static_cast<std::uint8_t>(at % 251); }

const std::string& bin_path() {
    static const std::string path = [] {
        std::string bytes(bin_size, '\0');
        for (std::size_t i = 0; i < bin_size; ++i) bytes[i] = static_cast<char>(bin_byte(i));
        return fuzz::temp_folder().write("disk.bin", bytes);
    }();
    return path;
}

// Whole blocks from `first` that lie in the track and in the file.
std::uint64_t blocks_there(const os::SectorLayout& l, std::uint64_t first, std::uint64_t count) {
    std::uint64_t n = 0;
    for (; n < count; ++n) {
        const std::uint64_t b = first + n;
        if (l.sectors && b >= *l.sectors) break;
        if (l.first_byte + b * l.stride + l.data_offset + os::logical_block_size > bin_size) break;
    }
    return n;
}

// Files the sheet may name beside disk.bin that are no regular files, made at the first input.
const std::vector<std::string>& not_files() {
    static const std::vector<std::string> paths = [] {
        const fuzz::TempFolder& folder = fuzz::temp_folder();
        fuzz::require(::mkfifo(folder.path("fifo.bin").c_str(), 0600) == 0);
        fuzz::require(::symlink("fifo.bin", folder.path("link.bin").c_str()) == 0);
        fuzz::require(::mkdir(folder.path("folder.bin").c_str(), 0700) == 0);
        fuzz::require(::symlink("/dev/zero", folder.path("device.bin").c_str()) == 0);
        return std::vector<std::string>{folder.path("fifo.bin"), folder.path("link.bin"), folder.path("folder.bin"),
                                        folder.path("device.bin")};
    }();
    return paths;
}

bool is_not_a_file(const std::string& path) {
    for (const std::string& p : not_files())
        if (p == path) return true;
    return false;
}

void read_blocks(const iso::CueImage& image) {
    const os::SectorFile file = os::SectorFile::open(image.bin, image.layout);
    std::vector<std::uint8_t> into(blocks_read * os::logical_block_size);
    for (const std::uint64_t first : {std::uint64_t{0}, std::uint64_t{3}, std::uint64_t{0xFFFFFFFF}}) {
        const std::size_t got = file.read(first, blocks_read, into.data());
        fuzz::require(got == blocks_there(image.layout, first, blocks_read));
        for (std::size_t i = 0; i < got * os::logical_block_size; ++i) {
            const std::uint64_t block = first + i / os::logical_block_size;
            const std::uint64_t at = image.layout.first_byte + block * image.layout.stride + image.layout.data_offset +
                                     i % os::logical_block_size;
            fuzz::require(into[i] == bin_byte(at));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::text(data, size);
    const std::optional<iso::CueTrack> track = iso::first_track(text);
    if (track) {
        fuzz::require(!track->file.empty());
        if (track->end) fuzz::require(*track->end >= track->start);
    }

    const std::string& bin = bin_path();
    not_files();
    const std::string sheet = fuzz::temp_folder().write("disk.cue", text);
    const std::optional<iso::CueImage> image = iso::cue_image(sheet);
    fuzz::require(image.has_value() == (track && track->mode != iso::CueTrack::Mode::other));
    if (image) {
        const bool raw = track->mode == iso::CueTrack::Mode::mode1_2352;
        fuzz::require(image->layout.stride == (raw ? 2352u : 2048u) && image->layout.data_offset == (raw ? 16u : 0u));
        fuzz::require(image->layout.first_byte == track->start * image->layout.stride);
        fuzz::require(image->layout.sectors ==
                      (track->end ? std::optional<std::uint64_t>(*track->end - track->start) : std::nullopt));
        if (image->bin == bin) read_blocks(*image);
        if (is_not_a_file(image->bin)) {
            try {
                os::SectorFile::open(image->bin, image->layout);
                fuzz::require(false);
            } catch (const os::DosError& e) {
                fuzz::require(!e.reason.empty());
            }
        }
    }

    const auto drive = iso::make_cue_bin_drive('E', sheet, std::nullopt);
    try {
        drive->check_ready();
        fuzz::require(false);
    } catch (const os::DosError& e) {
        fuzz::require(e.number == os::error::device_error);
    }
    return 0;
}
