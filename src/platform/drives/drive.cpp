#include "platform/drives/drive.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <utility>

#include "platform/os/error_numbers.h"
#include "platform/os/fnv_hash.h"
#include "platform/os/host_errors.h"

namespace dos {

namespace {

constexpr mode_t new_file_mode = 0666;  // narrowed by the umask, as for any new host file
constexpr mode_t write_bits = 0222;

// Kernel pseudo file systems a walk of a drive passes over.
constexpr std::array<long, 9> pseudo_file_systems = {
    PROC_SUPER_MAGIC, SYSFS_MAGIC,  DEVPTS_SUPER_MAGIC, CGROUP_SUPER_MAGIC, CGROUP2_SUPER_MAGIC,
    DEBUGFS_MAGIC,    TRACEFS_MAGIC, SECURITYFS_MAGIC,  BPF_FS_MAGIC};
constexpr std::array<std::string_view, 3> pseudo_directories = {"/proc", "/sys", "/dev"};

// A host file descriptor that is closed on every way out.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) {
            if (fd_ >= 0) ::close(fd_);
            fd_ = other.release();
        }
        return *this;
    }
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

class DirectoryStream {
public:
    explicit DirectoryStream(DIR* d) : dir_(d) {}
    DirectoryStream(const DirectoryStream&) = delete;
    DirectoryStream& operator=(const DirectoryStream&) = delete;
    ~DirectoryStream() {
        if (dir_) ::closedir(dir_);
    }
    DIR* get() const { return dir_; }

private:
    DIR* dir_;
};

