// A fault injector for the end-to-end tests, loaded into the program under test with
// LD_PRELOAD. It is built only in the test tree; the shipped program knows nothing of it.
//
// It counts every operation that changes a regular file (write, pwrite, writev, rename,
// unlink, an open that creates or truncates, a map of it shared for writing) and, driven by
// the environment:
//   VOLSWP_SHIM_SIGNAL_AT=N[:SIG]  raises SIG (default SIGKILL) just before operation N (from 1);
//   VOLSWP_SHIM_COUNT=PATH         writes the number of operations to PATH when the program ends;
//   VOLSWP_SHIM_ENOSPC=TEXT        writes to files whose host path contains TEXT fail with ENOSPC;
//   VOLSWP_SHIM_EACCES=TEXT        opens of paths that contain TEXT fail with EACCES (a name
//                                  opened in a directory descriptor counts with its directory);
//   VOLSWP_SHIM_EMFILE=TEXT        opens of paths that end in TEXT fail with EMFILE, as when the
//                                  process has no descriptor left;
//   VOLSWP_SHIM_NO_PROGRESS=TEXT   write(2) to files whose host path contains TEXT writes nothing
//                                  and returns 0;
//   VOLSWP_SHIM_EIO=TEXT           reads of files whose host path contains TEXT fail with EIO, and
//                                  their pages in a map cannot be read (SIGBUS when touched, as a
//                                  page the kernel fails to read gives);
//   VOLSWP_SHIM_JOURNAL=PATH       appends a line to PATH for each operation counted: its kind
//                                  (write, rename, unlink, create, map, fsync) and the host path
//                                  it changes (a rename's the path it renames to, an fsync's the
//                                  file or directory it forces to the disk);
//   VOLSWP_SHIM_EIO_MAPPED=TEXT    a map of a file whose host path contains TEXT cannot be read
//                                  (SIGBUS when touched), and from then on reads of the file fail
//                                  with EIO, as a sector that goes bad between a look and a store;
//   VOLSWP_SHIM_FSYNC_FAIL=E:TEXT  fsync and fdatasync of a file or directory whose host path ends
//                                  in TEXT fail with errno E (EIO or ENOSPC), as a failed
//                                  write-back is reported;
//   VOLSWP_SHIM_CLOSE_FAIL=E:TEXT  the same for close of a regular file (its descriptor is closed);
//   VOLSWP_SHIM_RENAME_FAIL=E:TEXT the same for a rename to a path that ends in TEXT (nothing renamed);
//   VOLSWP_SHIM_PAUSE_OPEN=TEXT    the first open of a path that contains TEXT first makes the
//                                  file VOLSWP_SHIM_PAUSE_DIR/paused, then waits (up to a minute)
//                                  for the file VOLSWP_SHIM_PAUSE_DIR/go: the test acts on the
//                                  world in a moment it chooses. The journal gets a line "pause"
//                                  with the path, so that the test can tell where the moment fell;
//   VOLSWP_SHIM_PAUSE_NTH=N        the pause comes at the Nth open that matches instead (from 1);
//   VOLSWP_SHIM_CLOCK=PATH         the program's sleeps (nanosleep, clock_nanosleep) return at
//                                  once, each moving the monotonic clocks that clock_gettime
//                                  reads forward by the time it would have slept (the time of day
//                                  stays as it is); when the program ends PATH holds the seconds
//                                  they moved, written only when they moved: a pause costs a test
//                                  no time, and its length is still seen on the program's clock.

#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

