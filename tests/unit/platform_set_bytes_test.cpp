// Setting single bytes of a file in place, the ways that must agree: the directory drive's
// stores through a map (also when the map gives no pages), the memory drive's, and the reads
// and writes every other drive has.
// Each way changes only the bytes that differ, counts them, says so before the first change, never grows
// the file, and stops at the end of a file cut short while it works.
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "memory_drive.h"
#include "platform/directory/directory_drive.h"
#include "platform/drives/drive.h"
#include "platform_fixture.h"

namespace {

using os::ByteSetting;
using platform_test::error_of;
using platform_test::MemoryDrive;

// The drive's file, with only the reads and writes of it: set_bytes is the default one.
class ReadsAndWrites final : public drives::DriveFile {
public:
    explicit ReadsAndWrites(std::unique_ptr<drives::DriveFile> file) : file_(std::move(file)) {}
    std::uint64_t size() const override { return file_->size(); }
    std::size_t read(std::uint64_t offset, std::span<std::uint8_t> buffer) override {
        return file_->read(offset, buffer);
    }
    void write(std::uint64_t offset, std::span<const std::uint8_t> bytes) override { file_->write(offset, bytes); }

private:
    std::unique_ptr<drives::DriveFile> file_;
};

// The drive's file, whose maps, once made for the stores, give none of their pages (as a file
// system that cannot give a page at that moment): each store touches a page that is not there
// and is done by a write.
class MapWithoutPages final : public drives::DriveFile {
public:
    MapWithoutPages(std::unique_ptr<drives::DriveFile> file, const std::string& host) : file_(std::move(file)) {
        struct stat st {};
        EXPECT_EQ(::stat(host.c_str(), &st), 0);
        inode_ = st.st_ino;
        device_ = st.st_dev;
    }
    std::uint64_t size() const override { return file_->size(); }
    std::size_t read(std::uint64_t offset, std::span<std::uint8_t> buffer) override {
        return file_->read(offset, buffer);
    }
    void write(std::uint64_t offset, std::span<const std::uint8_t> bytes) override { file_->write(offset, bytes); }
    os::SetCount set_bytes(std::span<const ByteSetting> settings, const os::BeforeChange& before_change) override {
        return file_->set_bytes(settings, [&] {
            take_the_pages();
            before_change();
        });
    }

private:
    // Puts an empty file's map in place of each shared, writable map of the file: every page
    // of it lies past that file's end.
    void take_the_pages() const {
        std::ifstream in("/proc/self/maps");
        std::vector<std::pair<std::uintptr_t, std::uintptr_t>> maps;
        for (std::string line; std::getline(in, line);) {
            std::uintptr_t start = 0, end = 0;
            char perms[5] = {};
            unsigned major_number = 0, minor_number = 0;
            unsigned long inode = 0;
            if (std::sscanf(line.c_str(), "%" SCNxPTR "-%" SCNxPTR " %4s %*x %x:%x %lu", &start, &end, perms,
                            &major_number, &minor_number, &inode) != 6)
                continue;
            if (inode == inode_ && makedev(major_number, minor_number) == device_ && perms[1] == 'w' && perms[3] == 's')
                maps.emplace_back(start, end);
        }
        ASSERT_FALSE(maps.empty()) << "no map of the file to take the pages of";
        for (const auto& [start, end] : maps) {
            const int empty = ::memfd_create("no pages", MFD_CLOEXEC);
            ASSERT_GE(empty, 0);
            void* at = ::mmap(reinterpret_cast<void*>(start), end - start, PROT_READ | PROT_WRITE,
                              MAP_SHARED | MAP_FIXED, empty, 0);
            ::close(empty);
            ASSERT_EQ(at, reinterpret_cast<void*>(start));
        }
    }

