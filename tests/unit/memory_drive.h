#pragma once
// A DOS drive over a tree held in memory, for tests of steps over files that need nothing of
// the real host: no temporary directory to lay out and clean away, and a drive that can be
// made not ready at will. It fails as the directory drive does: a missing file 53, a missing
// directory or a file on the way 76, a directory opened as a file 75, every operation 57 while
// it is not ready, and a handle used against the way it was opened 51. Its files keep the
// flush contract of the drive interface: a flush or a close can be made to fail as a failed
// write-back does, and a journal tells what reached the "disk" in which order.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/drive_letters.h"
#include "platform/dos/host.h"
#include "platform/drives/drive.h"
#include "platform/os/error_numbers.h"

namespace platform_test {

class MemoryDrive final : public drives::Drive {
public:
    explicit MemoryDrive(char letter);
    ~MemoryDrive() override;

    // Laying out the tree. Paths are exact names separated by '/', from the root; what is
    // missing on the way is made as directories.
    MemoryDrive& directory(std::string_view path);
    MemoryDrive& file(std::string_view path, std::string bytes);
    // Shortens a file in place, as another program's truncate(2) does: open handles see it.
    MemoryDrive& cut(std::string_view path, std::size_t length);
    MemoryDrive& set_label(std::optional<std::string> label);
    MemoryDrive& set_ready(bool ready);
    // A flush of the file at the path (every handle's), or a close of a handle that wrote to it,
    // throws `number` (57 as an I/O error, 61 as no space) until called again with nothing.
    MemoryDrive& fail_flushes(std::string_view path, std::optional<os::ErrorNumber> number);
    MemoryDrive& fail_closes(std::string_view path, std::optional<os::ErrorNumber> number);
    // "flush PATH" for each flush of a file, "replace PATH" for each replacement's commit, in
    // the order they came.
    std::vector<std::string> journal() const;

    // Looking at it. contents() is nothing when the path is no file; entries() are the names
    // in a directory in byte order.
    std::optional<std::string> contents(std::string_view path) const;
    bool holds(std::string_view path) const;
    std::vector<std::string> entries(std::string_view directory) const;

    void check_ready() const override;
    std::optional<std::string> label() const override;
    std::uint32_t serial_number() const override;
    std::uint64_t bytes_free() const override { return 0; }
    std::optional<std::string> host_directory() const override { return std::nullopt; }
    drives::EntryKind kind(const rules::Names& path) const override;
    void for_each_entry(const rules::Names& directory,
                        const std::function<void(const drives::DriveEntry&)>& visit) const override;
    std::optional<drives::DirectoryIdentity> directory_identity(const rules::Names& directory) const override;
    std::unique_ptr<drives::DriveFile> open(const rules::Names& path, drives::OpenFor) override;
    void remove(const rules::Names& path) override;
    std::unique_ptr<drives::DriveReplacement> begin_replace(const rules::Names& path, drives::Readers) override;

private:
    friend class MemoryReplacement;
    struct Node;
    // Where a path leads: the node, or why there is none.
    struct Lookup {
        Node* node = nullptr;
        bool file_on_the_way = false;  // else a name is missing
    };
    Lookup look_up(const rules::Names& path) const;
    Node& make_directories(const rules::Names& path);
    // A replacement's commit: a file with these bytes takes the place of the file at the path.
    void put_file(const rules::Names& path, std::shared_ptr<std::string> bytes);
    void throw_unless_ready() const;

    std::uint64_t number_;  // tells this drive's directories from another's
    std::uint64_t directories_made_ = 0;
    std::unique_ptr<Node> root_;
    std::optional<std::string> label_;
    bool ready_ = true;

public:
    // For the drive's files: the fault a flush or a close of the path meets, and the journal.
    std::optional<os::ErrorNumber> fault_of(const std::map<std::string, os::ErrorNumber>& faults,
                                            const std::string& path) const;
    void note(std::string event);
    std::map<std::string, os::ErrorNumber> flush_faults;
    std::map<std::string, os::ErrorNumber> close_faults;

private:
    mutable std::mutex journal_lock_;  // flushes come from several threads
    std::vector<std::string> journal_;
};

// The file gets exactly these bytes (readable as before), or keeps its old contents when that
// fails: a whole replacement in one call.
inline void replace_whole(drives::Drive& drive, const rules::Names& path, std::string_view bytes) {
    const auto replacement = drive.begin_replace(path, drives::Readers::as_before);
    replacement->write(bytes);
    replacement->commit();
}

// A host whose drives are memory drives at the given letters and nothing else; the current
// drive is C: at its root.
class MemoryHost {
public:
    explicit MemoryHost(std::string_view letters = "C");
    MemoryDrive& drive(char letter) const;
    dos::Host& host() { return host_; }

private:
    std::array<MemoryDrive*, dos::drive_letters> drives_{};  // owned by host_, and filled before it is made
    dos::Host host_;
};

}  // namespace platform_test
