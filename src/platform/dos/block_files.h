#pragma once
// Files by DOS path opened for byte-addressed access in blocks, one at a time or many from one
// directory. A failure throws DosError as dos_files.h says.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/dos/host.h"
#include "platform/os/error_numbers.h"
#include "platform/os/mapped_stores.h"

namespace dos {

// A file opened for byte-addressed access in blocks: the board's FILES.RA and header files,
// and CONFIG.RA (read only). A missing file is created empty when opened for update.
class BlockFile {
public:
    enum class Access { read_only, update };
    static BlockFile open(Host&, std::string_view path, Access);
    BlockFile(BlockFile&&) noexcept;
    BlockFile& operator=(BlockFile&&) noexcept;
    ~BlockFile();

    std::uint64_t size() const;
    // Reads up to buffer.size() bytes at offset; returns how many were read (fewer only at
    // the end of the file).
    std::size_t read(std::uint64_t offset, std::span<std::uint8_t> buffer);
    void write(std::uint64_t offset, std::span<const std::uint8_t> bytes);
    // Gives the bytes of the settings their values, or their bits, where the file holds others
    // at that moment, storing no other byte and no other bit; `before_change` comes before
    // the first change. Returns how many of the settings' bytes, from the first, lay within
    // the file, which never grows, and how many of them it changed (see DriveFile::set_bytes).
    os::SetCount set_bytes(std::span<const os::ByteSetting> settings, const os::BeforeChange& before_change);
    // Closes the file now. One that anything was written to starts writing its changes to the
    // disk, and the host keeps where it is for flush_changed_files(); a failure of either (a
    // write-back that failed already) throws, named "flushing". A changed file destroyed
    // without close() is kept for the flush all the same. Afterwards the file can only be
    // destroyed.
    void close();

    struct Impl;

private:
    friend class BlockDirectory;
    explicit BlockFile(std::unique_ptr<Impl>);
    std::unique_ptr<Impl> impl_;
};

// A directory whose files are opened one after another as BlockFiles (the header files of a
// pass): the path to it is looked up at the first open and the directory held from then on,
// so that each file costs a look at its own name only. A name that the directory holds in
// another case is found as BlockFile::open finds it; a failure names the file as BlockFile::open
// names it.
// Forces every file changed through a BlockFile since the last call to the disk and checks
// the result, and that of closing it: "flushing C:\RA\FILES.RA (/srv/bbs/RA/FILES.RA)" is how
// a failure names the file (57 for an I/O error, 61 for no space). A file failed on stays kept
// for the next call. Nothing when no file changed.
void flush_changed_files(Host&);
// Returns once every changed file closed so far is flushed and closed, so that a run that
// stops (or waits for the sysop) after a failure holds none of them open; what failed is left
// for flush_changed_files to report.
void finish_handed_over_files(Host&) noexcept;

class BlockDirectory {
public:
    // `directory` as a DOS path; "" and "C:" name a current directory.
    BlockDirectory(Host&, std::string directory);
    BlockDirectory(BlockDirectory&&) noexcept;
    BlockDirectory& operator=(BlockDirectory&&) noexcept;
    ~BlockDirectory();

    // `name` is one name, without a directory.
    BlockFile open(std::string_view name, BlockFile::Access);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace dos