    std::unique_ptr<drives::DriveFile> file_;
    ino_t inode_ = 0;
    dev_t device_ = 0;
};

// A file's bytes, each its position's low 8 bits plus one (never 0 or 32), but for the
// positions the caller sets.
std::string numbered(std::size_t length) {
    std::string s(length, '\0');
    for (std::size_t i = 0; i < length; ++i) s[i] = static_cast<char>(i % 251 + 1);
    return s;
}

std::string with_bytes(std::string s, const std::vector<ByteSetting>& settings) {
    for (const ByteSetting& b : settings)
        for (std::uint64_t k = 0; k < b.count && b.first + k * b.stride < s.size(); ++k)
            s[b.first + k * b.stride] = static_cast<char>(b.value);
    return s;
}

// How many bytes two contents of a file of one length differ in: what a set_bytes stored.
std::uint64_t differing(const std::string& a, const std::string& b) {
    std::uint64_t n = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i] ? 1 : 0;
    return n;
}

class SetBytes : public platform_test::TempTree {
protected:
    std::unique_ptr<drives::Drive> directory_drive;
    MemoryDrive memory_drive{'M'};

    void SetUp() override {
        TempTree::SetUp();
        directory_drive = directory::make_directory_drive('D', root.string(), std::nullopt);
    }

    struct Way {
        const char* name;
        std::function<std::unique_ptr<drives::DriveFile>()> open;
        std::function<std::string()> contents;
        std::function<void(std::size_t)> cut;
    };

    // The file "data.bin" with these bytes, on each way in turn.
    void on_each_way(const std::string& bytes, const std::function<void(const Way&)>& check) {
        const std::string host = (root / "data.bin").string();
        const Way ways[] = {
            {"stores through a map", [&] { return directory_drive->open({"data.bin"}, drives::OpenFor::update); },
             [&] { return read("data.bin"); }, [&](std::size_t n) { ASSERT_EQ(::truncate(host.c_str(), n), 0); }},
            {"memory drive", [&] { return memory_drive.open({"data.bin"}, drives::OpenFor::update); },
             [&] { return *memory_drive.contents("data.bin"); },
             [&](std::size_t n) { memory_drive.cut("data.bin", n); }},
            {"stores through a map that gives no pages",
             [&] {
                 return std::make_unique<MapWithoutPages>(directory_drive->open({"data.bin"}, drives::OpenFor::update),
                                                          host);
             },
             [&] { return read("data.bin"); }, [&](std::size_t n) { ASSERT_EQ(::truncate(host.c_str(), n), 0); }},
            {"reads and writes",
             [&] {
                 return std::make_unique<ReadsAndWrites>(directory_drive->open({"data.bin"}, drives::OpenFor::update));
             },
             [&] { return read("data.bin"); }, [&](std::size_t n) { ASSERT_EQ(::truncate(host.c_str(), n), 0); }},
        };
        for (const Way& way : ways) {
            SCOPED_TRACE(way.name);
            file("data.bin", bytes);
            memory_drive.file("data.bin", bytes);
            check(way);
        }
    }
};

