/*
 * Keeps a whole drive as a tree of nodes in memory, so that code written against the drive
 * interface can run without a host directory. Tests lay out and inspect the tree through methods
 * that ignore the ready flag, while the drive interface's own methods check it first. Open files
 * and pending replacements hold a reference to their drive, which must outlive them. They take
 * planned faults from it and note flushes and replacements in its journal. The host built at the
 * end owns its drives, and the test reaches them through plain pointers kept beside it.
 */
#include "memory_drive.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "platform/os/error_numbers.h"

namespace platform_test {

namespace {

using os::DosError;
namespace error = os::error;

// Empty parts are dropped, so "RA//TXT/" gives RA and TXT, and "" or "/" gives no names, which
// stands for the root.
rules::Names split(std::string_view path) {
    rules::Names names;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        if (slash != 0) names.emplace_back(path.substr(0, slash));
        path.remove_prefix(slash == std::string_view::npos ? path.size() : slash + 1);
    }
    return names;
}

rules::Names parent_of(const rules::Names& path) {
    // The root is its own parent; without the test for an empty path the end iterator would step
    // before the beginning.
    return rules::Names(path.begin(), path.end() - (path.empty() ? 0 : 1));
}

// Distinct drives have distinct directories, as two host directories do.
std::atomic<std::uint64_t> drives_made{0};

}  // namespace

// A null bytes pointer is what marks a directory, so a file needs a string even when it is empty.
// The map matches names exactly, case included, and lists them in sorted order.
struct MemoryDrive::Node {
    std::uint64_t number = 0;            // a directory's, within its drive
    std::shared_ptr<std::string> bytes;  // a file's, shared with its open handles; none for a directory
    std::map<std::string, std::unique_ptr<Node>> children;

    bool is_directory() const { return !bytes; }
};

namespace {

// A handle shares the bytes of its file, so it reads and writes them after the file has been
// replaced or removed, as a host descriptor does.
std::string joined(const rules::Names& path) {
    // Gives the spelling that the fault maps and the journal use: "RA/FILES.RA", with no slash at
    // either end.
    std::string text;
    for (const auto& name : path) text += (text.empty() ? "" : "/") + name;
    return text;
}

class MemoryFile final : public drives::DriveFile {
public:
    MemoryFile(MemoryDrive& drive, const rules::Names& path, std::shared_ptr<std::string> bytes,
               drives::OpenFor purpose)
        : drive_(drive), path_(joined(path)), bytes_(std::move(bytes)), purpose_(purpose) {}

    // A planned fault is thrown before the note is made, so the journal lists only flushes that
    // succeeded.
    void flush() override {
        if (const auto fault = drive_.fault_of(drive_.flush_faults, path_)) throw DosError{*fault};
        drive_.note("flush " + path_);
    }
    void close() override {
        // A planned close fault strikes only a handle that has stored something; one that was
        // merely read closes without error.
        if (const auto fault = wrote_ ? drive_.fault_of(drive_.close_faults, path_) : std::nullopt)
            throw DosError{*fault};
    }

    std::uint64_t size() const override { return bytes_->size(); }

    std::size_t read(std::uint64_t offset, std::span<std::uint8_t> buffer) override {
        // A host descriptor opened only for writing cannot be read (EBADF, no counterpart).
        if (purpose_ == drives::OpenFor::append_or_create) throw DosError{error::internal_error};
        // Also keeps the subtraction below from wrapping. In a file of 10 bytes, a read of 4 at
        // offset 8 gives 2, and one at offset 10 gives 0.
        if (offset >= bytes_->size()) return 0;
        const std::size_t n = std::min<std::size_t>(buffer.size(), bytes_->size() - offset);
        std::memcpy(buffer.data(), bytes_->data() + offset, n);
        return n;
    }

    void write(std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
        if (purpose_ == drives::OpenFor::reading) throw DosError{error::internal_error};
        // The end is taken anew at each write, so two appending handles on one file add after each
        // other instead of overwriting.
        if (purpose_ == drives::OpenFor::append_or_create) offset = bytes_->size();  // as O_APPEND does
        wrote_ = true;
        // A write past the end fills the gap with zero bytes: 2 bytes at offset 6 of a 4-byte file
        // make it 8 long, with bytes 4 and 5 zero. A write inside the file leaves its length
        // alone.
        if (offset + bytes.size() > bytes_->size()) bytes_->resize(offset + bytes.size(), '\0');
        std::memcpy(bytes_->data() + offset, bytes.data(), bytes.size());
    }

