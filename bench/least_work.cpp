// The least work a run that changes nothing can do: look at the attribute byte (71, from 0) of
// every 194-byte file header record once. Per header file: open it, fstat it, read it with
// pread in blocks of 1 MiB, close it; no map, no write. The benchmark measures volswp against
// it; it is never part of volswp.
//
//   least_work FILE...    (the header files, named relative to the current directory)
//
// Prints how many records it looked at and how many of them hold 0 (online), so that the
// looks cannot be left out.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr std::size_t record_length = 194;
constexpr std::size_t attribute_offset = 71;
constexpr std::size_t block_records = (std::size_t{1} << 20) / record_length;  // about 1 MiB

}  // namespace

int main(int argc, char** argv) {
    std::vector<unsigned char> block(block_records * record_length);
    std::uint64_t records = 0, online = 0;
    for (int i = 1; i < argc; ++i) {
        const int fd = open(argv[i], O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            std::perror(argv[i]);
            return 1;
        }
        struct stat st {};
        if (fstat(fd, &st) != 0) {
            std::perror(argv[i]);
            return 1;
        }
        const auto whole = static_cast<std::uint64_t>(st.st_size) / record_length * record_length;
        for (std::uint64_t at = 0; at < whole;) {
            const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), whole - at));
            const ssize_t got = pread(fd, block.data(), want, static_cast<off_t>(at));
            if (got <= 0) break;
            const auto n = static_cast<std::size_t>(got) / record_length;
            for (std::size_t r = 0; r < n; ++r) online += block[r * record_length + attribute_offset] == 0;
            records += n;
            at += static_cast<std::uint64_t>(got);
        }
        close(fd);
    }
    std::printf("%llu records, %llu online\n", static_cast<unsigned long long>(records),
                static_cast<unsigned long long>(online));
    return 0;
}