TEST_F(SetBytes, OnlyBytesThatDifferChangeAndTheFileNeverGrows) {
    // Four whole header-like records and a part that holds its attribute byte; records 0 and
    // 2 hold the value already.
    const std::size_t length = 4 * 194 + 80;
    std::string bytes = numbered(length);
    bytes[71] = bytes[2 * 194 + 71] = 32;
    struct Case {
        const char* what;
        std::vector<ByteSetting> settings;
        std::uint64_t within;
        bool changes;
    };
    const Case cases[] = {
        {"every byte holds its value already", {{71, 2 * 194, 2, 32}}, 2, false},
        {"records, some set already", {{71, 194, 5, 32}}, 5, true},
        {"more records than the file holds", {{71, 194, 9, 32}}, 5, true},
        {"adjoining bytes", {{100, 1, 10, 'x'}}, 10, true},
        {"single bytes of several records", {{47, 1, 1, 'E'}, {215, 1, 1, 'E'}, {383, 1, 1, 'F'}}, 3, true},
        {"no bytes, then bytes past the end", {{10, 1, 0, 'z'}, {length, 1, 1, 'z'}}, 0, false},
        {"ending past the end", {{length - 2, 1, 4, 'y'}}, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        on_each_way(bytes, [&](const Way& way) {
            auto file = way.open();
            int announced = 0;
            const os::SetCount done = file->set_bytes(c.settings, [&] {
                // Before the first change, not after.
                if (announced++ == 0) {
                    EXPECT_TRUE(way.contents() == bytes);
                }
            });
            file.reset();
            EXPECT_EQ(done.within, c.within);
            EXPECT_EQ(done.changed, differing(bytes, with_bytes(bytes, c.settings)));
            EXPECT_EQ(announced > 0, c.changes);
            EXPECT_TRUE(way.contents() == with_bytes(bytes, c.settings));
        });
    }
}

// A setting of some bits changes those bits alone; a byte that holds them already is left.
// The rows: a record's byte before, then after the offline bit (32) is cleared, after it is
// set, and after bits 0 and 2 are set and bits 1 and 3 cleared at once.
TEST_F(SetBytes, ASettingOfSomeBitsKeepsEveryOtherBitOfEachByte) {
    struct Row {
        std::uint8_t before, cleared, set, mixed;
    };
    const Row rows[] = {
        {0x00, 0x00, 0x20, 0x05}, {0x01, 0x01, 0x21, 0x05}, {0x02, 0x02, 0x22, 0x05}, {0x04, 0x04, 0x24, 0x05},
        {0x08, 0x08, 0x28, 0x05}, {0x10, 0x10, 0x30, 0x15}, {0x20, 0x00, 0x20, 0x25}, {0x40, 0x40, 0x60, 0x45},
        {0x80, 0x80, 0xA0, 0x85}, {0x21, 0x01, 0x21, 0x25}, {0x3F, 0x1F, 0x3F, 0x35}, {0xFF, 0xDF, 0xFF, 0xF5},
    };
    const std::size_t records = std::size(rows);
    // The records, then a record whose attribute byte is the file's last byte.
    std::string bytes = numbered(records * 194 + 72);
    for (std::size_t r = 0; r < records; ++r) bytes[r * 194 + 71] = static_cast<char>(rows[r].before);
    bytes[records * 194 + 71] = 0x20;
    struct Case {
        const char* what;
        ByteSetting setting;
        std::uint8_t Row::*after;
        std::uint8_t last_after;
    };
    const Case cases[] = {
        {"the offline bit cleared", {71, 194, records + 1, 0x00, 0x20}, &Row::cleared, 0x00},
        {"the offline bit set", {71, 194, records + 1, 0x20, 0x20}, &Row::set, 0x20},
        {"two bits set and two cleared", {71, 194, records + 1, 0x05, 0x0F}, &Row::mixed, 0x25},
        // The value's bits outside the mask are no part of the setting.
        {"the offline bit set by a value of every bit", {71, 194, records + 1, 0xFF, 0x20}, &Row::set, 0x20},
        {"the offline bit cleared by a value of every other bit",
         {71, 194, records + 1, 0xDF, 0x20},
         &Row::cleared,
         0x00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string expected = bytes;
        for (std::size_t r = 0; r < records; ++r) expected[r * 194 + 71] = static_cast<char>(rows[r].*c.after);
        expected[records * 194 + 71] = static_cast<char>(c.last_after);
        std::uint64_t differing = 0;
        for (std::size_t k = 0; k < bytes.size(); ++k) differing += bytes[k] != expected[k] ? 1 : 0;
        on_each_way(bytes, [&](const Way& way) {
            int announced = 0;
            const os::SetCount count = way.open()->set_bytes({&c.setting, 1}, [&] { ++announced; });
            EXPECT_EQ(count.within, records + 1);
            EXPECT_EQ(count.changed, differing);
            EXPECT_GE(announced, 1);
            EXPECT_TRUE(way.contents() == expected);
        });
    }
    // Every byte offline already: nothing is announced, nothing changes.
    std::string offline = bytes;
    for (std::size_t r = 0; r < records; ++r) offline[r * 194 + 71] = static_cast<char>(rows[r].set);
    const ByteSetting set_bit{71, 194, records + 1, 0x20, 0x20};
    on_each_way(offline, [&](const Way& way) {
        int announced = 0;
        const os::SetCount count = way.open()->set_bytes({&set_bit, 1}, [&] { ++announced; });
        EXPECT_EQ(count.within, records + 1);
        EXPECT_EQ(count.changed, 0u);
        EXPECT_EQ(announced, 0);
        EXPECT_TRUE(way.contents() == offline);
    });
}

// Another program changes other bits of bytes about to change after they were looked at (when
// the first change is announced): the store changes its own bit of the byte as it is then, so
// those changes stay, in every window of a file larger than one.
TEST_F(SetBytes, OtherBitsChangedMeanwhileByAnotherProgramStay) {
    const std::size_t records = 2 * 1024 * 1024 / 194 + 3;
    std::string bytes = numbered(records * 194);
    for (std::size_t r = 0; r < records; ++r) bytes[r * 194 + 71] = 0x20;
    const ByteSetting online{71, 194, records, 0x00, 0x20};
    // Record 0, the last record of the first window, and the last record.
    const std::size_t changed[] = {0, 1024 * 1024 / 194 - 1, records - 1};
    std::string expected = bytes;
    for (std::size_t r = 0; r < records; ++r) expected[r * 194 + 71] = 0x00;
    for (const std::size_t r : changed) expected[r * 194 + 71] = 0x11;  // deleted and locked
    on_each_way(bytes, [&](const Way& way) {
        const auto other = way.open();
        int announced = 0;
        const os::SetCount count = way.open()->set_bytes({&online, 1}, [&] {
            if (announced++ != 0) return;
            const std::uint8_t flags = 0x31;
            for (const std::size_t r : changed) other->write(r * 194 + 71, {&flags, 1});
        });
        EXPECT_EQ(count.within, records);
        EXPECT_TRUE(way.contents() == expected);
    });
}

TEST_F(SetBytes, AFileLargerThanAWindowIsSetThroughout) {
    const std::size_t records = 3 * 1024 * 1024 / 194 + 7;
    const std::string bytes = numbered(records * 194 + 100);
    const std::vector<ByteSetting> settings = {{71, 194, records, 32}, {records * 194 + 50, 1, 50, 'z'}};
    on_each_way(bytes, [&](const Way& way) {
        int announced = 0;
        const os::SetCount done = way.open()->set_bytes(settings, [&] { ++announced; });
        EXPECT_EQ(done.within, records + 50);
        EXPECT_EQ(done.changed, differing(bytes, with_bytes(bytes, settings)));
        EXPECT_GE(announced, 1);
        EXPECT_TRUE(way.contents() == with_bytes(bytes, settings));
    });
}

// Another program cuts the file short when the first change is announced: the work ends at
// the new end, everything before it done, and the file keeps its new length. Through a map,
// the stores past the new end touch pages that are no longer there.
TEST_F(SetBytes, AFileCutShortMeanwhileEndsTheWorkAtItsNewEnd) {
    const std::string bytes = numbered(64 * 1024);
    const ByteSetting attributes{71, 194, bytes.size() / 194, 32};
    for (const std::size_t new_length : {std::size_t{10000}, std::size_t{300}, std::size_t{0}}) {
        SCOPED_TRACE(new_length);
        on_each_way(bytes, [&](const Way& way) {
            auto file = way.open();
            const os::SetCount done = file->set_bytes({&attributes, 1}, [&] { way.cut(new_length); });
            EXPECT_EQ(done.within, new_length <= 71 ? 0 : (new_length - 72) / 194 + 1);
            // The stores a map made into the page past the new end may count.
            const std::string kept = bytes.substr(0, new_length);
            EXPECT_GE(done.changed, differing(kept, with_bytes(kept, {attributes})));
            EXPECT_LE(done.changed, done.within);
            EXPECT_EQ(file->size(), new_length);
            file.reset();
            EXPECT_TRUE(way.contents() == with_bytes(bytes.substr(0, new_length), {attributes}));
        });
    }
}

// Through a map, the same when the cut comes as a later window announces its first change,
// after a window that changed: such windows are stored without being read first.
TEST_F(SetBytes, AFileCutShortAtALaterWindowOfStoresEndsTheWorkAtItsNewEnd) {
    const std::size_t window = 1024 * 1024;
    const std::string bytes = numbered(3 * window);
    const ByteSetting attributes{71, 194, bytes.size() / 194, 32};
    const std::string host = (root / "data.bin").string();
    for (const std::size_t new_length : {window + window / 2, window + 100, window + 5000, window + 1}) {
        SCOPED_TRACE(new_length);
        file("data.bin", bytes);
        auto data = directory_drive->open({"data.bin"}, drives::OpenFor::update);
        int announced = 0;
        const os::SetCount done = data->set_bytes({&attributes, 1}, [&] {
            if (++announced == 2) {
                ASSERT_EQ(::truncate(host.c_str(), static_cast<off_t>(new_length)), 0);
            }
        });
        EXPECT_EQ(announced, 2);
        EXPECT_EQ(done.within, (new_length - 72) / 194 + 1);
        const std::string kept = bytes.substr(0, new_length);
        EXPECT_GE(done.changed, differing(kept, with_bytes(kept, {attributes})));
        EXPECT_LE(done.changed, done.within);
        EXPECT_EQ(data->size(), new_length);
        data.reset();
        EXPECT_TRUE(read("data.bin") == with_bytes(bytes.substr(0, new_length), {attributes}));
    }
}

void sentinel_handler(int) {}

TEST_F(SetBytes, StoresThroughAMapLeaveTheProgramsSigbusHandlerAsItWas) {
    struct sigaction mine {};
    mine.sa_handler = sentinel_handler;
    struct sigaction before {};
    ASSERT_EQ(::sigaction(SIGBUS, &mine, &before), 0);
    file("data.bin", numbered(64 * 1024));
    const ByteSetting attributes{71, 194, 300, 32};
    const std::string host = (root / "data.bin").string();
    directory_drive->open({"data.bin"}, drives::OpenFor::update)->set_bytes({&attributes, 1}, [&] {
        ASSERT_EQ(::truncate(host.c_str(), 100), 0);  // so that a store faults
    });
    struct sigaction after {};
    ASSERT_EQ(::sigaction(SIGBUS, &before, &after), 0);
    EXPECT_EQ(after.sa_handler, &sentinel_handler);
}

// A page of the file that cannot be had for want of space on a full file system is a full
// disk, not the end of the file nor a device error.
TEST_F(SetBytes, APageWithinTheFileWithNoSpaceForItGives61) {
    const platform_test::fs::path small = dir("small");
    const int number = platform_test::in_own_mount_namespace([&] {
        if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0) return platform_test::no_mount_namespace;
        const std::string sparse = (small / "sparse.bin").string();
        ::close(::open(sparse.c_str(), O_CREAT | O_WRONLY, 0644));
        if (::truncate(sparse.c_str(), 1024 * 1024) != 0) return 1;
        auto drive = directory::make_directory_drive('S', small.string(), std::nullopt);
        const ByteSetting attributes{71, 194, 1024 * 1024 / 194, 32};
        return platform_test::exit_code_of(error_of([&] {
            drive->open({"sparse.bin"}, drives::OpenFor::update)->set_bytes({&attributes, 1}, [] {});
        }));
    });
    if (number == platform_test::no_mount_namespace) GTEST_SKIP() << "no private mount namespace for a small tmpfs";
    EXPECT_EQ(number, os::to_int(os::error::disk_full));
}

}  // namespace