    // As a store through a map does: each byte compared with the file's bytes as they are now,
    // a file cut short (by the announcement too) ends the work, and nothing grows it.
    os::SetCount set_bytes(std::span<const os::ByteSetting> settings, const os::BeforeChange& before_change) override {
        // A host file not open for reading and writing cannot be mapped for writing (EACCES).
        if (purpose_ != drives::OpenFor::update) throw DosError{error::path_file_access_error};
        // within counts the positions passed that lay inside the file, changed or not; changed
        // counts only the stores. With first 2, stride 4 and count 3 in a 9-byte file the
        // positions are 2, 6 and 10, so the work ends with within at 2.
        os::SetCount done;
        bool announced = false;
        for (const os::ByteSetting& s : settings)
            for (std::uint64_t k = 0; k < s.count; ++k, ++done.within) {
                const std::uint64_t position = s.first + k * s.stride;
                if (position >= bytes_->size()) return done;
                // A byte that already has its setting is counted but not stored, so a run with
                // nothing to change makes no announcement.
                if (os::holds(s, static_cast<std::uint8_t>((*bytes_)[position]))) continue;
                // Called once at most, ahead of the first store. If it throws, no byte has been
                // changed and the handle does not count as written.
                if (!announced) before_change();
                announced = true;
                // Tested again because the callback may have shortened the file, which would leave
                // the position past its end.
                if (position >= bytes_->size()) return done;
                // The bits put into the byte as it is now, as an atomic store through a map does.
                wrote_ = true;
                auto& byte = (*bytes_)[position];
                byte = static_cast<char>(os::with_setting(s, static_cast<std::uint8_t>(byte)));
                ++done.changed;
            }
        return done;
    }

private:
    MemoryDrive& drive_;
    std::string path_;
    std::shared_ptr<std::string> bytes_;
    drives::OpenFor purpose_;
    // Set by write and set_bytes and not cleared again; close looks at it to decide whether a
    // planned fault applies.
    bool wrote_ = false;
};

}  // namespace

// The new contents are gathered apart and take the file's place only at the commit.
class MemoryReplacement final : public drives::DriveReplacement {
public:
    // Dropping the replacement without a commit leaves the tree as it was.
    MemoryReplacement(MemoryDrive& drive, rules::Names path) : drive_(drive), path_(std::move(path)) {}
    void write(std::string_view bytes) override { pending_ += bytes; }
    void commit() override {
        // put_file may throw, and then nothing is journalled. The gathered bytes are moved out
        // here, so a replacement is good for one commit.
        drive_.put_file(path_, std::make_shared<std::string>(std::move(pending_)));
        drive_.note("replace " + joined(path_));
    }

private:
    MemoryDrive& drive_;
    rules::Names path_;
    std::string pending_;
};

// The drive's number goes into its serial number and its directory identities, which keeps two
// drives with equal trees apart.
MemoryDrive::MemoryDrive(char letter) : drives::Drive(letter), number_(++drives_made), root_(std::make_unique<Node>()) {
    root_->number = ++directories_made_;
}

// Defined here because Node is complete only in this file, and destroying the tree needs the
// complete type.
MemoryDrive::~MemoryDrive() = default;

// --- laying out and looking at the tree ---

MemoryDrive::Node& MemoryDrive::make_directories(const rules::Names& path) {
    // Makes each missing directory on the way and returns the last; an empty path returns the
    // root. A file can only be met among nodes that already existed, so the throw comes before
    // anything was added.
    Node* at = root_.get();
    for (const auto& name : path) {
        // A new name gets a null entry here, which must be filled at once: look_up follows entries
        // without testing them for null.
        auto& child = at->children[name];
        if (!child) {
            child = std::make_unique<Node>();
            child->number = ++directories_made_;
        }
        if (!child->is_directory()) throw std::logic_error("a file stands where a directory is wanted");
        at = child.get();
    }
    return *at;
}

MemoryDrive& MemoryDrive::directory(std::string_view path) {
    make_directories(split(path));
    return *this;
}

MemoryDrive& MemoryDrive::file(std::string_view path, std::string bytes) {
    const rules::Names names = split(path);
    if (names.empty()) throw std::logic_error("the root is no file");
    auto& child = make_directories(parent_of(names)).children[names.back()];
    if (child && child->is_directory()) throw std::logic_error("a directory stands where a file is wanted");
    // A fresh node instead of new bytes in the old one: handles opened earlier keep the former
    // contents.
    child = std::make_unique<Node>();
    child->bytes = std::make_shared<std::string>(std::move(bytes));
    return *this;
}

MemoryDrive& MemoryDrive::cut(std::string_view path, std::size_t length) {
    const Lookup found = look_up(split(path));
    if (!found.node || found.node->is_directory()) throw std::logic_error("no file to cut");
    // Shortens the shared string itself, so open handles see the cut, unlike with file(). A length
    // beyond the end changes nothing.
    found.node->bytes->resize(std::min(length, found.node->bytes->size()));
    return *this;
}

