#pragma once
// One DOS drive. Everything that depends on what stands behind a drive letter (one of the
// kinds of drive_kind.h, which platform/directory, platform/iso and platform/optical make) is
// behind this interface: readiness, the names in a directory, opening files, the label and the
// serial number.
// Paths here are already resolved: the actual names from the drive's root.

#include <compare>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/mapped_stores.h"
#include "rules/name_rules.h"

namespace drives {

struct DriveEntry {
    std::string name;
    bool directory = false;  // a directory, or a link to one
    bool link = false;       // a symbolic link (a walk of the drive does not enter it)
    bool read_only = false;  // nobody may write it
    std::uint64_t size = 0;
    std::time_t modified = 0;
};

enum class EntryKind { missing, file, directory };

// What a listing needs of its entries beyond their names: what it leaves out costs no look at
// the file.
struct EntryNeeds {
    // Whether `read_only` is looked up; when not, it is false.
    bool read_only = true;
    // The names whose entries are looked up in full. The others carry their name, `link`, and
    // `directory` only for a directory that is no link, as far as the directory's listing
    // tells them (where it does not, they are looked up in full). Empty: every name.
    std::function<bool(std::string_view name)> in_full;
    // Also "." and ".." (as directories, nothing looked up), in their place in the host's order,
    // on a host directory that lists them: an emulator's names may depend on where they come.
    bool dot_entries = false;
};

// Tells directories apart, whatever drive or path reaches them: two drive letters over one
// host directory give the same identity. On a host directory these are its device and inode
// numbers; on an image, a number of the image file and the directory's block.
struct DirectoryIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    friend auto operator<=>(const DirectoryIdentity&, const DirectoryIdentity&) = default;
};

// An open file on a drive, closed when destroyed.
class DriveFile {
public:
    virtual ~DriveFile() = default;
    virtual std::uint64_t size() const = 0;
    // Reads up to buffer.size() bytes at offset; fewer only at the end of the file.
    virtual std::size_t read(std::uint64_t offset, std::span<std::uint8_t> buffer) = 0;
    virtual void write(std::uint64_t offset, std::span<const std::uint8_t> bytes) = 0;
    // Gives the bytes of the settings (see mapped_stores.h) their values, or their bits, where
    // the file holds others at that moment, each changed byte stored once, no other byte written;
    // `before_change` comes before the first change. Returns how many of the settings' bytes,
    // from the first, lay within the file (the file never grows), and how many it stored. This one reads and writes: a
    // write for each changed byte, fewer where changed bytes adjoin.
    virtual os::SetCount set_bytes(std::span<const os::ByteSetting> settings, const os::BeforeChange& before_change);

    // Having the changes on the disk. A file changed in place is closed with start_flush() and
    // close(), and later opened again (for reading is enough) and forced to the disk with
    // flush() and close(): the run holds no descriptor per changed file, and the flush at its
    // end finds most of the write-back done.
    // Starts writing the file's changes to the disk, without waiting for it.
    virtual void start_flush() {}
    // Waits until every change of the file is on the disk, those made through other handles of
    // it included. A write-back that failed (no space for a page, an I/O error) is reported
    // here, to the first handle that asks, however long ago it failed.
    virtual void flush() {}
    // Closes the file now; the failure it reports (which may be a failed write-back) throws.
    // The file can then only be destroyed. These ones: a drive whose files need no flush.
    virtual void close() {}
};

// A file's new contents, written in pieces into a file beside it. commit() puts them in the
// file's place; dropped without a commit, the file keeps its old contents.
class DriveReplacement {
public:
    virtual ~DriveReplacement() = default;
    virtual void write(std::string_view bytes) = 0;
    virtual void commit() = 0;
};

// Who may read the file a replacement leaves: whoever could read the old one (a file made
// new is as any new host file), or its owner alone, whatever stood there before (the
// program's scratch files, which hold the environment). A replacement for the owner alone is
// not forced to the disk: a scratch file is written afresh before each time it is read, so a
// crash that loses it loses nothing.
enum class Readers { as_before, owner_only };

enum class OpenFor {
    reading,          // a present file
    update,           // reading and writing; a missing file is created empty
    append_or_create  // writing at the end; a missing file is created empty
};

