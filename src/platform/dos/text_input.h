#pragma once
// Text files read by DOS path, line by line or number by number. A failure throws DosError as
// dos_files.h says.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/host.h"
#include "platform/os/error_numbers.h"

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

// Every line of a text file, read as TextInput reads them: for the short files that are
// taken whole (the control file, the display-file templates).
std::vector<std::string> read_text_lines(Host&, std::string_view path);

}  // namespace dos
