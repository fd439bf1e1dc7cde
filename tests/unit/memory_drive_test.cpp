// The memory drive against the directory drive it stands in for: the same operations on the
// same tree fail with the same numbers and leave the same bytes.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "memory_drive.h"
#include "platform/directory/directory_drive.h"
#include "platform/dos/text_input.h"
#include "platform_fixture.h"

namespace {

using platform_test::error_of;
using platform_test::MemoryDrive;
using platform_test::MemoryHost;

// The span views the caller's own characters and copies nothing, so the text must outlive every
// use of it. The literals passed in these tests do.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The buffer is sized from the handle, then shrunk to the count read() returns, so a short read
// gives a shorter string, not trailing zeros. An empty file gives an empty string.
std::string read_all(drives::DriveFile& file) {
    std::vector<std::uint8_t> buffer(file.size());
    buffer.resize(file.read(0, buffer));
    return std::string(buffer.begin(), buffer.end());
}

// Each test runs on both drives, laid out alike: Data\abc.txt and the directory Data\Sub.
class BothDrives : public platform_test::TempTree {
protected:
    // Made in SetUp(), because it needs the path of the temporary tree.
    std::unique_ptr<drives::Drive> directory_drive;
    MemoryDrive memory_drive{'M'};

    void SetUp() override {
        // Must come first: the tree below is laid out under the root this prepares.
        TempTree::SetUp();
        file("Data/abc.txt", "abc");
        dir("Data/Sub");
        // Only the file and the subdirectory are named; Data itself is made on the way.
        memory_drive.file("Data/abc.txt", "abc").directory("Data/Sub");
        directory_drive = directory::make_directory_drive('D', root.string(), std::nullopt);
    }

