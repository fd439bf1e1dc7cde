// A FUSE file system for the end-to-end tests that fails chosen operations on chosen files, so
// that the program meets the errors a real disk gives, through the kernel: a failed write-back
// of a shared map, a failed fsync of a file or a directory, a failed close, rename or read. It is
// built only in the test tree; the shipped program knows nothing of it.
//
//   volswp_fault_fs [--fault OP:PATH:ERROR[:PASSED]]... [--log FILE] [--ready-fd N]
//                   [--writeback-cache] DIRECTORY
//
// It mounts itself over DIRECTORY and passes every operation through to what lay there before
// the mount (reached through a descriptor opened before it), except those a --fault names:
//   OP     write (every write, write-back of the page cache included), fsync, flush (a close),
//          rename (PATH is the name renamed from or to), fsyncdir, read;
//   PATH   relative to DIRECTORY, as "RA/FILES.RA" or "VOLSWP" (a directory);
//   ERROR  EIO or ENOSPC;
//   PASSED how many of those operations go through before the fault meets the next (default 0):
//          "rename:VOLSWP/disks.vsw:EIO:1" fails the second replacement of disks.vsw.
// --log appends a line for each operation that changes a file or forces it to the disk, in
// order: "write RA/FILES.RA" (a write() of the program), "write-back RA/FILES.RA" (pages of the
// page cache), "fsync", "fsyncdir", "flush", "rename" (the name renamed to), "create",
// "unlink", each with " failed EIO" (or ENOSPC) where a fault met it, and "read" where one did.
// An open file is known by its name, renames included.
// --writeback-cache: the kernel keeps the program's write() calls too in the page cache and
// writes them back later, as it does for a shared map's pages in either case.
// --ready-fd: a byte is written to descriptor N, which is then closed, once the mount is in
// place. The file system ends when it is unmounted or given SIGTERM.

#define FUSE_USE_VERSION 35

#include <dirent.h>
#include <fcntl.h>
#include <fuse.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace {

struct Fault {
    std::string op;
    std::string path;
    int error = 0;
    long passed = 0;  // still to go through
};

struct Open;

struct State {
    int base = -1;  // the directory under the mount
    std::vector<Fault> faults;
    bool writeback_cache = false;
    int log = -1;
    std::mutex lock;  // of the log and of the open files
    std::set<Open*> open_files;
};

State state;

// FUSE gives "/RA/FILES.RA"; the directory under the mount takes "RA/FILES.RA", or "." for
// its root.
const char* relative(const char* path) {
    if (path == nullptr) return nullptr;
    while (*path == '/') ++path;
    return *path != '\0' ? path : ".";
}

const char* error_name(int error) { return error == ENOSPC ? "ENOSPC" : "EIO"; }

void log_operation(const char* op, const char* path, int failed) {
    if (state.log < 0) return;
    std::string line = std::string(op) + " " + (path != nullptr ? path : "?");
    if (failed != 0) line += std::string(" failed ") + error_name(failed);
    line += "\n";
    const std::lock_guard<std::mutex> hold(state.lock);
    if (::write(state.log, line.data(), line.size()) < 0) {
        // Nothing to tell it to: the test finds the line missing.
    }
}

// The error of the fault for this operation on this path, else 0.
int fault_for(const char* op, const char* path) {
    if (path == nullptr) return 0;
    for (Fault& f : state.faults) {
        if (f.op != op || f.path != path) continue;
        if (f.passed == 0) return f.error;
        --f.passed;
    }
    return 0;
}

// An open file: its descriptor and its name (FUSE gives an open file's operations no name).
struct Open {
    int fd;
    std::string path;
};

struct OpenDirectory {
    DIR* dir;
    std::string path;
};

Open& open_of(fuse_file_info* fi) { return *reinterpret_cast<Open*>(fi->fh); }

const char* name_of(const char* path, fuse_file_info* fi) {
    if (path != nullptr) return relative(path);
    return fi != nullptr ? open_of(fi).path.c_str() : nullptr;
}

int result(int r) { return r < 0 ? -errno : 0; }

