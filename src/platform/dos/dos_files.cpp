#include "platform/dos/dos_files.h"

#include <algorithm>
#include <cerrno>
#include <new>
#include <vector>

#include "platform/dos/file_failures.h"
#include "platform/dos/host_impl.h"
#include "platform/drives/host_paths.h"

namespace dos {

namespace {

constexpr std::size_t text_block_size = std::size_t{64} * 1024;
constexpr std::uint8_t end_of_text = 26;

}  // namespace

std::string described(const Drive* drive, char letter, const Names& names) {
    std::string text = full_dos_path(letter, names);
    const std::optional<std::string> root = drive ? drive->host_directory() : std::nullopt;
    if (!root) return text;
    return text + " (" + host_path_below(*root, names) + ")";
}

std::unique_ptr<DriveFile> open_present(Host& host, std::string_view path, std::string& name) {
    ResolvedPath where = resolve(host, path);
    if (where.kind == EntryKind::missing) throw DosError{error::file_not_found};
    auto file = where.drive->open(where.names, OpenFor::reading);
    name = described(where.drive, where.drive->letter(), where.names);
    return file;
}

// Names the drive holds as it spells them, the rest as written.
std::string described_path(const Host& host, std::string_view path) {
    const std::optional<DosPath> parsed = try_parse_dos_path(path);
    if (!parsed) return std::string(path);
    const Host::Impl& impl = host.impl();
    const char letter = parsed->drive.value_or(impl.current_drive);
    Names names = apply_dots(parsed->rooted ? Names{} : impl.current_directory_of(letter), parsed->names);
    try {
        names = resolve(host, *parsed).names;
    } catch (const DosError&) {
        // Not there, or not to be looked at: the names as written.
    }
    return described(impl.drive(letter), letter, names);
}

namespace {

bool is_number_end(int c) { return c < 0 || c == ' ' || c == ',' || c == '\r' || c == '\n'; }

// As a file opened on the host says it (platform/os/host_files.h).
[[noreturn]] void directory_is_no_file() {
    DosError e{error::path_file_access_error};
    e.reason = "a directory, not a file";
    throw e;
}

[[noreturn]] void line_too_long() {
    DosError e{error::internal_error};
    e.reason = "a line longer than " + std::to_string(longest_text_line / mebibyte) + " MiB";
    throw e;
}

}  // namespace

// --- TextInput ---

struct TextInput::Impl {
    std::unique_ptr<DriveFile> file;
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
        if (pos == block.size() && !refill()) return -1;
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
    if (in.peek() < 0) throw DosError{error::input_past_end};
    in.on_number_line = false;
    std::string line;
    for (int c = in.peek(); c >= 0; c = in.peek()) {
        in.advance();
        if (c == '\n') {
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
    if (in.peek() < 0) throw DosError{error::input_past_end};
    std::string text;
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

// --- single operations ---

void append_and_close(Host& host, std::string_view path) {
    on_drive(drive_of_path(host, path), doing(host, path, "creating"), [&] {
        ResolvedPath where = resolve(host, path);
        where.drive->open(where.names, OpenFor::append_or_create);
    });
}

void delete_file(Host& host, std::string_view path) {
    on_drive(drive_of_path(host, path), doing(host, path, "deleting"), [&] {
        ResolvedPath where = resolve(host, path);
        if (where.kind == EntryKind::missing) throw DosError{error::file_not_found};
        where.drive->remove(where.names);
    });
}

void replace_file(Host& host, std::string_view path, std::string_view bytes, Readers readers) {
    on_drive(drive_of_path(host, path), doing(host, path, "replacing"), [&] {
        ResolvedPath where = resolve(host, path);
        if (where.kind == EntryKind::directory) directory_is_no_file();
        const auto replacement = where.drive->begin_replace(where.names, readers);
        replacement->write(bytes);
        replacement->commit();
    });
}

// --- FileReplacement ---

struct FileReplacement::Impl {
    Drive* drive = nullptr;
    Names names;
    Readers readers = Readers::as_before;
    std::unique_ptr<DriveReplacement> file;  // opened with the first full block
    std::string pending;

    auto replacing() const {
        return [this] { return "replacing " + described(drive, drive->letter(), names); };
    }

    void write_pending() {
        if (!file) file = drive->begin_replace(names, readers);
        file->write(pending);
        pending.clear();
    }
};

FileReplacement::FileReplacement(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
FileReplacement::FileReplacement(FileReplacement&&) noexcept = default;
FileReplacement& FileReplacement::operator=(FileReplacement&&) noexcept = default;
FileReplacement::~FileReplacement() = default;

FileReplacement FileReplacement::begin(Host& host, std::string_view path, Readers readers) {
    ResolvedPath where = on_drive(drive_of_path(host, path), doing(host, path, "replacing"), [&] {
        ResolvedPath found = resolve(host, path);
        if (found.kind == EntryKind::directory) directory_is_no_file();
        return found;
    });
    auto impl = std::make_unique<Impl>();
    impl->drive = where.drive;
    impl->names = std::move(where.names);
    impl->readers = readers;
    impl->pending.reserve(text_block_size);
    return FileReplacement(std::move(impl));
}

void FileReplacement::write(std::string_view bytes) {
    Impl& r = *impl_;
    on_drive(r.drive->letter(), r.replacing(), [&] {
        while (!bytes.empty()) {
            const std::size_t room = text_block_size - r.pending.size();
            r.pending.append(bytes.substr(0, room));
            bytes.remove_prefix(std::min(room, bytes.size()));
            if (r.pending.size() == text_block_size) r.write_pending();
        }
    });
}

void FileReplacement::finish() {
    on_drive(impl_->drive->letter(), impl_->replacing(), [&] {
        impl_->write_pending();
        impl_->file->commit();
    });
}

}  // namespace dos