MemoryDrive& MemoryDrive::set_label(std::optional<std::string> label) {
    label_ = std::move(label);
    return *this;
}

MemoryDrive& MemoryDrive::set_ready(bool ready) {
    // While false, the drive's operations throw or report nothing, but handles already open go on
    // working.
    ready_ = ready;
    return *this;
}

std::optional<std::string> MemoryDrive::contents(std::string_view path) const {
    const Lookup found = look_up(split(path));
    // No value means a missing name or a directory; an empty file gives an empty string.
    if (!found.node || found.node->is_directory()) return std::nullopt;
    return *found.node->bytes;
}

bool MemoryDrive::holds(std::string_view path) const { return look_up(split(path)).node != nullptr; }

std::vector<std::string> MemoryDrive::entries(std::string_view directory) const {
    std::vector<std::string> out;
    const Lookup found = look_up(split(directory));
    // A missing name or a file gives an empty list, just as an empty directory does.
    if (found.node && found.node->is_directory())
        for (const auto& [name, node] : found.node->children) out.push_back(name);
    return out;
}

// A null node has two meanings, told apart by the flag. With a file RA/FILES.RA, the path
// RA/FILES.RA/X sets it, since a file stands where a directory is needed; RA/NONE/X does not. An
// empty path finds the root.
MemoryDrive::Lookup MemoryDrive::look_up(const rules::Names& path) const {
    Node* at = root_.get();
    for (const auto& name : path) {
        if (!at->is_directory()) return {nullptr, true};
        const auto child = at->children.find(name);
        if (child == at->children.end()) return {nullptr, false};
        at = child->second.get();
    }
    return {at, false};
}

// --- the drive ---

void MemoryDrive::throw_unless_ready() const {
    if (!ready_) throw DosError{error::device_error};
}

void MemoryDrive::check_ready() const { throw_unless_ready(); }

std::optional<std::string> MemoryDrive::label() const { return ready_ ? label_ : std::nullopt; }

std::uint32_t MemoryDrive::serial_number() const {
    return ready_ ? static_cast<std::uint32_t>(0x4D454D00 + number_) : 0;
}

drives::EntryKind MemoryDrive::kind(const rules::Names& path) const {
    throw_unless_ready();
    const Lookup found = look_up(path);
    if (!found.node) return drives::EntryKind::missing;
    return found.node->is_directory() ? drives::EntryKind::directory : drives::EntryKind::file;
}

void MemoryDrive::for_each_entry(const rules::Names& directory,
                                 const std::function<void(const drives::DriveEntry&)>& visit) const {
    throw_unless_ready();
    const Lookup found = look_up(directory);
    if (!found.node || !found.node->is_directory()) throw DosError{error::path_not_found};
    // Taken whole first: a visit may change the tree.
    std::vector<drives::DriveEntry> entries;
    for (const auto& [name, node] : found.node->children) {
        drives::DriveEntry entry;
        entry.name = name;
        entry.directory = node->is_directory();
        // A directory has no bytes to ask, so its size is given as 0 without following the null
        // pointer.
        entry.size = entry.directory ? 0 : node->bytes->size();
        entries.push_back(std::move(entry));
    }
    for (const auto& entry : entries) visit(entry);
}

std::optional<drives::DirectoryIdentity> MemoryDrive::directory_identity(const rules::Names& directory) const {
    if (!ready_) return std::nullopt;
    const Lookup found = look_up(directory);
    if (!found.node || !found.node->is_directory()) return std::nullopt;
    // Both numbers are needed: directory numbers start over in each drive, so the roots of two
    // drives both have number 1.
    return drives::DirectoryIdentity{number_, found.node->number};
}

std::unique_ptr<drives::DriveFile> MemoryDrive::open(const rules::Names& path, drives::OpenFor purpose) {
    throw_unless_ready();
    const Lookup found = look_up(path);
    if (found.file_on_the_way) throw DosError{error::path_not_found};
    if (found.node) {
        if (found.node->is_directory()) throw DosError{error::path_file_access_error};
        // The handle shares the present bytes whatever the purpose; opening an existing file does
        // not empty it.
        return std::make_unique<MemoryFile>(*this, path, found.node->bytes, purpose);
    }
    // As the host's open(2) says: a missing name, whether the file or a directory on the way.
    const Lookup parent = look_up(parent_of(path));
    if (purpose == drives::OpenFor::reading || !parent.node) throw DosError{error::file_not_found};
    // The parent is a directory here, since a file in that place was refused above. The path has a
    // last name, because an empty one finds the root and was refused too.
    auto& child = parent.node->children[path.back()];
    child = std::make_unique<Node>();
    child->bytes = std::make_shared<std::string>();
    return std::make_unique<MemoryFile>(*this, path, child->bytes, purpose);
}