namespace {

long operations = 0;
long signal_at = -1;
int signal_number = SIGKILL;
const char* count_path = nullptr;
const char* enospc_text = nullptr;
const char* eacces_text = nullptr;
const char* emfile_text = nullptr;
const char* eio_text = nullptr;
const char* no_progress_text = nullptr;
const char* journal_path = nullptr;
const char* pause_open_text = nullptr;
const char* eio_mapped_text = nullptr;
bool mapped_unreadable = false;
// An errno and the end of the paths it fails, from "EIO:/FDB1.HDR".
struct Failure {
    int error = 0;
    const char* tail = nullptr;
};
Failure fsync_failure, close_failure, rename_failure;
const char* pause_dir = nullptr;
long pause_nth = 1;
long pause_matches = 0;
const char* clock_path = nullptr;
// How far the sleeps under VOLSWP_SHIM_CLOCK have moved the monotonic clocks, in nanoseconds.
long long clock_moved_ns = 0;
bool paused = false;
bool configured = false;

template <class F>
F next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

void configure() {
    if (configured) return;
    configured = true;
    if (const char* at = getenv("VOLSWP_SHIM_SIGNAL_AT")) {
        signal_at = strtol(at, nullptr, 10);
        if (const char* colon = strchr(at, ':')) signal_number = static_cast<int>(strtol(colon + 1, nullptr, 10));
    }
    count_path = getenv("VOLSWP_SHIM_COUNT");
    enospc_text = getenv("VOLSWP_SHIM_ENOSPC");
    eacces_text = getenv("VOLSWP_SHIM_EACCES");
    emfile_text = getenv("VOLSWP_SHIM_EMFILE");
    eio_text = getenv("VOLSWP_SHIM_EIO");
    no_progress_text = getenv("VOLSWP_SHIM_NO_PROGRESS");
    journal_path = getenv("VOLSWP_SHIM_JOURNAL");
    pause_open_text = getenv("VOLSWP_SHIM_PAUSE_OPEN");
    pause_dir = getenv("VOLSWP_SHIM_PAUSE_DIR");
    if (const char* nth = getenv("VOLSWP_SHIM_PAUSE_NTH")) pause_nth = strtol(nth, nullptr, 10);
    eio_mapped_text = getenv("VOLSWP_SHIM_EIO_MAPPED");
    clock_path = getenv("VOLSWP_SHIM_CLOCK");
    auto failure = [](const char* name) {
        Failure f;
        const char* text = getenv(name);
        if (!text) return f;
        if (strncmp(text, "EIO:", 4) == 0) f = {EIO, text + 4};
        else if (strncmp(text, "ENOSPC:", 7) == 0) f = {ENOSPC, text + 7};
        return f;
    };
    fsync_failure = failure("VOLSWP_SHIM_FSYNC_FAIL");
    close_failure = failure("VOLSWP_SHIM_CLOSE_FAIL");
    rename_failure = failure("VOLSWP_SHIM_RENAME_FAIL");
}

bool ends_with(const char* path, const char* tail) {
    if (!path || !tail || !*tail) return false;
    const size_t n = strlen(path), m = strlen(tail);
    return n >= m && strcmp(path + n - m, tail) == 0;
}

bool is_regular(int fd) {
    if (fd <= 2) return false;
    struct stat st;
    return fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

// One more operation that changes a file; the configured signal comes just before number N.
void count_operation() {
    configure();
    ++operations;
    if (operations == signal_at) raise(signal_number);
}

// The host path of an open descriptor; false when the kernel does not tell it.
bool fd_path(int fd, char (&target)[PATH_MAX + 1]) {
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, target, PATH_MAX);
    if (n <= 0) return false;
    target[n] = '\0';
    return true;
}

bool fd_path_contains(int fd, const char* text) {
    if (!text || !*text) return false;
    char target[PATH_MAX + 1];
    return fd_path(fd, target) && strstr(target, text) != nullptr;
}

// Straight through the system calls: the journal's own writes are no operations of the program.
void journal(const char* kind, const char* path) {
    configure();
    if (!journal_path || !*journal_path) return;
    char line[PATH_MAX * 2 + 32];
    const int n = snprintf(line, sizeof line, "%s %s\n", kind, path ? path : "?");
    if (n <= 0) return;
    const int saved = errno;
    const long fd = syscall(SYS_openat, AT_FDCWD, journal_path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd >= 0) {
        syscall(SYS_write, fd, line, static_cast<size_t>(n) < sizeof line ? static_cast<size_t>(n) : sizeof line - 1);
        syscall(SYS_close, fd);
    }
    errno = saved;
}

void journal_fd(const char* kind, int fd) {
    configure();
    if (!journal_path || !*journal_path) return;
    char target[PATH_MAX + 1];
    journal(kind, fd_path(fd, target) ? target : nullptr);
}

bool exists(const char* path) {
    struct stat st;
    return stat(path, &st) == 0;
}

// The handshake of VOLSWP_SHIM_PAUSE_OPEN, at the open that matches the Nth time.
void pause_at_open(const char* path) {
    configure();
    if (paused || !pause_open_text || !*pause_open_text || !pause_dir || !path || !strstr(path, pause_open_text))
        return;
    if (++pause_matches < pause_nth) return;
    paused = true;
    const int saved = errno;
    journal("pause", path);
    char name[PATH_MAX + 1];
    snprintf(name, sizeof name, "%s/paused", pause_dir);
    const long fd = syscall(SYS_openat, AT_FDCWD, name, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) syscall(SYS_close, fd);
    snprintf(name, sizeof name, "%s/go", pause_dir);
    const struct timespec tick = {0, 1000000};
    for (int i = 0; i < 60000 && !exists(name); ++i) syscall(SYS_nanosleep, &tick, nullptr);
    errno = saved;
}

// The path an openat names: a relative one joined to its directory's, so that the texts match
// whichever way the program opens a file.
struct AtPath {
    char text[PATH_MAX * 2 + 2];
    AtPath(int dir, const char* path) {
        text[0] = '\0';
        if (!path) return;
        char link[64], directory[PATH_MAX + 1];
        snprintf(link, sizeof link, "/proc/self/fd/%d", dir);
        const ssize_t n = path[0] == '/' || dir == AT_FDCWD ? -1 : readlink(link, directory, PATH_MAX);
        if (n <= 0) {
            snprintf(text, sizeof text, "%s", path);
            return;
        }
        directory[n] = '\0';
        snprintf(text, sizeof text, "%s/%s", directory, path);
    }
};

bool refused_open(const char* path) {
    configure();
    return eacces_text && *eacces_text && path && strstr(path, eacces_text) != nullptr;
}

bool out_of_descriptors(const char* path) {
    configure();
    if (!emfile_text || !*emfile_text || !path) return false;
    const size_t n = strlen(path), m = strlen(emfile_text);
    return n >= m && strcmp(path + n - m, emfile_text) == 0;
}

// Counts a write to a regular file; true when it must fail with ENOSPC.
bool before_write(int fd) {
    if (!is_regular(fd)) return false;
    count_operation();
    journal_fd("write", fd);
    return fd_path_contains(fd, enospc_text);
}

// True when a read of the file must fail with EIO.
bool failing_read(int fd) {
    configure();
    if (mapped_unreadable && is_regular(fd) && fd_path_contains(fd, eio_mapped_text)) return true;
    return eio_text && *eio_text && is_regular(fd) && fd_path_contains(fd, eio_text);
}

// The errno the operation on the descriptor must fail with, else 0.
int failing_on(const Failure& f, int fd) {
    configure();
    if (f.error == 0) return 0;
    char target[PATH_MAX + 1];
    return fd_path(fd, target) && ends_with(target, f.tail) ? f.error : 0;
}

bool opens_for_change(int flags) { return (flags & (O_CREAT | O_TRUNC)) != 0; }

bool clock_moves() {
    configure();
    return clock_path && *clock_path;
}

// The clocks a sleep moves: those that count from boot, not the time of day.
bool is_monotonic(clockid_t clock) {
    return clock == CLOCK_MONOTONIC || clock == CLOCK_MONOTONIC_RAW || clock == CLOCK_MONOTONIC_COARSE ||
           clock == CLOCK_BOOTTIME;
}

constexpr long long nanoseconds_per_second = 1000000000LL;

bool valid(const struct timespec* t) {
    return t && t->tv_sec >= 0 && t->tv_nsec >= 0 && t->tv_nsec < nanoseconds_per_second;
}

long long nanoseconds(const struct timespec& t) {
    return static_cast<long long>(t.tv_sec) * nanoseconds_per_second + t.tv_nsec;
}

void move_clock(long long ns) {
    if (ns > 0) __atomic_add_fetch(&clock_moved_ns, ns, __ATOMIC_RELAXED);
}

// Straight through the system calls, as the journal's: no operation of the program.
void write_clock_moved() {
    const long long moved = __atomic_load_n(&clock_moved_ns, __ATOMIC_RELAXED);
    if (!clock_moves() || moved == 0) return;
    char line[64];
    const int n =
        snprintf(line, sizeof line, "%lld.%09lld\n", moved / nanoseconds_per_second, moved % nanoseconds_per_second);
    if (n <= 0) return;
    const long fd = syscall(SYS_openat, AT_FDCWD, clock_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    syscall(SYS_write, fd, line, static_cast<size_t>(n));
    syscall(SYS_close, fd);
}

struct Report {
    ~Report() {
        write_clock_moved();
        if (!count_path) return;
        if (FILE* f = fopen(count_path, "w")) {
            fprintf(f, "%ld\n", operations);
            fclose(f);
        }
    }
} report;

}  // namespace

extern "C" {

ssize_t write(int fd, const void* buf, size_t n) {
    static auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
    if (before_write(fd)) return errno = ENOSPC, -1;
    if (n > 0 && is_regular(fd) && fd_path_contains(fd, no_progress_text)) return 0;
    return real(fd, buf, n);
}

ssize_t pwrite(int fd, const void* buf, size_t n, off_t offset) {
    static auto real = next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    if (before_write(fd)) return errno = ENOSPC, -1;
    return real(fd, buf, n, offset);
}

ssize_t pwrite64(int fd, const void* buf, size_t n, off_t offset) {
    static auto real = next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite64");
    if (before_write(fd)) return errno = ENOSPC, -1;
    return real(fd, buf, n, offset);
}

ssize_t writev(int fd, const struct iovec* iov, int count) {
    static auto real = next<ssize_t (*)(int, const struct iovec*, int)>("writev");
    if (before_write(fd)) return errno = ENOSPC, -1;
    return real(fd, iov, count);
}

ssize_t pwritev(int fd, const struct iovec* iov, int count, off_t offset) {
    static auto real = next<ssize_t (*)(int, const struct iovec*, int, off_t)>("pwritev");
    if (before_write(fd)) return errno = ENOSPC, -1;
    return real(fd, iov, count, offset);
}

ssize_t read(int fd, void* buf, size_t n) {
    static auto real = next<ssize_t (*)(int, void*, size_t)>("read");
    if (failing_read(fd)) return errno = EIO, -1;
    return real(fd, buf, n);
}

ssize_t pread(int fd, void* buf, size_t n, off_t offset) {
    static auto real = next<ssize_t (*)(int, void*, size_t, off_t)>("pread");
    if (failing_read(fd)) return errno = EIO, -1;
    return real(fd, buf, n, offset);
}

ssize_t pread64(int fd, void* buf, size_t n, off_t offset) {
    static auto real = next<ssize_t (*)(int, void*, size_t, off_t)>("pread64");
    if (failing_read(fd)) return errno = EIO, -1;
    return real(fd, buf, n, offset);
}

int rename(const char* from, const char* to) {
    static auto real = next<int (*)(const char*, const char*)>("rename");
    count_operation();
    const AtPath target(AT_FDCWD, to);
    journal("rename", target.text);
    if (rename_failure.error != 0 && ends_with(target.text, rename_failure.tail))
        return errno = rename_failure.error, -1;
    return real(from, to);
}

int renameat(int from_dir, const char* from, int to_dir, const char* to) {
    static auto real = next<int (*)(int, const char*, int, const char*)>("renameat");
    count_operation();
    const AtPath target(to_dir, to);
    journal("rename", target.text);
    if (rename_failure.error != 0 && ends_with(target.text, rename_failure.tail))
        return errno = rename_failure.error, -1;
    return real(from_dir, from, to_dir, to);
}

int fsync(int fd) {
    static auto real = next<int (*)(int)>("fsync");
    journal_fd("fsync", fd);
    if (const int error = failing_on(fsync_failure, fd)) return errno = error, -1;
    return real(fd);
}

int fdatasync(int fd) {
    static auto real = next<int (*)(int)>("fdatasync");
    journal_fd("fsync", fd);
    if (const int error = failing_on(fsync_failure, fd)) return errno = error, -1;
    return real(fd);
}

// The descriptor is closed all the same, as Linux does whatever close reports.
int close(int fd) {
    static auto real = next<int (*)(int)>("close");
    const int error = is_regular(fd) ? failing_on(close_failure, fd) : 0;
    const int result = real(fd);
    if (error != 0) return errno = error, -1;
    return result;
}

int unlink(const char* path) {
    static auto real = next<int (*)(const char*)>("unlink");
    count_operation();
    journal("unlink", path);
    return real(path);
}

int unlinkat(int dir, const char* path, int flags) {
    static auto real = next<int (*)(int, const char*, int)>("unlinkat");
    count_operation();
    journal("unlink", AtPath(dir, path).text);
    return real(dir, path, flags);
}

int open(const char* path, int flags, ...) {
    static auto real = next<int (*)(const char*, int, ...)>("open");
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list ap;
        va_start(ap, flags);
        mode = static_cast<mode_t>(va_arg(ap, int));
        va_end(ap);
    }
    pause_at_open(path);
    if (refused_open(path)) return errno = EACCES, -1;
    if (out_of_descriptors(path)) return errno = EMFILE, -1;
    if (opens_for_change(flags)) count_operation(), journal("create", path);
    return real(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    static auto real = next<int (*)(const char*, int, ...)>("open64");
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list ap;
        va_start(ap, flags);
        mode = static_cast<mode_t>(va_arg(ap, int));
        va_end(ap);
    }
    pause_at_open(path);
    if (refused_open(path)) return errno = EACCES, -1;
    if (out_of_descriptors(path)) return errno = EMFILE, -1;
    if (opens_for_change(flags)) count_operation(), journal("create", path);
    return real(path, flags, mode);
}

int openat(int dir, const char* path, int flags, ...) {
    static auto real = next<int (*)(int, const char*, int, ...)>("openat");
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list ap;
        va_start(ap, flags);
        mode = static_cast<mode_t>(va_arg(ap, int));
        va_end(ap);
    }
    const AtPath full(dir, path);
    pause_at_open(full.text);
    if (refused_open(full.text)) return errno = EACCES, -1;
    if (out_of_descriptors(full.text)) return errno = EMFILE, -1;
    if (opens_for_change(flags)) count_operation(), journal("create", full.text);
    return real(dir, path, flags, mode);
}

