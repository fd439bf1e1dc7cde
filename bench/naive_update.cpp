// The one-write-per-record way of doing a two-drive full update, as a straight port of the DOS
// program does it: for every listed area one positioned write of its drive letter, then one
// positioned write of one byte into every file header record. It is the reference the
// benchmark measures volswp against; it is never part of volswp.
//
// To be kind to it, it does no per-record read (the record count comes from the file's size)
// and opens each file once.
//
//   naive_update SYSTEM_DIR HEADER_DIR LISTED_GROUPS DRIVE1_LETTER DRIVE1_GROUP DRIVE2_LETTER DRIVE2_GROUP
//
// LISTED_GROUPS is a comma-separated list of the disk entries' group numbers.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr off_t area_record_length = 168;
constexpr off_t drive_letter_offset = 47;
constexpr off_t group_offset = 111;
constexpr off_t header_record_length = 194;
constexpr off_t attribute_offset = 71;

[[noreturn]] void fail(const std::string& what) {
    std::perror(what.c_str());
    std::exit(1);
}

// One pass over FILES.RA: `letter` into each area `uses` accepts, `value(group)` into every
// file header record of it.
template <class Uses, class Value>
void pass(const std::string& system_dir, const std::string& header_dir, char letter, Uses uses, Value value) {
    const std::string files_ra = system_dir + "/FILES.RA";
    const int areas = open(files_ra.c_str(), O_RDWR);
    if (areas < 0) fail(files_ra);
    struct stat st {};
    fstat(areas, &st);
    const off_t records = st.st_size / area_record_length;
    for (off_t r = 0; r < records; ++r) {
        unsigned char g[2];
        if (pread(areas, g, 2, r * area_record_length + group_offset) != 2) fail("read FILES.RA");
        const auto group = static_cast<std::int16_t>(g[0] | g[1] << 8);
        if (!uses(group)) continue;
        if (pwrite(areas, &letter, 1, r * area_record_length + drive_letter_offset) != 1) fail("write FILES.RA");
        const std::string header = header_dir + "/FDB" + std::to_string(r + 1) + ".HDR";
        const int fd = open(header.c_str(), O_RDWR | O_CREAT, 0644);
        if (fd < 0) fail(header);
        fstat(fd, &st);
        const unsigned char v = value(group);
        for (off_t p = attribute_offset; p < st.st_size; p += header_record_length)
            if (pwrite(fd, &v, 1, p) != 1) fail("write " + header);
        close(fd);
    }
    close(areas);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 8) {
        std::fprintf(stderr, "usage: naive_update SYSTEM_DIR HEADER_DIR LISTED_GROUPS L1 G1 L2 G2\n");
        return 2;
    }
    const std::string system_dir = argv[1], header_dir = argv[2];
    std::set<int> listed;
    std::stringstream groups(argv[3]);
    for (std::string g; std::getline(groups, g, ',');) listed.insert(std::stoi(g));
    const char letter1 = argv[4][0], letter2 = argv[6][0];
    const int group1 = std::stoi(argv[5]), group2 = std::stoi(argv[7]);

    pass(
        system_dir, header_dir, letter1, [&](int g) { return listed.count(g) > 0; },
        [&](int g) -> unsigned char { return g == group1 ? 0 : 32; });
    pass(
        system_dir, header_dir, letter2, [&](int g) { return g == group2; }, [](int) -> unsigned char { return 0; });
    return 0;
}