void* fs_init(fuse_conn_info* conn, fuse_config* cfg) {
    // Inode numbers of the files underneath: the program compares a descriptor's with a name's.
    cfg->use_ino = 1;
    // A removed file that is still open is removed, not hidden under another name.
    cfg->hard_remove = 1;
    cfg->nullpath_ok = 1;
    // Pages are cached as on a disk, so that a shared map works and is written back.
    cfg->direct_io = 0;
    if (state.writeback_cache) conn->want |= FUSE_CAP_WRITEBACK_CACHE;
    else conn->want &= ~FUSE_CAP_WRITEBACK_CACHE;
    return nullptr;
}

int fs_getattr(const char* path, struct stat* st, fuse_file_info* fi) {
    if (fi != nullptr) return result(::fstat(open_of(fi).fd, st));
    return result(::fstatat(state.base, relative(path), st, AT_SYMLINK_NOFOLLOW));
}

int fs_access(const char* path, int mask) { return result(::faccessat(state.base, relative(path), mask, 0)); }

int fs_readlink(const char* path, char* buffer, size_t size) {
    const ssize_t n = ::readlinkat(state.base, relative(path), buffer, size - 1);
    if (n < 0) return -errno;
    buffer[n] = '\0';
    return 0;
}

int fs_mkdir(const char* path, mode_t mode) { return result(::mkdirat(state.base, relative(path), mode)); }

int fs_unlink(const char* path) {
    log_operation("unlink", relative(path), 0);
    return result(::unlinkat(state.base, relative(path), 0));
}

int fs_rmdir(const char* path) { return result(::unlinkat(state.base, relative(path), AT_REMOVEDIR)); }

int fs_symlink(const char* target, const char* path) { return result(::symlinkat(target, state.base, relative(path))); }

int fs_rename(const char* from, const char* to, unsigned int flags) {
    if (flags != 0) return -EINVAL;
    int error = fault_for("rename", relative(to));
    if (error == 0) error = fault_for("rename", relative(from));
    log_operation("rename", relative(to), error);
    if (error != 0) return -error;
    if (::renameat(state.base, relative(from), state.base, relative(to)) != 0) return -errno;
    const std::string old_name = relative(from);
    const std::lock_guard<std::mutex> hold(state.lock);
    for (Open* open : state.open_files) {
        const std::string& name = open->path;
        if (name == old_name || (name.size() > old_name.size() && name.starts_with(old_name + "/")))
            open->path = relative(to) + name.substr(old_name.size());
    }
    return 0;
}

int fs_link(const char* from, const char* to) {
    return result(::linkat(state.base, relative(from), state.base, relative(to), 0));
}

int fs_chmod(const char* path, mode_t mode, fuse_file_info* fi) {
    if (fi != nullptr) return result(::fchmod(open_of(fi).fd, mode));
    return result(::fchmodat(state.base, relative(path), mode, 0));
}

int fs_chown(const char* path, uid_t uid, gid_t gid, fuse_file_info* fi) {
    if (fi != nullptr) return result(::fchown(open_of(fi).fd, uid, gid));
    return result(::fchownat(state.base, relative(path), uid, gid, AT_SYMLINK_NOFOLLOW));
}

