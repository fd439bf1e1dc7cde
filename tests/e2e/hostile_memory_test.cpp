// Memory that stays small whatever a disk holds: a lookup on an image reads a directory's
// records as they come, never the whole directory, so a directory of a hundred thousand entries,
// or one as large as a directory may be (16 MiB), keeps the run's peak resident memory under
// 16 MiB.
#include <gtest/gtest.h>

#include "board_support.h"
#include "raw_iso.h"
#include "world.h"

namespace e2e {
namespace {

constexpr long most_memory_kib = 16 * 1024;

// The first disk's probe path is on no disk, so the whole root is read for it; the second's
// is the root's last entry.
const Disk nowhere{5, "NOPE\\GONE.TXT", "NOT HERE"};
const Disk wide{7, "LAST.TXT", "WIDE DISK"};

std::vector<raw_iso::File> many_files(std::size_t count) {
    std::vector<raw_iso::File> files;
    files.reserve(count + 1);
    for (std::size_t i = 0; i < count; ++i) {
        const std::string number = std::to_string(i);
        files.push_back({"F" + std::string(7 - number.size(), '0') + number + ".TXT;1", ""});
    }
    files.push_back({"LAST.TXT;1", "the wide disk\r\n"});
    return files;
}

TEST(HostileMemory, ALookupInAHugeImageDirectoryKeepsMemorySmall) {
    // 48 bytes a record: 41 in the root's first block beside "." and "..", 42 in every other.
    constexpr std::uint32_t cap = 16u << 20;
    const struct {
        const char* what;
        std::size_t files;
        std::uint32_t directory_bytes;  // 0: as the records need
    } cases[] = {{"100,000 entries", 100000, 0}, {"a directory of 16 MiB", 41 + (cap / 2048 - 1) * 42 - 1, cap}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        Board b;
        b.areas = {{5, "On no disk"}, {7, "On the wide disk"}};
        b.control_file = control_for({nowhere, wide}, 1);
        lay_out(w, b);
        raw_iso::write(w.root / "wide.iso", "WIDE", many_files(c.files), c.directory_bytes);
        w.map_drive('E', w.root / "wide.iso");
        const RunResult r = run_to_end(w);
        EXPECT_EQ(found_disks(r), std::vector<std::string>{"CD-Rom in drive E: is WIDE DISK"}) << r.events();
        EXPECT_EQ(r.events().substr(r.events().rfind("exit")), "exit 21,1") << r.last().picture();
        if (!sanitized_build) {
            EXPECT_LT(r.peak_memory_kib, most_memory_kib);
        }
    }
}

}  // namespace
}  // namespace e2e
