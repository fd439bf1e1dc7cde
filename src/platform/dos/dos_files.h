#pragma once
// Files by DOS path. Every failure throws dos::DosError with a run-time error number of
// error_numbers.h (53 file missing, 76 path missing, 75 directory or access refused, 57 drive
// not ready, 70 read-only, 61 disk full, 67 too many files, 64 bad name, 62 past the end) and
// the letter of the drive the file is on. Handles are RAII: every way out of a scope closes them.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/host.h"
#include "platform/drives/drive.h"
#include "platform/os/error_numbers.h"
#include "platform/os/mapped_stores.h"

namespace dos {

// A text file opened for input (sequential, read in blocks). The text ends at the end of
// the file or at the first byte 26. A line ends at CR LF or a lone LF; neither is part of it.
// A line (or a number's text) longer than longest_text_line throws internal_error (51), so
// that no file can make the run hold more than that of it.
inline constexpr std::size_t mebibyte = std::size_t{1024} * 1024;
inline constexpr std::size_t longest_text_line = 16 * mebibyte;

class TextInput {
public:
    static TextInput open(Host&, std::string_view path);
    TextInput(TextInput&&) noexcept;
    TextInput& operator=(TextInput&&) noexcept;
    ~TextInput();

    bool at_end();
    // Throws input_past_end when the text is at its end.
    std::string read_line();
    // Reads the text of one number as DOS reads a number from a text file: blanks and line
    // ends before it are skipped; it ends at a blank, a comma or a line end, and the blanks and
    // the one comma or line end after it are taken with it. Throws input_past_end when the
    // text ends before a number starts. rules::number_field_value gives its value.
    std::string read_number_field();
    // The next number on the line of the number just read, read as above; nothing when that
    // number took the line's end with it, or only blanks are left of the line.
    std::optional<std::string> read_number_field_on_line();

    struct Impl;

private:
    explicit TextInput(std::unique_ptr<Impl>);
    std::string read_line_here();
    std::string read_number_field_here();
    std::unique_ptr<Impl> impl_;
};

// A path as the stop line names it: "C:\RA\CONFIG.RA (/srv/bbs/RA/CONFIG.RA)", from its drive's
// root, with the host's path in brackets when the drive stands for a host directory.
std::string described_path(const Host&, std::string_view path);

// Every line of a text file, read as TextInput reads them: for the short files that are
// taken whole (the control file, the display-file templates).
std::vector<std::string> read_text_lines(Host&, std::string_view path);

// Open for appending and close again: a missing file is created empty, a present one is
// left as it is.
void append_and_close(Host&, std::string_view path);

// Delete a file; a missing one gives file_not_found.
void delete_file(Host&, std::string_view path);

// Replace a file's contents whole: the bytes go to a new file beside it, which then takes the
// old one's place, so a failure leaves the old file as it was.
void replace_file(Host&, std::string_view path, std::string_view bytes, Readers = Readers::as_before);

// The same for contents that come in pieces: they are gathered in blocks and written to the
// file beside the target as each block fills, so memory does not grow with the contents.
// finish() puts them in the target's place; dropped unfinished, the target stays as it was.
class FileReplacement {
public:
    static FileReplacement begin(Host&, std::string_view path, Readers = Readers::as_before);
    FileReplacement(FileReplacement&&) noexcept;
    FileReplacement& operator=(FileReplacement&&) noexcept;
    ~FileReplacement();

    void write(std::string_view bytes);
    void finish();

    struct Impl;

private:
    explicit FileReplacement(std::unique_ptr<Impl>);
    std::unique_ptr<Impl> impl_;
};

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
    // Gives the bytes of the settings their values where the file holds others at that
    // moment, storing no other byte; `before_change` comes before the first change. Returns
    // how many of the settings' bytes, from the first, lay within the file, which never grows
    // (see DriveFile::set_bytes).
    std::uint64_t set_bytes(std::span<const ByteSetting> settings, const BeforeChange& before_change);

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