int fs_truncate(const char* path, off_t size, fuse_file_info* fi) {
    if (fi != nullptr) return result(::ftruncate(open_of(fi).fd, size));
    const int fd = ::openat(state.base, relative(path), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return -errno;
    const int r = result(::ftruncate(fd, size));
    ::close(fd);
    return r;
}

int fs_utimens(const char* path, const struct timespec times[2], fuse_file_info* fi) {
    if (fi != nullptr) return result(::futimens(open_of(fi).fd, times));
    return result(::utimensat(state.base, relative(path), times, AT_SYMLINK_NOFOLLOW));
}

int keep_open(const char* path, int fd, fuse_file_info* fi) {
    if (fd < 0) return -errno;
    Open* open = new Open{fd, relative(path)};
    fi->fh = reinterpret_cast<std::uint64_t>(open);
    const std::lock_guard<std::mutex> hold(state.lock);
    state.open_files.insert(open);
    return 0;
}

int fs_create(const char* path, mode_t mode, fuse_file_info* fi) {
    log_operation("create", relative(path), 0);
    return keep_open(path, ::openat(state.base, relative(path), fi->flags | O_CLOEXEC, mode), fi);
}

int fs_open(const char* path, fuse_file_info* fi) {
    return keep_open(path, ::openat(state.base, relative(path), fi->flags | O_CLOEXEC), fi);
}

int fs_read(const char* path, char* buffer, size_t size, off_t offset, fuse_file_info* fi) {
    if (const int error = fault_for("read", name_of(path, fi))) {
        log_operation("read", name_of(path, fi), error);
        return -error;
    }
    const ssize_t n = ::pread(open_of(fi).fd, buffer, size, offset);
    return n < 0 ? -errno : static_cast<int>(n);
}

int fs_write(const char* path, const char* buffer, size_t size, off_t offset, fuse_file_info* fi) {
    const char* name = name_of(path, fi);
    const int error = fault_for("write", name);
    log_operation(fi->writepage != 0 ? "write-back" : "write", name, error);
    if (error != 0) return -error;
    const ssize_t n = ::pwrite(open_of(fi).fd, buffer, size, offset);
    return n < 0 ? -errno : static_cast<int>(n);
}

int fs_statfs(const char*, struct statvfs* st) { return result(::fstatvfs(state.base, st)); }

int fs_flush(const char* path, fuse_file_info* fi) {
    const char* name = name_of(path, fi);
    const int error = fault_for("flush", name);
    log_operation("flush", name, error);
    if (error != 0) return -error;
    // What the file system underneath does at a close, without closing the descriptor that
    // other descriptors of the program's may still share.
    const int copy = ::dup(open_of(fi).fd);
    if (copy < 0) return -errno;
    return result(::close(copy));
}

int fs_release(const char*, fuse_file_info* fi) {
    Open* open = &open_of(fi);
    {
        const std::lock_guard<std::mutex> hold(state.lock);
        state.open_files.erase(open);
    }
    ::close(open->fd);
    delete open;
    return 0;
}

int fs_fsync(const char* path, int datasync, fuse_file_info* fi) {
    const char* name = name_of(path, fi);
    const int error = fault_for("fsync", name);
    log_operation("fsync", name, error);
    if (error != 0) return -error;
    return result(datasync != 0 ? ::fdatasync(open_of(fi).fd) : ::fsync(open_of(fi).fd));
}

int fs_opendir(const char* path, fuse_file_info* fi) {
    const int fd = ::openat(state.base, relative(path), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -errno;
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        const int error = errno;
        ::close(fd);
        return -error;
    }
    fi->fh = reinterpret_cast<std::uint64_t>(new OpenDirectory{dir, relative(path)});
    return 0;
}

OpenDirectory& directory_of(fuse_file_info* fi) { return *reinterpret_cast<OpenDirectory*>(fi->fh); }
DIR* dir_of(fuse_file_info* fi) { return directory_of(fi).dir; }

int fs_readdir(const char*, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info* fi, fuse_readdir_flags) {
    DIR* dir = dir_of(fi);
    ::rewinddir(dir);
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        struct stat st {};
        st.st_ino = entry->d_ino;
        st.st_mode = static_cast<mode_t>(DTTOIF(entry->d_type));
        if (fill(buffer, entry->d_name, &st, 0, static_cast<fuse_fill_dir_flags>(0)) != 0) break;
    }
    return -errno;
}

int fs_releasedir(const char*, fuse_file_info* fi) {
    OpenDirectory* open = &directory_of(fi);
    ::closedir(open->dir);
    delete open;
    return 0;
}

int fs_fsyncdir(const char* path, int datasync, fuse_file_info* fi) {
    const char* name = path != nullptr ? relative(path) : directory_of(fi).path.c_str();
    const int error = fault_for("fsyncdir", name);
    log_operation("fsyncdir", name, error);
    if (error != 0) return -error;
    const int fd = ::dirfd(dir_of(fi));
    return result(datasync != 0 ? ::fdatasync(fd) : ::fsync(fd));
}

