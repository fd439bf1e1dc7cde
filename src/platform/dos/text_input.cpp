/*
 * Reads text through a 64 KiB buffer and hands it out as whole lines or as the text of single
 * numbers. Both kinds of read go through Impl::peek and advance, so they share one position, can
 * be mixed, and meet the end of the text in one place. The public methods wrap their work in
 * on_drive with the drive and name that open stored; the methods ending in _here do the reading
 * and are called from inside such a wrapper.
 */
#include "platform/dos/text_input.h"

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dos/inside/file_failures.h"

namespace dos {

namespace {

constexpr std::size_t text_block_size = std::size_t{64} * 1024;
constexpr std::uint8_t end_of_text = 26;

// The end of the text, which peek gives as -1, ends a number too, so the last number needs no line
// end after it.
bool is_number_end(int c) { return c < 0 || c == ' ' || c == ',' || c == '\r' || c == '\n'; }

[[noreturn]] void line_too_long() {
    os::DosError e{os::error::internal_error};
    e.reason = "a line longer than " + std::to_string(longest_text_line / mebibyte) + " MiB";
    throw e;
}

}  // namespace

struct TextInput::Impl {
    std::unique_ptr<drives::DriveFile> file;
    std::optional<char> drive;  // nothing for a name that is no path
    std::string name;           // as a failure names the file
    std::uint64_t next_offset = 0;
    std::vector<std::uint8_t> block;
    std::size_t pos = 0;
    bool finished = false;  // the end of the file or a byte 26 has been met
    // A number was read and its line has not ended.
    bool on_number_line = false;

    // The next byte of the text, or -1 at its end.
    int peek() {
        if (finished) return -1;
        // pos and the size of the empty block both start at 0, so the first peek fills the buffer;
        // later refills come only when the block is used up.
        if (pos == block.size() && !refill()) return -1;
        // Byte 26 is not stepped over and finished stays set, so whatever follows it in the file
        // is out of reach.
        if (block[pos] == end_of_text) {
            finished = true;
            return -1;
        }
        return block[pos];
    }
    void advance() { ++pos; }

    bool refill() {
        block.resize(text_block_size);
        const std::size_t n = file->read(next_offset, block);
        block.resize(n);
        next_offset += n;
        pos = 0;
        if (n == 0) finished = true;
        return n > 0;
    }

    // After a number: blanks, then one comma or one line end, belong to it.
    void skip_number_delimiter() {
        while (peek() == ' ') advance();
        const int c = peek();
        // At the end of the text c is -1 and this becomes true; read_number_field_on_line then
        // finds that end by itself.
        on_number_line = c != '\r' && c != '\n';
        if (c == ',' || c == '\n') {
            advance();
        } else if (c == '\r') {
            advance();
            if (peek() == '\n') advance();
        }
    }
};

TextInput::TextInput(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// A moved-from TextInput has no Impl, so it may only be destroyed or assigned to.
TextInput::TextInput(TextInput&&) noexcept = default;
TextInput& TextInput::operator=(TextInput&&) noexcept = default;
TextInput::~TextInput() = default;

TextInput TextInput::open(Host& host, std::string_view path) {
    auto impl = std::make_unique<Impl>();
    impl->drive = drive_of_path(host, path);
    impl->file =
        on_drive(impl->drive, doing(host, path, "opening"), [&] { return open_present(host, path, impl->name); });
    return TextInput(std::move(impl));
}

bool TextInput::at_end() {
    return on_drive(impl_->drive, doing_on(impl_->name, "reading"), [&] { return impl_->peek() < 0; });
}

std::string TextInput::read_line() {
    return on_drive(impl_->drive, doing_on(impl_->name, "reading"), [&] { return read_line_here(); });
}

std::string TextInput::read_line_here() {
    Impl& in = *impl_;
    if (in.peek() < 0) throw os::DosError{os::error::input_past_end};
    // Otherwise read_number_field_on_line would take the next line for the rest of the last
    // number's line.
    in.on_number_line = false;
    std::string line;
    for (int c = in.peek(); c >= 0; c = in.peek()) {
        in.advance();
        if (c == '\n') {
            // Only a CR right before the LF is dropped; one elsewhere, or at the end of the text
            // without an LF, stays in the line.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            break;
        }
        // One more than the longest line: room for the CR of a CR LF.
        if (line.size() > longest_text_line) line_too_long();
        line += static_cast<char>(c);
    }
    if (line.size() > longest_text_line) line_too_long();
    return line;
}

std::string TextInput::read_number_field() {
    return on_drive(impl_->drive, doing_on(impl_->name, "reading"), [&] { return read_number_field_here(); });
}

std::string TextInput::read_number_field_here() {
    Impl& in = *impl_;
    for (int c = in.peek(); c == ' ' || c == '\r' || c == '\n'; c = in.peek()) in.advance();
    if (in.peek() < 0) throw os::DosError{os::error::input_past_end};
    std::string text;
    // Adjoining commas give an empty text: from "1,,2" three calls return "1", "" and "2".
    for (int c = in.peek(); !is_number_end(c); c = in.peek()) {
        if (text.size() == longest_text_line) line_too_long();
        text += static_cast<char>(c);
        in.advance();
    }
    in.skip_number_delimiter();
    return text;
}

std::optional<std::string> TextInput::read_number_field_on_line() {
    return on_drive(impl_->drive, doing_on(impl_->name, "reading"), [&]() -> std::optional<std::string> {
        Impl& in = *impl_;
        // With "3 4" on one line and "5" on the next, after 3 this method gives 4 and then
        // nothing, because 4 took the line end with it.
        if (!in.on_number_line) return std::nullopt;
        while (in.peek() == ' ') in.advance();
        const int c = in.peek();
        if (c < 0 || c == '\r' || c == '\n') return std::nullopt;
        return read_number_field_here();
    });
}

std::vector<std::string> read_text_lines(Host& host, std::string_view path) {
    TextInput in = TextInput::open(host, path);
    std::vector<std::string> lines;
    while (!in.at_end()) lines.push_back(in.read_line());
    return lines;
}

}  // namespace dos
