// A drive that stands for a host directory: its files are the directory's tree, reached
// through the host's own calls, links followed.

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <utility>

#include "platform/directory/directory_drive.h"
#include "platform/directory/directory_indexes.h"
#include "platform/directory/host_paths.h"
#include "platform/directory/host_replacement.h"
#include "platform/drives/drive.h"
#include "platform/os/descriptor.h"
#include "platform/os/error_numbers.h"
#include "platform/os/fnv_hash.h"
#include "platform/os/host_errors.h"
#include "platform/os/host_files.h"
#include "platform/os/mapped_stores.h"

namespace directory {

namespace {

constexpr mode_t new_file_mode = 0666;  // narrowed by the umask, as for any new host file
// Owner, group and others together. A file counts as writable by its mode when at least one of the
// three bits is set, so 0444 gives 0 and 0644 gives 0200.
constexpr mode_t write_bits = 0222;

// Kernel pseudo file systems a walk of a drive passes over.
constexpr std::array<long, 9> pseudo_file_systems = {PROC_SUPER_MAGIC,   SYSFS_MAGIC,         DEVPTS_SUPER_MAGIC,
                                                     CGROUP_SUPER_MAGIC, CGROUP2_SUPER_MAGIC, DEBUGFS_MAGIC,
                                                     TRACEFS_MAGIC,      SECURITYFS_MAGIC,    BPF_FS_MAGIC};
// Compared as whole resolved paths, so "/proc" matches here but "/proc/1" does not. What lies
// below is recognised by its file system type, if that is in the list above.
constexpr std::array<std::string_view, 3> pseudo_directories = {"/proc", "/sys", "/dev"};

// A DIR* holds a descriptor of its own, which only closedir may close.
class DirectoryStream {
public:
    explicit DirectoryStream(DIR* d) : dir_(d) {}
    // Two copies would each call closedir on the same DIR*.
    DirectoryStream(const DirectoryStream&) = delete;
    DirectoryStream& operator=(const DirectoryStream&) = delete;
    ~DirectoryStream() {
        if (dir_) ::closedir(dir_);
    }
    DIR* get() const { return dir_; }

private:
    DIR* dir_;
};

// True for "." and ".." only: ".profile" fails at its second character and "..a" at its third. The
// tests run left to right and stop at the terminator, so nothing behind a short name is read.
bool is_dot_entry(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// An open host file, owned through its descriptor. Reads and writes carry their own offset (pread,
// pwrite), so no call depends on a file position left by an earlier one.
class HostFile final : public drives::DriveFile {
public:
    explicit HostFile(os::Descriptor fd) : fd_(std::move(fd)) {}
    // The size the open found answers the first question for it: a pass asks right after.
    explicit HostFile(os::RegularFile file) : fd_(std::move(file.descriptor)), size_at_open_(file.size) {}

    std::uint64_t size() const override {
        // The exchange empties the stored size, so it is given out once and each later call asks
        // fstat, which also sees growth since the open.
        if (const auto at_open = std::exchange(size_at_open_, std::nullopt)) return *at_open;
        struct stat st {};
        if (::fstat(fd_.get(), &st) != 0) os::throw_host_error(errno);
        return static_cast<std::uint64_t>(st.st_size);
    }

    // One pread may give less than was asked for, so the loop goes on until the buffer is full or
    // a read returns 0 at the end of the file. With a 100-byte file, offset 90 and a 32-byte
    // buffer, the first pass gives 10, the next gives 0, and the result is 10. A short count
    // therefore means end of file, while an error throws.
    std::size_t read(std::uint64_t offset, std::span<std::uint8_t> buffer) override {
        std::size_t done = 0;
        while (done < buffer.size()) {
            const ssize_t n =
                ::pread(fd_.get(), buffer.data() + done, buffer.size() - done, static_cast<off_t>(offset + done));
            if (n < 0) {
                if (errno == EINTR) continue;
                os::throw_host_error(errno);
            }
            if (n == 0) break;
            done += static_cast<std::size_t>(n);
        }
        return done;
    }

    // Goes on after a partial write until all bytes are out. When a later pass fails, the bytes of
    // the earlier passes are already in the file. On a file opened with O_APPEND, Linux puts the
    // data at the end whatever offset is passed.
    void write(std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n =
                ::pwrite(fd_.get(), bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
            if (n < 0) {
                if (errno == EINTR) continue;
                os::throw_host_error(errno);
            }
            done += static_cast<std::size_t>(n);
        }
    }

    os::SetCount set_bytes(std::span<const os::ByteSetting> settings, const os::BeforeChange& before_change) override {
        // Only an empty result leads on to the base class. A result that is present is returned as
        // it is, even if it counts no change.
        if (const auto done = os::store_through_map(fd_.get(), settings, before_change)) return *done;
        return drives::DriveFile::set_bytes(settings, before_change);  // a file system without shared maps
    }

    // Offset 0 with length 0 covers the file to its end. The call starts writing dirty pages but
    // neither waits for them nor writes the file's metadata, so it cannot stand in for flush().
    void start_flush() override {
        // Only a head start for the flush that follows: a file system that cannot start one
        // is flushed all the same.
        if (::sync_file_range(fd_.get(), 0, 0, SYNC_FILE_RANGE_WRITE) != 0 && errno != EINVAL && errno != ENOSYS &&
            errno != EOPNOTSUPP && errno != ESPIPE)
            os::throw_host_error(errno);
    }

    void flush() override {
        while (::fsync(fd_.get()) != 0) {
            if (errno == EINTR) continue;
            // A file system that keeps nothing to force (a pipe, some special ones) has nothing lost.
            if (errno == EINVAL || errno == EROFS) return;
            os::throw_host_error(errno);
        }
    }

    // An explicit close lets the caller hear of an error. The descriptor is released first, so the
    // destructor cannot close the same number again, which by then might belong to another open
    // file.
    void close() override {
        // Closed even when it fails; EINTR leaves it closed on Linux, and says nothing lost.
        if (::close(fd_.release()) != 0 && errno != EINTR) os::throw_host_error(errno);
    }

private:
    os::Descriptor fd_;
    // Mutable because size(), a const method, uses it up.
    mutable std::optional<std::uint64_t> size_at_open_;
};

// Declared ahead of its definition because HostDirectory's inline methods call it.
int access_flags(drives::OpenFor purpose);

// A directory held open: its files are opened by name relative to it.
class HostDirectory final : public drives::DriveDirectory {
public:
    // Takes over the descriptor. Names are resolved against the open directory, so renaming it on
    // the host does not break later opens.
    explicit HostDirectory(os::Descriptor fd) : fd_(std::move(fd)) {}

    std::unique_ptr<drives::DriveFile> open(const std::string& name, drives::OpenFor purpose) override {
        // Opening for update creates a missing file, just as appending does. Only reading insists
        // that the file is there.
        const os::MissingFile missing =
            purpose == drives::OpenFor::reading ? os::MissingFile::fails : os::MissingFile::is_created;
        return std::make_unique<HostFile>(
            os::open_regular_file_at(fd_.get(), name, access_flags(purpose), missing, new_file_mode));
    }

    // Unlike open(), gives a null pointer for a missing file and creates nothing, whatever the
    // purpose. Other failures do not take this path.
    std::unique_ptr<drives::DriveFile> open_present(const std::string& name, drives::OpenFor purpose) override {
        os::RegularFile file = os::open_regular_file_at(fd_.get(), name, access_flags(purpose),
                                                        os::MissingFile::gives_none, new_file_mode);
        if (!file.descriptor.is_open()) return nullptr;
        return std::make_unique<HostFile>(std::move(file));
    }

private:
    os::Descriptor fd_;
};

// Expects the status of the entry itself, links not followed, or it could not tell a link. For a
// link the by-value copy is then overwritten with the target's status, so size, time and kind are
// the target's. A dangling link gets an all-zero status: not a directory, size 0, and read-only if
// that was asked for, since no write bit is set.
drives::DriveEntry entry_at(int dir_fd, const char* name, struct stat st, bool read_only_needed) {
    drives::DriveEntry entry;
    entry.name = name;
    entry.link = S_ISLNK(st.st_mode);
    if (entry.link && ::fstatat(dir_fd, name, &st, 0) != 0) st = {};  // a dangling link
    entry.directory = S_ISDIR(st.st_mode);
    entry.size = entry.directory ? 0 : static_cast<std::uint64_t>(st.st_size);
    entry.modified = st.st_mtime;
    // Mode 0444 is read-only at once, even for a superuser whom the host would let write. Mode
    // 0644 passes the bit test, and faccessat then decides for the effective user, which also
    // catches a read-only mount. The extra call is made only when the caller needs the answer.
    entry.read_only =
        read_only_needed && ((st.st_mode & write_bits) == 0 || ::faccessat(dir_fd, name, W_OK, AT_EACCESS) != 0);
    return entry;
}

// An entry that needs no look at the file: what the listing tells of it, when it tells it.
std::optional<drives::DriveEntry> listed_entry(const dirent& e) {
    // Some file systems do not report a type. The caller must then look at the file itself.
    if (e.d_type == DT_UNKNOWN) return std::nullopt;
    drives::DriveEntry entry;
    entry.name = e.d_name;
    entry.link = e.d_type == DT_LNK;
    // A link to a directory is reported as a link and not as a directory, because the listing does
    // not tell what the link points to. Size, time and the read-only mark are not filled in here.
    entry.directory = e.d_type == DT_DIR;
    return entry;
}

// Creation is not among these flags: callers ask for it separately through os::MissingFile.
int access_flags(drives::OpenFor purpose) {
    switch (purpose) {
    case drives::OpenFor::reading: return O_RDONLY;
    case drives::OpenFor::update: return O_RDWR;
    case drives::OpenFor::append_or_create: return O_WRONLY | O_APPEND;
    }
    return O_RDONLY;
}

// Keeps the root as a path, not as an open descriptor, and builds a host path anew for each call,
// so every answer reflects the host tree at that moment. Failures on a directory's path are
// reported with MissingMeans::path, those on a file without it.
class DirectoryDrive final : public drives::Drive {
public:
    // Trailing slashes go, so "/srv/files//" becomes "/srv/files", while a root of "/" keeps its
    // only character.
    DirectoryDrive(char letter, std::string root, std::optional<std::string> label)
        : drives::Drive(letter), root_(std::move(root)), label_(std::move(label)) {
        while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
    }

    void check_ready() const override {
        // Opening tests more than stat would: the directory must also be readable. The descriptor
        // is closed again on return.
        os::Descriptor fd(::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (fd.is_open()) return;
        // Gone, not a directory, unreadable or a dead medium: the drive has no readable disk.
        // Anything else (too many open files, say) is the process's trouble, not the drive's.
        if (errno == EMFILE || errno == ENFILE || errno == ENOMEM || errno == ENAMETOOLONG) os::throw_host_error(errno);
        throw os::DosError{os::error::device_error};
    }

    std::optional<std::string> label() const override { return label_; }

    std::uint32_t serial_number() const override {
        struct stat st {};
        if (::stat(root_.c_str(), &st) != 0) return 0;
        // From the root's device and inode: stable for one directory, different for another.
        const std::uint64_t numbers[] = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
        return os::fnv_hash(numbers, sizeof numbers);
    }

    std::uint64_t bytes_free() const override {
        struct statvfs vfs {};
        if (::statvfs(root_.c_str(), &vfs) != 0) return 0;
        // f_bavail counts the blocks open to unprivileged users, in units of f_frsize: 1000 blocks
        // of 4096 bytes give 4096000. The cast comes before the product so that it is computed in
        // 64 bits.
        return static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize;
    }

    std::optional<std::string> host_directory() const override { return root_; }

    drives::EntryKind kind(const rules::Names& path) const override {
        struct stat st {};
        // stat follows links, so a link to a directory is a directory and a dangling link is
        // missing. ENOTDIR means that a file stands where the path needs a directory, which also
        // counts as missing. Anything that exists and is no directory is called a file.
        if (::stat(host_path(path).c_str(), &st) != 0) {
            if (errno == ENOENT || errno == ENOTDIR) return drives::EntryKind::missing;
            os::throw_host_error(errno, os::MissingMeans::path);
        }
        return S_ISDIR(st.st_mode) ? drives::EntryKind::directory : drives::EntryKind::file;
    }

    void for_each_entry(const rules::Names& directory,
                        const std::function<void(const drives::DriveEntry&)>& visit) const override {
        for_each_entry_as_needed(directory, {}, visit);
    }

    void for_each_entry_as_needed(const rules::Names& directory, const drives::EntryNeeds& needs,
                                  const std::function<void(const drives::DriveEntry&)>& visit) const override {
        // The stream owns the DIR*, so it is closed even when visit throws. The descriptor taken
        // from it below is borrowed and must not be closed separately.
        DirectoryStream dir(open_directory(directory));
        const int dfd = ::dirfd(dir.get());
        while (const dirent* e = next_entry(dir.get())) {
            if (is_dot_entry(e->d_name)) {
                if (needs.dot_entries) visit(drives::DriveEntry{.name = e->d_name, .directory = true});
                continue;
            }
            // Names the caller does not need in full are answered from the listing, saving a
            // status call for each. When the listing gives no type, the entry falls through to the
            // full look below.
            if (needs.in_full && !needs.in_full(e->d_name)) {
                if (const auto listed = listed_entry(*e)) {
                    visit(*listed);
                    continue;
                }
            }
            struct stat st {};
            if (::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone meanwhile
            visit(entry_at(dfd, e->d_name, st, needs.read_only));
        }
    }

    // Only an answer for the caller: the listing methods here do not consult it, so such a
    // directory can still be listed when asked for directly.
    bool walks_pass_over(const rules::Names& directory) const override {
        return is_pseudo_directory(directory) || is_writable_by_everyone(directory);
    }

    std::optional<drives::DirectoryIdentity> directory_identity(const rules::Names& directory) const override {
        struct stat st {};
        if (::stat(host_path(directory).c_str(), &st) != 0) return std::nullopt;
        // Device and inode together identify a directory however it was reached, since stat
        // follows links. A walk can compare them to notice a directory it has already met.
        return drives::DirectoryIdentity{st.st_dev, st.st_ino};
    }

    std::unique_ptr<drives::DriveFile> open(const rules::Names& path, drives::OpenFor purpose) override {
        const os::MissingFile missing =
            purpose == drives::OpenFor::reading ? os::MissingFile::fails : os::MissingFile::is_created;
        return std::make_unique<HostFile>(
            os::open_regular_file(host_path(path), access_flags(purpose), missing, new_file_mode));
    }

    std::unique_ptr<drives::DriveDirectory> open_directory(const rules::Names& directory) override {
        os::Descriptor fd(::open(host_path(directory).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!fd.is_open()) os::throw_host_error(errno, os::MissingMeans::path);
        return std::make_unique<HostDirectory>(std::move(fd));
    }

    void remove(const rules::Names& path) override {
        // unlink removes a link itself, not the file it points to, and refuses a directory.
        if (::unlink(host_path(path).c_str()) != 0) os::throw_host_error(errno);
    }

    std::unique_ptr<drives::DriveReplacement> begin_replace(const rules::Names& path,
                                                            drives::Readers readers) override {
        if (path.empty()) throw os::DosError{os::error::path_file_access_error};  // the root is no file
        // The empty path must be ruled out first, as both end() - 1 and back() need an element.
        // For the names A, B, F the parent is A, B and the name to replace is F.
        const rules::Names parent(path.begin(), path.end() - 1);
        os::Descriptor dir_fd(::open(host_path(parent).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!dir_fd.is_open()) os::throw_host_error(errno, os::MissingMeans::path);
        return begin_host_replacement(std::move(dir_fd), host_path(path), path.back(), readers);
    }

private:
    // Kernel pseudo file systems.
    bool is_pseudo_directory(const rules::Names& directory) const {
        const std::string path = host_path(directory);
        // Resolving links first lets a link to /proc be recognised by name. realpath allocates the
        // result, hence the copy and the free. If it fails, the file system type below still
        // decides.
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            const std::string resolved = real;
            std::free(real);
            if (std::find(pseudo_directories.begin(), pseudo_directories.end(), resolved) != pseudo_directories.end())
                return true;
        }
        struct statfs fs {};
        if (::statfs(path.c_str(), &fs) != 0) return false;
        return std::find(pseudo_file_systems.begin(), pseudo_file_systems.end(), static_cast<long>(fs.f_type)) !=
               pseudo_file_systems.end();
    }

    bool is_writable_by_everyone(const rules::Names& directory) const {
        struct stat st {};
        // A mode of 1777 has the others' write bit and gives true, 0755 gives false. A directory
        // whose status cannot be read gives false.
        return ::stat(host_path(directory).c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_IWOTH) != 0;
    }

    std::string host_path(const rules::Names& names) const { return host_path_below(root_, names); }

    // Overloads the public open_directory on const alone: const methods get this DIR*, non-const
    // ones the DriveDirectory. The caller owns the result, which is never null.
    DIR* open_directory(const rules::Names& directory) const {
        DIR* d = ::opendir(host_path(directory).c_str());
        if (!d) os::throw_host_error(errno, os::MissingMeans::path);
        return d;
    }

    static const dirent* next_entry(DIR* d) {
        // readdir returns null both at the end and on an error, and leaves errno alone at the end.
        // Without clearing it, a value left by an earlier call would turn a normal end into a
        // failure. The entry returned may be overwritten by the next call on the same stream.
        errno = 0;
        const dirent* e = ::readdir(d);
        if (!e && errno != 0) os::throw_host_error(errno, os::MissingMeans::path);
        return e;
    }

    std::string root_;
    std::optional<std::string> label_;
};

}  // namespace

std::unique_ptr<drives::Drive> make_directory_drive(char letter, std::string host_directory,
                                                    std::optional<std::string> label, std::size_t index_limit,
                                                    names::Emulator emulator) {
    // The bare drive knows neither the index limit nor the emulator; both go to the layer wrapped
    // around it, and callers receive only the wrapped drive.
    return with_name_indexes(std::make_shared<DirectoryDrive>(letter, std::move(host_directory), std::move(label)),
                             index_limit, emulator);
}

}  // namespace directory