bool is_dot_entry(const char* name) { return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')); }

class HostFile final : public DriveFile {
public:
    explicit HostFile(int fd) : fd_(fd) {}

    std::uint64_t size() const override {
        struct stat st {};
        if (::fstat(fd_.get(), &st) != 0) throw_host_error(errno);
        return static_cast<std::uint64_t>(st.st_size);
    }

    std::size_t read(std::uint64_t offset, std::span<std::uint8_t> buffer) override {
        std::size_t done = 0;
        while (done < buffer.size()) {
            const ssize_t n = ::pread(fd_.get(), buffer.data() + done, buffer.size() - done, static_cast<off_t>(offset + done));
            if (n < 0) {
                if (errno == EINTR) continue;
                throw_host_error(errno);
            }
            if (n == 0) break;
            done += static_cast<std::size_t>(n);
        }
        return done;
    }

    void write(std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::pwrite(fd_.get(), bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
            if (n < 0) {
                if (errno == EINTR) continue;
                throw_host_error(errno);
            }
            done += static_cast<std::size_t>(n);
        }
    }

private:
    Descriptor fd_;
};

void write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            throw_host_error(errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

constexpr std::string_view replacement_suffix = ".volswp-new";
constexpr std::size_t longest_host_name = NAME_MAX;
constexpr int replacement_attempts = 100;

// ".FILES.RA.volswp-new": one name for each target, so that a replacement cut off by a kill
// is taken over by the next one instead of being left behind for ever.
std::string replacement_name(std::string_view for_name) {
    const std::size_t room = longest_host_name - 1 - replacement_suffix.size();
    std::string name = ".";
    name += for_name.substr(0, room);
    name += replacement_suffix;
    return name;
}

bool file_system_has_no_locks(int error) { return error == ENOLCK || error == EOPNOTSUPP || error == EINVAL; }

// Opens the replacement file, emptied and held under an exclusive lock, so that two runs that
// replace the same file at once take turns instead of writing into one file. Whatever else
// stands at that name (a link, a device, a file with other names, one another run has just
// put in place) is not written through: the name is made afresh.
Descriptor open_replacement(int dir_fd, const std::string& name) {
    for (int attempt = 0; attempt < replacement_attempts; ++attempt) {
        Descriptor fd(::openat(dir_fd, name.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, new_file_mode));
        if (fd.get() < 0) {
            if (errno != ELOOP && errno != ENXIO) throw_host_error(errno);
            ::unlinkat(dir_fd, name.c_str(), 0);
            continue;
        }
        while (::flock(fd.get(), LOCK_EX) != 0) {
            if (errno == EINTR) continue;
            if (file_system_has_no_locks(errno)) break;
            throw_host_error(errno);
        }
        struct stat held {};
        struct stat named {};
        if (::fstat(fd.get(), &held) != 0) throw_host_error(errno);
        const bool still_named = ::fstatat(dir_fd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                                 named.st_dev == held.st_dev && named.st_ino == held.st_ino;
        if (!still_named) continue;  // another run finished with it while this one waited
        if (!S_ISREG(held.st_mode) || held.st_nlink != 1) {
            ::unlinkat(dir_fd, name.c_str(), 0);
            continue;
        }
        if (::ftruncate(fd.get(), 0) != 0) throw_host_error(errno);
        return fd;
    }
    throw DosError{error::path_file_access_error};
}

class HostReplacement final : public DriveReplacement {
public:
    HostReplacement(Descriptor dir_fd, std::string target, std::string target_name)
        : dir_fd_(std::move(dir_fd)), target_(std::move(target)), target_name_(std::move(target_name)),
          name_(replacement_name(target_name_)), fd_(open_replacement(dir_fd_.get(), name_)) {}
    HostReplacement(const HostReplacement&) = delete;
    HostReplacement& operator=(const HostReplacement&) = delete;

    ~HostReplacement() override {
        if (!committed_) ::unlinkat(dir_fd_.get(), name_.c_str(), 0);
    }

    void write(std::string_view bytes) override { write_all(fd_.get(), bytes); }

    void commit() override {
        struct stat old {};
        if (::stat(target_.c_str(), &old) == 0 && S_ISREG(old.st_mode)) ::fchmod(fd_.get(), old.st_mode & 07777);
        if (::fsync(fd_.get()) != 0) throw_host_error(errno);
        if (::renameat(dir_fd_.get(), name_.c_str(), dir_fd_.get(), target_name_.c_str()) != 0) throw_host_error(errno);
        committed_ = true;
        ::fsync(dir_fd_.get());  // the new name itself survives a crash
    }

private:
    Descriptor dir_fd_;
    std::string target_;       // host path
    std::string target_name_;  // in dir_fd_
    std::string name_;         // of the replacement file, in dir_fd_
    Descriptor fd_;
    bool committed_ = false;
};

class DirectoryDrive final : public Drive {
public:
    DirectoryDrive(char letter, std::string root, std::optional<std::string> label)
        : letter_(letter), root_(std::move(root)), label_(std::move(label)) {
        while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
    }

    char letter() const override { return letter_; }

    void check_ready() const override {
        Descriptor fd(::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (fd.get() >= 0) return;
        // Gone, not a directory, unreadable or a dead medium: the drive has no readable disk.
        // Anything else (too many open files, say) is the process's trouble, not the drive's.
        if (errno == EMFILE || errno == ENFILE || errno == ENOMEM || errno == ENAMETOOLONG) throw_host_error(errno);
        throw DosError{error::device_error};
    }

    std::optional<std::string> label() const override { return label_; }

    std::uint32_t serial_number() const override {
        struct stat st {};
        if (::stat(root_.c_str(), &st) != 0) return 0;
        // From the root's device and inode: stable for one directory, different for another.
        const std::uint64_t numbers[] = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
        return fnv_hash(numbers, sizeof numbers);
    }

    std::uint64_t bytes_free() const override {
        struct statvfs vfs {};
        if (::statvfs(root_.c_str(), &vfs) != 0) return 0;
        return static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize;
    }

    std::optional<std::string> host_directory() const override { return root_; }

    EntryKind kind(const Names& path) const override {
        struct stat st {};
        if (::stat(host_path(path).c_str(), &st) != 0) {
            if (errno == ENOENT || errno == ENOTDIR) return EntryKind::missing;
            throw_host_error(errno, MissingMeans::path);
        }
        return S_ISDIR(st.st_mode) ? EntryKind::directory : EntryKind::file;
    }

    std::vector<std::string> names(const Names& directory) const override {
        std::vector<std::string> out;
        DirectoryStream dir(open_directory(directory));
        while (const dirent* e = next_entry(dir.get()))
            if (!is_dot_entry(e->d_name)) out.emplace_back(e->d_name);
        std::sort(out.begin(), out.end());
        return out;
    }

    void for_each_entry(const Names& directory, const std::function<void(const DriveEntry&)>& visit) const override {
        DirectoryStream dir(open_directory(directory));
        const int dfd = ::dirfd(dir.get());
        DriveEntry entry;
        while (const dirent* e = next_entry(dir.get())) {
            if (is_dot_entry(e->d_name)) continue;
            struct stat st {};
            if (::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone meanwhile
            entry.name = e->d_name;
            entry.link = S_ISLNK(st.st_mode);
            if (entry.link && ::fstatat(dfd, e->d_name, &st, 0) != 0) st = {};  // a dangling link
            entry.directory = S_ISDIR(st.st_mode);
            entry.size = entry.directory ? 0 : static_cast<std::uint64_t>(st.st_size);
            entry.modified = st.st_mtime;
            entry.read_only = (st.st_mode & write_bits) == 0 || ::faccessat(dfd, e->d_name, W_OK, AT_EACCESS) != 0;
            visit(entry);
        }
    }

    bool is_pseudo_directory(const Names& directory) const override {
        const std::string path = host_path(directory);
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

    std::optional<std::pair<std::uint64_t, std::uint64_t>> directory_identity(const Names& directory) const override {
        struct stat st {};
        if (::stat(host_path(directory).c_str(), &st) != 0) return std::nullopt;
        return std::pair<std::uint64_t, std::uint64_t>{st.st_dev, st.st_ino};
    }

    std::unique_ptr<DriveFile> open(const Names& path, OpenFor purpose) override {
        int flags = O_CLOEXEC;
        switch (purpose) {
        case OpenFor::reading: flags |= O_RDONLY; break;
        case OpenFor::update: flags |= O_RDWR | O_CREAT; break;
        case OpenFor::append_or_create: flags |= O_WRONLY | O_APPEND | O_CREAT; break;
        }
        Descriptor fd(::open(host_path(path).c_str(), flags, new_file_mode));
        if (fd.get() < 0) throw_host_error(errno);
        struct stat st {};
        if (::fstat(fd.get(), &st) != 0) throw_host_error(errno);
        if (S_ISDIR(st.st_mode)) throw DosError{error::path_file_access_error};
        return std::make_unique<HostFile>(fd.release());
    }

    void remove(const Names& path) override {
        if (::unlink(host_path(path).c_str()) != 0) throw_host_error(errno);
    }

    std::unique_ptr<DriveReplacement> begin_replace(const Names& path) override {
        if (path.empty()) throw DosError{error::path_file_access_error};  // the root is no file
        const Names parent(path.begin(), path.end() - 1);
        Descriptor dir_fd(::open(host_path(parent).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (dir_fd.get() < 0) throw_host_error(errno, MissingMeans::path);
        return std::make_unique<HostReplacement>(std::move(dir_fd), host_path(path), path.back());
    }

private:
    std::string host_path(const Names& names) const {
        std::string p = root_;
        for (const auto& n : names) {
            if (p.empty() || p.back() != '/') p += '/';
            p += n;
        }
        return p;
    }

    DIR* open_directory(const Names& directory) const {
        DIR* d = ::opendir(host_path(directory).c_str());
        if (!d) throw_host_error(errno, MissingMeans::path);
        return d;
    }

    static const dirent* next_entry(DIR* d) {
        errno = 0;
        const dirent* e = ::readdir(d);
        if (!e && errno != 0) throw_host_error(errno, MissingMeans::path);
        return e;
    }

    char letter_;
    std::string root_;
    std::optional<std::string> label_;
};

}  // namespace

std::vector<DriveEntry> Drive::list(const Names& directory) const {
    std::vector<DriveEntry> out;
    for_each_entry(directory, [&](const DriveEntry& entry) { out.push_back(entry); });
    std::sort(out.begin(), out.end(), [](const DriveEntry& a, const DriveEntry& b) { return a.name < b.name; });
    return out;
}

void Drive::replace(const Names& path, std::string_view bytes) {
    const auto replacement = begin_replace(path);
    replacement->write(bytes);
    replacement->commit();
}

std::unique_ptr<Drive> make_directory_drive(char letter, std::string host_directory, std::optional<std::string> label) {
    return std::make_unique<DirectoryDrive>(letter, std::move(host_directory), std::move(label));
}

}  // namespace dos