    // Runs the check on one drive after the other. Each has its own tree, so what the check
    // changes on the first is not seen on the second. An ASSERT that fails inside the check leaves
    // only that call, and the other drive is still tried.
    void on_both(const std::function<void(drives::Drive&)>& check) {
        // The cast gives both elements the one type that the braced list needs.
        for (drives::Drive* drive : {directory_drive.get(), static_cast<drives::Drive*>(&memory_drive)}) {
            SCOPED_TRACE(drive == directory_drive.get() ? "directory drive" : "memory drive");
            check(*drive);
        }
    }
};

// The cases share one tree and run in sequence, so an operation that failed but still changed
// something would upset the checks after the loop.
TEST_F(BothDrives, FailWithTheSameNumbers) {
    using drives::OpenFor;
    const struct {
        const char* what;
        std::function<void(drives::Drive&)> operation;
        os::ErrorNumber number;
    } cases[] = {
        {"read a missing file",
         [](drives::Drive& d) {
             d.open({"Data", "none.txt"}, OpenFor::reading);
         },
         os::error::file_not_found},
        {"read in a missing directory",
         [](drives::Drive& d) {
             // open() reports a missing directory with the number of a missing file; listing and
             // begin_replace() below give path_not_found for it.
             d.open({"Nope", "x"}, OpenFor::reading);
         },
         os::error::file_not_found},
        {"create in a missing directory",
         [](drives::Drive& d) {
             // An update creates a missing file, but not the directory it would lie in.
             d.open({"Nope", "x"}, OpenFor::update);
         },
         os::error::file_not_found},
        {"read below a file",
         [](drives::Drive& d) {
             // Here the name on the way exists but is a file, which gives another number than a
             // name that is missing.
             d.open({"Data", "abc.txt", "x"}, OpenFor::reading);
         },
         os::error::path_not_found},
        {"read a directory", [](drives::Drive& d) { d.open({"Data"}, OpenFor::reading); },
         os::error::path_file_access_error},
        {"update a directory",
         [](drives::Drive& d) {
             d.open({"Data", "Sub"}, OpenFor::update);
         },
         os::error::path_file_access_error},
        {"append to the root", [](drives::Drive& d) { d.open({}, OpenFor::append_or_create); },
         os::error::path_file_access_error},
        {"remove a missing file",
         [](drives::Drive& d) {
             d.remove({"Data", "none.txt"});
         },
         os::error::file_not_found},
        {"remove a directory",
         [](drives::Drive& d) {
             d.remove({"Data", "Sub"});
         },
         os::error::path_file_access_error},
        {"remove below a file",
         [](drives::Drive& d) {
             d.remove({"Data", "abc.txt", "x"});
         },
         os::error::path_not_found},
        {"list a missing directory", [](drives::Drive& d) { d.names({"Nope"}); }, os::error::path_not_found},
        {"list a file",
         [](drives::Drive& d) {
             // A file where a directory is wanted counts as a bad path, while a directory where a
             // file is wanted is an access error.
             d.names({"Data", "abc.txt"});
         },
         os::error::path_not_found},
        {"walk a missing directory",
         [](drives::Drive& d) { d.for_each_entry({"Nope"}, [](const drives::DriveEntry&) {}); },
         os::error::path_not_found},
        {"replace the root", [](drives::Drive& d) { d.begin_replace({}, drives::Readers::as_before); },
         os::error::path_file_access_error},
        {"replace in a missing directory",
         [](drives::Drive& d) {
             d.begin_replace({"Nope", "x"}, drives::Readers::as_before);
         },
         os::error::path_not_found},
        {"replace below a file",
         [](drives::Drive& d) {
             d.begin_replace({"Data", "abc.txt", "x"}, drives::Readers::as_before);
         },
         os::error::path_not_found},
        {"replace a directory",
         [](drives::Drive& d) {
             // Runs begin, write and commit, so the drives may differ in which of these steps
             // throws.
             platform_test::replace_whole(d, {"Data", "Sub"}, "x");
         },
         os::error::path_file_access_error},
        {"write through a handle for reading",
         [](drives::Drive& d) {
             d.open({"Data", "abc.txt"}, OpenFor::reading)->write(0, bytes_of("x"));
         },
         os::error::internal_error},
        {"set bytes through a handle for reading",
         [](drives::Drive& d) {
             const os::ByteSetting x{.value = 'x'};
             // The same wrong handle as in the case before, but set_bytes() fails with an access
             // error where write() gives internal_error.
             d.open({"Data", "abc.txt"}, OpenFor::reading)->set_bytes({&x, 1}, [] {});
         },
         os::error::path_file_access_error},
        {"read through a handle for appending",
         [](drives::Drive& d) {
             read_all(*d.open({"Data", "abc.txt"}, OpenFor::append_or_create));
         },
         os::error::internal_error},
    };
    on_both([&](drives::Drive& drive) {
        for (const auto& c : cases) EXPECT_EQ(error_of([&] { c.operation(drive); }), c.number) << c.what;
        // kind() answers missing for both sorts of bad path and does not throw as open() does.
        EXPECT_EQ(drive.kind({"Nope", "x"}), drives::EntryKind::missing);
        EXPECT_EQ(drive.kind({"Data", "abc.txt", "x"}), drives::EntryKind::missing);
        // Byte order puts the capital S before the small a. The exact list also shows that no
        // failed case left a new file behind.
        EXPECT_EQ(drive.names({"Data"}), (std::vector<std::string>{"Sub", "abc.txt"}));
    });
    EXPECT_EQ(memory_drive.contents("Data/abc.txt"), "abc");
    EXPECT_EQ(memory_drive.entries("Data"), (std::vector<std::string>{"Sub", "abc.txt"}));
}

TEST_F(BothDrives, HandlesWriteAsHostDescriptorsDo) {
    on_both([](drives::Drive& drive) {
        {
            auto file = drive.open({"Data", "new.bin"}, drives::OpenFor::update);  // created empty
            EXPECT_EQ(file->size(), 0u);
            file->write(0, bytes_of("abcde"));
            // Five bytes are there, so writing at 8 makes the size 9, with zeros at 5 to 7.
            file->write(8, bytes_of("Z"));  // past the end: the gap is zeros
            file->write(1, bytes_of("B"));
        }
        // The offset 0 is not used by an appending handle: the byte lands at 9 and the size
        // becomes 10.
        drive.open({"Data", "new.bin"}, drives::OpenFor::append_or_create)->write(0, bytes_of("!"));  // at the end
        // The expected string is given its length, 10, because it holds zero bytes that would
        // otherwise end it after five characters.
        EXPECT_EQ(read_all(*drive.open({"Data", "new.bin"}, drives::OpenFor::reading)),
                  std::string("aBcde\0\0\0Z!", 10));

        // An open handle keeps the bytes it opened when the file is replaced or removed.
        auto old = drive.open({"Data", "abc.txt"}, drives::OpenFor::reading);
        platform_test::replace_whole(drive, {"Data", "abc.txt"}, "replaced");
        EXPECT_EQ(read_all(*old), "abc");
        // Opened after the replacement, so this handle has the new bytes and must keep them
        // through the removal.
        auto replaced = drive.open({"Data", "abc.txt"}, drives::OpenFor::reading);
        drive.remove({"Data", "abc.txt"});
        EXPECT_EQ(read_all(*replaced), "replaced");
        EXPECT_EQ(drive.kind({"Data", "abc.txt"}), drives::EntryKind::missing);

        // A replacement dropped before its commit changes nothing.
        drive.begin_replace({"Data", "new.bin"}, drives::Readers::as_before)->write("dropped");
        // The replacement was a temporary, gone at the end of its statement without a commit; the
        // size is still the 10 bytes written above.
        EXPECT_EQ(drive.open({"Data", "new.bin"}, drives::OpenFor::reading)->size(), 10u);
        // An exact list, so a working file left by either replacement would show.
        EXPECT_EQ(drive.names({"Data"}), (std::vector<std::string>{"Sub", "new.bin"}));
    });
}

TEST_F(BothDrives, DirectoriesAreToldApart) {
    on_both([](drives::Drive& drive) {
        const auto data = drive.directory_identity({"Data"});
        // Stops here if there is no identity, since two empty results would compare equal below.
        ASSERT_TRUE(data);
        EXPECT_EQ(drive.directory_identity({"Data"}), data);
        EXPECT_NE(drive.directory_identity({"Data", "Sub"}), data);
        EXPECT_NE(drive.directory_identity({}), data);
        EXPECT_FALSE(drive.directory_identity({"Nope"}));
    });
    // A second drive with the same letter still has a root of its own identity.
    EXPECT_NE(MemoryDrive('M').directory_identity({}), memory_drive.directory_identity({}));
}

TEST(MemoryDrives, ANotReadyDriveFailsEveryOperationWith57UntilItIsReadyAgain) {
    MemoryHost memory("CD");
    MemoryDrive& d = memory.drive('D');
    d.file("x.txt", "x\r\n").set_label("DISK_ONE").set_ready(false);
    // The operations capture the drive and host by reference and run only in the loop below, while
    // the drive is not ready.
    const std::vector<std::function<void()>> operations = {
        [&] { d.check_ready(); },
        [&] { d.kind({"x.txt"}); },
        [&] { d.names({}); },
        [&] { d.open({"x.txt"}, drives::OpenFor::reading); },
        [&] { d.remove({"x.txt"}); },
        [&] { d.begin_replace({"x.txt"}, drives::Readers::as_before); },
        [&] { dos::read_text_lines(memory.host(), "D:\\x.txt"); },
    };
    for (const auto& operation : operations) EXPECT_EQ(error_of(operation), os::error::device_error);
    // label() gives nothing instead of throwing.
    EXPECT_FALSE(d.label());

    d.set_ready(true);
    // The file survived the failed remove and begin_replace. The path matches in any case, and the
    // line comes back without its CR LF.
    EXPECT_EQ(dos::read_text_lines(memory.host(), "d:\\X.TXT"), std::vector<std::string>{"x"});
    EXPECT_EQ(d.label(), "DISK_ONE");
    // A letter the host was not given is no drive.
    EXPECT_EQ(error_of([&] { dos::read_text_lines(memory.host(), "E:\\x.txt"); }), os::error::path_not_found);
}

}  // namespace