// A directory of a drive held open for the opening of many files in it (the header files of a
// pass), so that the path to it is not looked up again for each. Names are the directory's
// own, already matched. Closed when destroyed.
class DriveDirectory {
public:
    virtual ~DriveDirectory() = default;
    // As Drive::open of the name in the directory.
    virtual std::unique_ptr<DriveFile> open(const std::string& name, OpenFor) = 0;
    // The same, but a missing file gives nothing, and nothing is made.
    virtual std::unique_ptr<DriveFile> open_present(const std::string& name, OpenFor) = 0;
};

// What the kinds of drive do differently is virtual; what follows from that the same way on
// every drive (the letter, a listing by name, a whole replacement) is not.
class Drive {
public:
    virtual ~Drive() = default;

    char letter() const { return letter_; }
    // Throws DosError 57 when the drive is not ready (no medium, directory gone, unreadable).
    virtual void check_ready() const = 0;
    // The volume label, when the drive has one.
    virtual std::optional<std::string> label() const = 0;
    virtual std::uint32_t serial_number() const = 0;
    virtual std::uint64_t bytes_free() const = 0;
    // The host directory the drive stands for, when it is one (the working directory and the
    // subst listing are found through it).
    virtual std::optional<std::string> host_directory() const = 0;

    // What the name is, following links; a missing one (or a missing directory on the way)
    // gives missing. Other failures throw their DosError.
    virtual EntryKind kind(const rules::Names& path) const = 0;
    // The entries of a directory one at a time, in the order the directory keeps them, "." and
    // ".." left out: memory does not grow with the directory. An entry that goes away meanwhile
    // is passed over.
    virtual void for_each_entry(const rules::Names& directory,
                                const std::function<void(const DriveEntry&)>& visit) const = 0;
    // The same with only what `needs` asks for; an entry that goes away meanwhile may still be
    // visited when it is not looked up in full. This one looks up everything.
    virtual void for_each_entry_as_needed(const rules::Names& directory, const EntryNeeds& needs,
                                          const std::function<void(const DriveEntry&)>& visit) const;
    // The entries of a directory in byte order of their names, "." and ".." left out.
    std::vector<DriveEntry> list(const rules::Names& directory, const EntryNeeds& needs = {}) const;
    // Their names alone, in the same order.
    std::vector<std::string> names(const rules::Names& directory) const;
    // The name to open for `wanted` in a directory: the exact name when present, else the
    // first name in byte order that differs from it only in case (choose_name's rule); nothing
    // when there is none. This one lists the directory each time; a drive that can answer
    // sooner does.
    virtual std::optional<std::string> name_ignoring_case(const rules::Names& directory, std::string_view wanted) const;
    // The drive to use for one DOS operation (a path's lookup and what is done with it): this
    // drive, or the one its host path names at this moment, held while the operation needs it,
    // so that one operation looks at what stands behind the letter once.
    virtual std::shared_ptr<Drive> for_one_operation();
    // Whether a walk of the whole drive passes over the directory: a kernel pseudo file system,
    // or a directory everybody may change (after links; sticky or not), since what a search
    // finds there may have been put there by anyone. This one: never.
    virtual bool walks_pass_over(const rules::Names& directory) const;
    // For walks that must not go round in a circle, and for telling whether two paths lead to
    // one file. Nothing when the directory is missing or cannot be looked at.
    virtual std::optional<DirectoryIdentity> directory_identity(const rules::Names& directory) const = 0;

    virtual std::unique_ptr<DriveFile> open(const rules::Names& path, OpenFor) = 0;
    // The directory, for opening files in it (see DriveDirectory); a missing one, or one that
    // is no directory, throws 76. This one opens each file by its path from the root; a drive
    // that can hold the directory itself does.
    virtual std::unique_ptr<DriveDirectory> open_directory(const rules::Names& directory);
    virtual void remove(const rules::Names& path) = 0;
    // The new contents go to a hidden file beside the target whose name depends only on the
    // target's, so an interrupted replacement leaves at most one such file, which the next
    // replacement of the same file takes over. A drive that keeps no permissions (an image,
    // which refuses any write) takes no notice of `readers`.
    virtual std::unique_ptr<DriveReplacement> begin_replace(const rules::Names& path, Readers readers) = 0;

protected:
    explicit Drive(char letter) : letter_(letter) {}

private:
    char letter_;
};

}  // namespace drives
