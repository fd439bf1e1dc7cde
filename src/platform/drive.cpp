/*
 * Makes a directory of the Linux host serve as a DOS drive. Each lookup joins the resolved names
 * to the root with host_path and asks the host afresh, so changes made by other programs show at
 * the next call. An opened file becomes a HostFile, which owns its descriptor and no longer needs
 * the drive. Host failures are mostly turned into exceptions from errno by throw_host_error, while
 * a few queries answer with 0, false or nothing instead. Whole-file replacement goes through a
 * temporary file in the same directory that is renamed over the target.
 */
#include "platform/drive.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <utility>

#include "platform/dos_error.h"
#include "platform/host_errors.h"

namespace dos {

namespace {

constexpr mode_t new_file_mode = 0666;  // narrowed by the umask, as for any new host file
constexpr mode_t write_bits = 0222;

// Kernel pseudo file systems a walk of a drive passes over.
constexpr std::array<long, 9> pseudo_file_systems = {
    PROC_SUPER_MAGIC, SYSFS_MAGIC,  DEVPTS_SUPER_MAGIC, CGROUP_SUPER_MAGIC, CGROUP2_SUPER_MAGIC,
    DEBUGFS_MAGIC,    TRACEFS_MAGIC, SECURITYFS_MAGIC,  BPF_FS_MAGIC};
// Compared with the whole resolved path, so only these directories themselves match, not what lies
// below them.
constexpr std::array<std::string_view, 3> pseudo_directories = {"/proc", "/sys", "/dev"};

// A host file descriptor that is closed on every way out.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    // Closes the descriptor held so far before taking over the other's. The self check keeps an
    // assignment to itself from closing the descriptor it should keep.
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
    // Hands the descriptor to the caller, who must close it; the -1 left behind makes the
    // destructor do nothing.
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

// The tests stop at the first byte that differs, so a short name is not read past its end. "." and
// ".." match; ".a" and "..." do not.
bool is_dot_entry(const char* name) { return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')); }

class HostFile final : public DriveFile {
public:
    explicit HostFile(int fd) : fd_(fd) {}

    // Asks the host at each call, so growth or truncation since the opening is seen.
    std::uint64_t size() const override {
        struct stat st {};
        if (::fstat(fd_.get(), &st) != 0) throw_host_error(errno);
        return static_cast<std::uint64_t>(st.st_size);
    }

    // Loops because pread may return fewer bytes than asked for before the end of the file. A
    // count below buffer.size() therefore means that the end was reached, which callers may rely
    // on.
    std::size_t read(std::uint64_t offset, std::span<std::uint8_t> buffer) override {
        std::size_t done = 0;
        while (done < buffer.size()) {
            const ssize_t n = ::pread(fd_.get(), buffer.data() + done, buffer.size() - done, static_cast<off_t>(offset + done));
            if (n < 0) {
                // A signal came before any byte was moved; the same range is simply tried again.
                if (errno == EINTR) continue;
                throw_host_error(errno);
            }
            if (n == 0) break;
            done += static_cast<std::size_t>(n);
        }
        return done;
    }

    // For a file opened with append_or_create, Linux puts the bytes at the end of the file
    // whatever the offset, because of O_APPEND.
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

// The process id separates processes and the counter separates calls within one, also across
// threads. The name is cut to 64 bytes so that the additions still fit a host file name.
// REPORT.TXT might give .REPORT.TXT.volswp-4321-0-567890; the leading dot hides it from plain
// listings.
std::string temporary_name(std::string_view for_name) {
    static std::atomic<unsigned> counter{0};
    const auto tick = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
    return "." + std::string(for_name.substr(0, 64)) + ".volswp-" + std::to_string(::getpid()) + "-" +
           std::to_string(counter++) + "-" + std::to_string(tick % 1000000);
}

class DirectoryDrive final : public Drive {
public:
    // Trailing slashes go, so "/srv/data//" is kept as "/srv/data", but a root of "/" stays. The
    // directory is not looked at here; check_ready does that.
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

    // A root that cannot be looked at gives 0 rather than an exception.
    std::uint32_t serial_number() const override {
        struct stat st {};
        if (::stat(root_.c_str(), &st) != 0) return 0;
        // FNV-1a over the root's device and inode: stable for one directory, different for another.
        std::uint32_t h = 2166136261u;
        for (std::uint64_t v : {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)})
            for (int i = 0; i < 8; ++i) {
                // Takes the bytes of each number from the lowest up by shifting, so the result
                // does not depend on the byte order of the machine.
                h ^= static_cast<std::uint8_t>(v >> (8 * i));
                h *= 16777619u;
            }
        return h;
    }

    std::uint64_t bytes_free() const override {
        struct statvfs vfs {};
        if (::statvfs(root_.c_str(), &vfs) != 0) return 0;
        // f_bavail counts the blocks open to ordinary users, in units of f_frsize: 1000 blocks of
        // 4096 bytes give 4096000. The cast comes first so that the product is formed in 64 bits.
        return static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize;
    }

    std::optional<std::string> host_directory() const override { return root_; }

    EntryKind kind(const Names& path) const override {
        struct stat st {};
        // stat follows links, so a dangling link counts as missing. Whatever exists and is no
        // directory, a device node included, is reported as a file.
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
        // The host returns entries in no useful order; sorting by bytes makes the result
        // repeatable.
        std::sort(out.begin(), out.end());
        return out;
    }

    std::vector<DriveEntry> list(const Names& directory) const override {
        std::vector<DriveEntry> out;
        DirectoryStream dir(open_directory(directory));
        // This descriptor belongs to the stream and is closed with it, so it must not be closed
        // separately. Looking entries up through it saves building a full path for each.
        const int dfd = ::dirfd(dir.get());
        while (const dirent* e = next_entry(dir.get())) {
            if (is_dot_entry(e->d_name)) continue;
            DriveEntry entry;
            entry.name = e->d_name;
            struct stat st {};
            // The entry itself is looked at first, without following, because that is the only way
            // to see that it is a link. For a link the next lookup replaces st with the data of
            // its target.
            if (::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone meanwhile
            entry.link = S_ISLNK(st.st_mode);
            if (entry.link && ::fstatat(dfd, e->d_name, &st, 0) != 0) st = {};  // a dangling link
            entry.directory = S_ISDIR(st.st_mode);
            entry.size = entry.directory ? 0 : static_cast<std::uint64_t>(st.st_size);
            entry.modified = st.st_mtime;
            // An entry is read-only when its mode has no write bit at all, as with 0444, even if
            // the user is root, or when the effective user may not write it. A dangling link has a
            // zeroed mode here and so comes out read-only, with size 0.
            entry.read_only = (st.st_mode & write_bits) == 0 || ::faccessat(dfd, e->d_name, W_OK, AT_EACCESS) != 0;
            out.push_back(std::move(entry));
        }
        std::sort(out.begin(), out.end(), [](const DriveEntry& a, const DriveEntry& b) { return a.name < b.name; });
        return out;
    }

    bool is_pseudo_directory(const Names& directory) const override {
        const std::string path = host_path(directory);
        // Resolving links first lets a link to /proc match by name as well. realpath allocates its
        // result, which has to be freed.
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            const std::string resolved = real;
            std::free(real);
            if (std::find(pseudo_directories.begin(), pseudo_directories.end(), resolved) != pseudo_directories.end())
                return true;
        }
        struct statfs fs {};
        // Catches pseudo file systems mounted elsewhere, by their type. A directory that cannot be
        // examined is not treated as one.
        if (::statfs(path.c_str(), &fs) != 0) return false;
        return std::find(pseudo_file_systems.begin(), pseudo_file_systems.end(), static_cast<long>(fs.f_type)) !=
               pseudo_file_systems.end();
    }

    std::optional<std::pair<std::uint64_t, std::uint64_t>> directory_identity(const Names& directory) const override {
        struct stat st {};
        if (::stat(host_path(directory).c_str(), &st) != 0) return std::nullopt;
        // An inode number is unique only within its device, so both are needed.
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
        // Linux lets a directory be opened for reading, so success of open does not prove that
        // this is a file. On the throw, fd closes the descriptor.
        if (S_ISDIR(st.st_mode)) throw DosError{error::path_file_access_error};
        return std::make_unique<HostFile>(fd.release());
    }

    void remove(const Names& path) override {
        // unlink removes a link itself, not its target, and refuses a directory.
        if (::unlink(host_path(path).c_str()) != 0) throw_host_error(errno);
    }

    void replace(const Names& path, std::string_view bytes) override {
        if (path.empty()) throw DosError{error::path_file_access_error};  // the root is no file
        const Names parent(path.begin(), path.end() - 1);
        const std::string dir = host_path(parent);
        const std::string target = host_path(path);

        // The temporary file is made, renamed and removed relative to this descriptor, so these
        // steps stay in one directory even if its path is renamed meanwhile.
        Descriptor dir_fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (dir_fd.get() < 0) throw_host_error(errno, MissingMeans::path);

        std::string temp;
        Descriptor fd;
        for (int attempt = 0; fd.get() < 0; ++attempt) {
            temp = temporary_name(path.back());
            Descriptor made(::openat(dir_fd.get(), temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, new_file_mode));
            // O_EXCL makes openat fail when the name is taken, and a new name is tried. The 102nd
            // clash in a row, or any other failure at once, is thrown.
            if (made.get() < 0 && (errno != EEXIST || attempt > 100)) throw_host_error(errno);
            fd = Descriptor(made.release());
        }
        // Until the rename the target is untouched, so a failure in here only costs the temporary
        // file, which the handler removes.
        try {
            write_all(fd.get(), bytes);
            struct stat old {};
            // The new file takes over the permission bits of the old one before it gets its name,
            // so it never appears there with others.
            if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) ::fchmod(fd.get(), old.st_mode & 07777);
            // The contents must reach the disk before the rename; otherwise a crash could leave
            // the target's name on an empty or partial file.
            if (::fsync(fd.get()) != 0) throw_host_error(errno);
            if (::renameat(dir_fd.get(), temp.c_str(), dir_fd.get(), path.back().c_str()) != 0) throw_host_error(errno);
        } catch (...) {
            ::unlinkat(dir_fd.get(), temp.c_str(), 0);
            throw;
        }
        ::fsync(dir_fd.get());  // the new name itself survives a crash
    }

private:
    // With root "/srv/data" the names A and B.TXT give "/srv/data/A/B.TXT"; with root "/" no
    // second slash is added. No names at all give the root itself.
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
        // readdir returns null both at the end and on failure; only errno tells them apart, so it
        // must be cleared first.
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

std::unique_ptr<Drive> make_directory_drive(char letter, std::string host_directory, std::optional<std::string> label) {
    return std::make_unique<DirectoryDrive>(letter, std::move(host_directory), std::move(label));
}

}  // namespace dos
