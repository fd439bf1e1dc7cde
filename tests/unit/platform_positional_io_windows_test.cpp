// The positional reads and writes of the POSIX calls on Windows: each lands at its offset,
// below 4 GiB and past it, and leaves the bytes around it as they were; the file read back
// by the standard library, not by the calls under test.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

// The calls under test, as posix_on_windows.h gives them to the host's sources: that header
// is read before every other, which GoogleTest's headers do not bear.
ssize_t pread(int fd, void* into, size_t n, int64_t offset);
ssize_t pwrite(int fd, const void* bytes, size_t n, int64_t offset);

namespace {

namespace fs = std::filesystem;

// The file's bytes from `offset` on, `n` of them (fewer at its end).
std::string bytes_at(const fs::path& path, std::uint64_t offset, std::size_t n) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(offset));
    std::string out(n, '\0');
    in.read(out.data(), static_cast<std::streamsize>(n));
    out.resize(static_cast<std::size_t>(in.gcount()));
    return out;
}

class PositionalIo : public testing::Test {
protected:
    void SetUp() override {
        path_ = fs::temp_directory_path() / ("volswp-positional-" + std::to_string(::GetCurrentProcessId()));
        std::ofstream(path_, std::ios::binary) << "0123456789";
        fd_ = ::_wopen(path_.c_str(), _O_RDWR | _O_BINARY);
        ASSERT_GE(fd_, 0);
    }
    void TearDown() override {
        ::_close(fd_);
        fs::remove(path_);
    }

    fs::path path_;
    int fd_ = -1;
};

TEST_F(PositionalIo, WritesLandAtTheirOffsetsAndReadsFindThem) {
    const struct {
        std::uint64_t offset;
        std::string bytes;
        std::string around;  // the file's bytes from one before the offset (the first at 0) to one past the write
    } cases[] = {
        {0, "ab", "ab2"},
        {4, "X", "3X5"},
        {9, "YZ", "8YZ"},  // across the end: the file grows
        {14, "Q", std::string("\0Q", 2)},
        {(std::uint64_t{1} << 32) + 3, "HIGH", std::string("\0HIGH", 5)},  // the offset's high half
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        ASSERT_EQ(::pwrite(fd_, c.bytes.data(), c.bytes.size(), static_cast<std::int64_t>(c.offset)),
                  static_cast<ssize_t>(c.bytes.size()));
        std::string back(c.bytes.size(), '?');
        ASSERT_EQ(::pread(fd_, back.data(), back.size(), static_cast<std::int64_t>(c.offset)),
                  static_cast<ssize_t>(back.size()));
        EXPECT_EQ(back, c.bytes);
        EXPECT_EQ(bytes_at(path_, c.offset == 0 ? 0 : c.offset - 1, c.around.size()), c.around);
    }
    EXPECT_EQ(bytes_at(path_, 0, 16), std::string("ab23X5678YZ\0\0\0Q", 16));
    // At the end, a read finds nothing.
    char byte = 0;
    EXPECT_EQ(::pread(fd_, &byte, 1, (std::int64_t{1} << 32) + 7), 0);
}

}  // namespace