fuse_operations operations() {
    fuse_operations ops{};
    ops.init = fs_init;
    ops.getattr = fs_getattr;
    ops.access = fs_access;
    ops.readlink = fs_readlink;
    ops.mkdir = fs_mkdir;
    ops.unlink = fs_unlink;
    ops.rmdir = fs_rmdir;
    ops.symlink = fs_symlink;
    ops.rename = fs_rename;
    ops.link = fs_link;
    ops.chmod = fs_chmod;
    ops.chown = fs_chown;
    ops.truncate = fs_truncate;
    ops.utimens = fs_utimens;
    ops.create = fs_create;
    ops.open = fs_open;
    ops.read = fs_read;
    ops.write = fs_write;
    ops.statfs = fs_statfs;
    ops.flush = fs_flush;
    ops.release = fs_release;
    ops.fsync = fs_fsync;
    ops.opendir = fs_opendir;
    ops.readdir = fs_readdir;
    ops.releasedir = fs_releasedir;
    ops.fsyncdir = fs_fsyncdir;
    return ops;
}

// OP:PATH:ERROR[:PASSED]; a path holds no colon.
bool parse_fault(const std::string& text, Fault& fault) {
    std::vector<std::string> fields;
    for (std::size_t from = 0;;) {
        const std::size_t colon = text.find(':', from);
        fields.push_back(text.substr(from, colon - from));
        if (colon == std::string::npos) break;
        from = colon + 1;
    }
    if (fields.size() != 3 && fields.size() != 4) return false;
    fault.op = fields[0];
    fault.path = fields[1];
    const std::string& error = fields[2];
    if (fields.size() == 4) {
        char* end = nullptr;
        fault.passed = std::strtol(fields[3].c_str(), &end, 10);
        if (fields[3].empty() || *end != '\0' || fault.passed < 0) return false;
    }
    fault.error = error == "EIO" ? EIO : error == "ENOSPC" ? ENOSPC : 0;
    const char* ops[] = {"write", "fsync", "flush", "rename", "fsyncdir", "read"};
    bool known = false;
    for (const char* op : ops) known = known || fault.op == op;
    return known && fault.error != 0 && !fault.path.empty();
}

int usage() {
    std::fputs(
        "usage: volswp_fault_fs [--fault OP:PATH:EIO|ENOSPC[:PASSED]]... [--log FILE] [--ready-fd N] "
        "[--writeback-cache] DIRECTORY\n",
        stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string directory;
    int ready_fd = -1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--fault" && i + 1 < argc) {
            Fault fault;
            if (!parse_fault(argv[++i], fault)) return usage();
            state.faults.push_back(fault);
        } else if (arg == "--log" && i + 1 < argc) {
            state.log = ::open(argv[++i], O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
            if (state.log < 0) return std::perror(argv[i]), 1;
        } else if (arg == "--writeback-cache") {
            state.writeback_cache = true;
        } else if (arg == "--ready-fd" && i + 1 < argc) {
            ready_fd = std::atoi(argv[++i]);
        } else if (directory.empty() && arg.rfind("--", 0) != 0) {
            directory = arg;
        } else {
            return usage();
        }
    }
    if (directory.empty()) return usage();
    state.base = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (state.base < 0) return std::perror(directory.c_str()), 1;

    char name[] = "volswp_fault_fs";
    char* fuse_argv[] = {name, nullptr};
    fuse_args args = FUSE_ARGS_INIT(1, fuse_argv);
    const fuse_operations ops = operations();
    fuse* fs = fuse_new(&args, &ops, sizeof ops, nullptr);
    if (fs == nullptr) return 1;
    if (fuse_mount(fs, directory.c_str()) != 0) {
        fuse_destroy(fs);
        return 1;
    }
    fuse_session* session = fuse_get_session(fs);
    fuse_set_signal_handlers(session);
    if (ready_fd >= 0) {
        const char byte = 'm';
        if (::write(ready_fd, &byte, 1) != 1) std::perror("ready-fd");
        ::close(ready_fd);
    }
    // One request at a time: the log keeps the kernel's order.
    const int r = fuse_loop(fs);
    fuse_remove_signal_handlers(session);
    fuse_unmount(fs);
    fuse_destroy(fs);
    return r == 0 ? 0 : 1;
}