int openat64(int dir, const char* path, int flags, ...) {
    static auto real = next<int (*)(int, const char*, int, ...)>("openat64");
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list ap;
        va_start(ap, flags);
        mode = static_cast<mode_t>(va_arg(ap, int));
        va_end(ap);
    }
    const AtPath full(dir, path);
    pause_at_open(full.text);
    if (refused_open(full.text)) return errno = EACCES, -1;
    if (out_of_descriptors(full.text)) return errno = EMFILE, -1;
    if (opens_for_change(flags)) count_operation(), journal("create", full.text);
    return real(dir, path, flags, mode);
}

// Called straight through the system call: looking the C library's up could allocate, which
// maps memory, which would come back here.
void* mmap(void* addr, size_t length, int prot, int flags, int fd, off_t offset) {
    int mapped_fd = fd;
    if ((flags & MAP_ANONYMOUS) == 0 && is_regular(fd)) {
        if ((flags & MAP_SHARED) != 0 && (prot & PROT_WRITE) != 0) count_operation(), journal_fd("map", fd);
        configure();
        if (fd_path_contains(fd, eio_mapped_text)) mapped_unreadable = true;
        // An empty file in the file's place: every page of the map lies past its end.
        if (failing_read(fd)) mapped_fd = static_cast<int>(syscall(SYS_memfd_create, "unreadable", 0));
        if (mapped_fd < 0) return errno = EIO, MAP_FAILED;
    }
    const long at = syscall(SYS_mmap, addr, length, prot, flags, mapped_fd, offset);
    const int saved = errno;
    if (mapped_fd != fd) close(mapped_fd);
    errno = saved;
    return reinterpret_cast<void*>(at);
}