void MemoryDrive::remove(const rules::Names& path) {
    throw_unless_ready();
    const Lookup found = look_up(path);
    if (found.file_on_the_way) throw DosError{error::path_not_found};
    if (!found.node) throw DosError{error::file_not_found};
    if (found.node->is_directory()) throw DosError{error::path_file_access_error};
    // Only the tree's entry goes; an open handle still holds the bytes. The root is a directory
    // and was refused above, so the path has a last name.
    look_up(parent_of(path)).node->children.erase(path.back());
}

std::unique_ptr<drives::DriveReplacement> MemoryDrive::begin_replace(const rules::Names& path, drives::Readers) {
    throw_unless_ready();
    if (path.empty()) throw DosError{error::path_file_access_error};
    // Only the parent is checked now. A directory standing at the name itself is found at the
    // commit.
    const Lookup parent = look_up(parent_of(path));
    if (!parent.node || !parent.node->is_directory()) throw DosError{error::path_not_found};
    return std::make_unique<MemoryReplacement>(*this, path);
}

void MemoryDrive::put_file(const rules::Names& path, std::shared_ptr<std::string> bytes) {
    // Checked again although begin_replace did so, because the drive or the tree may have changed
    // while the contents were being gathered.
    throw_unless_ready();
    const Lookup parent = look_up(parent_of(path));
    if (!parent.node || !parent.node->is_directory()) throw DosError{error::path_not_found};
    auto& child = parent.node->children[path.back()];
    // A file renamed over a directory: EISDIR.
    if (child && child->is_directory()) throw DosError{error::path_file_access_error};
    // Readers that opened the file before the replacement keep the old node's bytes.
    child = std::make_unique<Node>();
    child->bytes = std::move(bytes);
}

// --- the flush contract ---

MemoryDrive& MemoryDrive::fail_flushes(std::string_view path, std::optional<os::ErrorNumber> number) {
    // The key is compared as text with the path of the handle, so it must be spelled
    // "RA/FILES.RA"; a leading slash, which other methods accept, would never match. No number
    // lifts the fault.
    if (number) flush_faults[std::string(path)] = *number;
    else flush_faults.erase(std::string(path));
    return *this;
}

MemoryDrive& MemoryDrive::fail_closes(std::string_view path, std::optional<os::ErrorNumber> number) {
    if (number) close_faults[std::string(path)] = *number;
    else close_faults.erase(std::string(path));
    return *this;
}

std::optional<os::ErrorNumber> MemoryDrive::fault_of(const std::map<std::string, os::ErrorNumber>& faults,
                                                     const std::string& path) const {
    const std::lock_guard<std::mutex> hold(journal_lock_);
    const auto it = faults.find(path);
    if (it == faults.end()) return std::nullopt;
    return it->second;
}

void MemoryDrive::note(std::string event) {
    const std::lock_guard<std::mutex> hold(journal_lock_);
    journal_.push_back(std::move(event));
}

std::vector<std::string> MemoryDrive::journal() const {
    // The copy is made under the lock, so the caller can walk it while other threads add events.
    const std::lock_guard<std::mutex> hold(journal_lock_);
    return journal_;
}

// --- the host ---

namespace {

dos::Host host_of_memory_drives(std::string_view letters, std::array<MemoryDrive*, 26>& views) {
    std::vector<std::unique_ptr<drives::Drive>> drives;
    for (const char letter : letters) {
        auto drive = std::make_unique<MemoryDrive>(letter);
        // The plain pointer stays valid when the owner is moved into the host, as the drive itself
        // does not move. Letters must be capitals: 'a' gives index 32, and at() throws.
        views.at(static_cast<std::size_t>(letter - 'A')) = drive.get();
        drives.push_back(std::move(drive));
    }
    return dos::Host::from_drives(std::move(drives));
}

}  // namespace

// The helper fills drives_ while host_ is being initialised, so drives_ has to be declared before
// host_ in the class.
MemoryHost::MemoryHost(std::string_view letters) : host_(host_of_memory_drives(letters, drives_)) {}

MemoryDrive& MemoryHost::drive(char letter) const {
    MemoryDrive* drive = drives_.at(static_cast<std::size_t>(letter - 'A'));
    // With the letters "CEFG", asking for D ends here; a character outside A to Z already throws
    // in at().
    if (!drive) throw std::logic_error("no memory drive at that letter");
    return *drive;
}

}  // namespace platform_test
