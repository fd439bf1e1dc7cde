#pragma once
// Whole-file replacement by DOS path: the new contents go to a file beside the target, which
// then takes its place. A failure throws DosError as dos_files.h says.

#include <memory>
#include <string_view>

#include "platform/dos/host.h"
#include "platform/drives/drive.h"
#include "platform/os/error_numbers.h"

namespace dos {

// Replace a file's contents whole: the bytes go to a new file beside it, which then takes the
// old one's place, so a failure leaves the old file as it was.
void replace_file(Host&, std::string_view path, std::string_view bytes, drives::Readers = drives::Readers::as_before);

// The same for contents that come in pieces: they are gathered in blocks and written to the
// file beside the target as each block fills, so memory does not grow with the contents.
// finish() puts them in the target's place; dropped unfinished, the target stays as it was.
class FileReplacement {
public:
    static FileReplacement begin(Host&, std::string_view path, drives::Readers = drives::Readers::as_before);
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

}  // namespace dos