void* mmap64(void* addr, size_t length, int prot, int flags, int fd, off_t offset) {
    return mmap(addr, length, prot, flags, fd, offset);
}

// The C library opens a stream's file inside itself, past the functions above.
FILE* fopen(const char* path, const char* mode) {
    static auto real = next<FILE* (*)(const char*, const char*)>("fopen");
    pause_at_open(path);
    return real(path, mode);
}

FILE* fopen64(const char* path, const char* mode) {
    static auto real = next<FILE* (*)(const char*, const char*)>("fopen64");
    pause_at_open(path);
    return real(path, mode);
}

DIR* opendir(const char* path) {
    static auto real = next<DIR* (*)(const char*)>("opendir");
    if (refused_open(path)) return errno = EACCES, nullptr;
    if (out_of_descriptors(path)) return errno = EMFILE, nullptr;
    return real(path);
}

int clock_gettime(clockid_t clock, struct timespec* t) {
    static auto real = next<int (*)(clockid_t, struct timespec*)>("clock_gettime");
    const int result = real(clock, t);
    if (result != 0 || !is_monotonic(clock) || !clock_moves()) return result;
    const long long now = nanoseconds(*t) + __atomic_load_n(&clock_moved_ns, __ATOMIC_RELAXED);
    t->tv_sec = static_cast<time_t>(now / nanoseconds_per_second);
    t->tv_nsec = static_cast<long>(now % nanoseconds_per_second);
    return 0;
}

int nanosleep(const struct timespec* wanted, struct timespec* left) {
    if (!clock_moves() || !valid(wanted)) return static_cast<int>(syscall(SYS_nanosleep, wanted, left));
    move_clock(nanoseconds(*wanted));
    if (left) *left = {0, 0};
    return 0;
}

// Returns the error number, as the C library's does. A sleep until a time of day is real.
int clock_nanosleep(clockid_t clock, int flags, const struct timespec* wanted, struct timespec* left) {
    static auto real = next<int (*)(clockid_t, int, const struct timespec*, struct timespec*)>("clock_nanosleep");
    if (!clock_moves() || !valid(wanted) || !(is_monotonic(clock) || (flags & TIMER_ABSTIME) == 0))
        return real(clock, flags, wanted, left);
    if ((flags & TIMER_ABSTIME) == 0) {
        move_clock(nanoseconds(*wanted));
        if (left) *left = {0, 0};
        return 0;
    }
    struct timespec now;
    clock_gettime(clock, &now);
    move_clock(nanoseconds(*wanted) - nanoseconds(now));
    return 0;
}

}  // extern "C"
