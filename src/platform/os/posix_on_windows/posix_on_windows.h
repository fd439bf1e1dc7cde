#pragma once
// The POSIX calls that the host's file code makes, answered by the wide-character Windows API,
// so that the same sources serve both systems. Force-included before anything else in every
// source of platform/ on Windows (and only there): the system's own headers are read first,
// then the names that Windows lacks or has in a narrower form are given.
//
// Paths are UTF-8 as everywhere in the program; each is made UTF-16 for the call, with the
// long-path prefix where it is long. Descriptors are the C runtime's, over handles opened
// sharing reads, writes and deletes, so that a file another run holds open can still be
// replaced whole. A descriptor of a directory remembers its path for the *at calls.

// The runtime's narrow, code-page forms of the POSIX names (open, stat, access, getcwd, ...)
// are left out: the ones below take UTF-8.
#ifndef NO_OLDNAMES
#define NO_OLDNAMES 1
#endif
#ifndef _POSIX_THREAD_SAFE_FUNCTIONS
#define _POSIX_THREAD_SAFE_FUNCTIONS 200112L
#endif

#include <stdint.h>
#include <sys/types.h>

typedef _pid_t pid_t;
typedef int64_t off_t;
typedef _mode_t mode_t;
typedef uint64_t dev_t;
typedef uint64_t ino_t;

#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <pthread.h>
#include <setjmp.h>
#include <signal.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#define O_RDONLY _O_RDONLY
#define O_WRONLY _O_WRONLY
#define O_RDWR _O_RDWR
#define O_APPEND _O_APPEND
#define O_CREAT _O_CREAT
#define O_TRUNC _O_TRUNC
#define O_EXCL _O_EXCL
#define S_IFMT _S_IFMT
#define S_IFDIR _S_IFDIR
#define S_IFCHR _S_IFCHR
#define S_IFIFO _S_IFIFO
#define S_IFREG _S_IFREG
#define S_ISDIR(m) (((m)&S_IFMT) == S_IFDIR)
#define S_ISREG(m) (((m)&S_IFMT) == S_IFREG)
#define S_ISCHR(m) (((m)&S_IFMT) == S_IFCHR)
#define S_ISFIFO(m) (((m)&S_IFMT) == S_IFIFO)
#ifndef F_OK
#define F_OK 0
#define W_OK 2
#define R_OK 4
#endif
#ifdef __cplusplus
#include <string>
#endif

// Errors Windows' C runtime has no number for.
#ifndef ENOMEDIUM
#define ENOMEDIUM 200
#endif
#ifndef EDQUOT
#define EDQUOT 201
#endif

// Open flags of POSIX beyond the runtime's.
#define O_DIRECTORY 0x200000
#define O_NOFOLLOW 0
#define O_NOCTTY 0
#define O_NONBLOCK 0
#define O_CLOEXEC _O_NOINHERIT
#define AT_FDCWD (-100)
#define AT_SYMLINK_NOFOLLOW 0x100
#define AT_REMOVEDIR 0x200
#define AT_EACCESS 0x200

#ifndef S_IFLNK
#define S_IFLNK 0xA000
#endif
#ifndef S_IFSOCK
#define S_IFSOCK 0xC000
#endif
#ifndef S_ISLNK
#define S_ISLNK(m) (((m)&S_IFMT) == S_IFLNK)
#endif
#ifndef S_ISSOCK
#define S_ISSOCK(m) (((m)&S_IFMT) == S_IFSOCK)
#endif
#ifndef S_ISBLK
#define S_ISBLK(m) 0
#endif
#ifndef S_IWOTH
#define S_IWOTH 0002
#endif
#ifndef X_OK
#define X_OK 1
#endif

#define SYNC_FILE_RANGE_WRITE 2
#define LOCK_SH 1
#define LOCK_EX 2
#define LOCK_NB 4
#define LOCK_UN 8
#ifndef EWOULDBLOCK
#define EWOULDBLOCK EAGAIN
#endif

#define PROT_READ 1
#define PROT_WRITE 2
#define MAP_SHARED 1
#define MAP_FAILED (reinterpret_cast<void*>(-1))
#define MADV_POPULATE_WRITE 23
#define _SC_PAGESIZE 30

#define FNM_PERIOD 4
#ifndef NAME_MAX
#define NAME_MAX 255
#endif

// A file's identity, size and times as POSIX gives them: the volume's serial number and the
// file's 64-bit index, which Windows' own stat leaves out.
struct stat {
    uint64_t st_dev;
    uint64_t st_ino;
    unsigned st_mode;
    unsigned st_nlink;
    uint64_t st_rdev;
    int64_t st_size;
    struct timespec st_mtim;
    struct timespec st_ctim;
    time_t st_mtime;
};
int stat(const char* path, struct stat*);
int fstat(int fd, struct stat*);
int lstat(const char* path, struct stat*);
int fstatat(int dir_fd, const char* name, struct stat*, int flags);

// open(2) by UTF-8 path; the runtime's own narrow open stays for two arguments of other types.
int open(const char* path, int flags, int mode = 0);
int close(int fd);
ssize_t read(int fd, void* into, size_t n);
ssize_t write(int fd, const void* bytes, size_t n);
int unlink(const char* path);
int openat(int dir_fd, const char* name, int flags, int mode = 0);
ssize_t pread(int fd, void* into, size_t n, int64_t offset);
ssize_t pwrite(int fd, const void* bytes, size_t n, int64_t offset);
int fsync(int fd);
#undef ftruncate
#define ftruncate volswp_ftruncate
int volswp_ftruncate(int fd, int64_t length);
int sync_file_range(int fd, int64_t offset, int64_t n, unsigned flags);
int fchmod(int fd, unsigned mode);
int flock(int fd, int operation);
int unlinkat(int dir_fd, const char* name, int flags);
int renameat(int old_dir_fd, const char* old_name, int new_dir_fd, const char* new_name);
int faccessat(int dir_fd, const char* name, int mode, int flags);
int access(const char* path, int mode);
char* realpath(const char* path, char* resolved);
char* getcwd(char* buffer, size_t size);
long sysconf(int name);
int fnmatch(const char* pattern, const char* text, int flags);
void* mmap(void* address, size_t length, int protection, int flags, int fd, int64_t offset);
int munmap(void* address, size_t length);
int madvise(void* address, size_t length, int advice);
inline time_t timegm(struct tm* parts) { return _mkgmtime(parts); }

struct statvfs {
    unsigned long f_bavail;
    unsigned long f_frsize;
};
int statvfs(const char* path, struct statvfs*);
struct statfs {
    long f_type;
};
int statfs(const char* path, struct statfs*);

// The descriptors a process may hold: the C runtime's table of low-level descriptors, which
// every file of this layer takes one of, has 2,048 places (msvcrt's own limit).
#define RLIMIT_NOFILE 7
#define RLIM_INFINITY (~0ULL)
using rlim_t = unsigned long long;
struct rlimit {
    rlim_t rlim_cur;
    rlim_t rlim_max;
};
inline int getrlimit(int, struct rlimit* limit) {
    limit->rlim_cur = limit->rlim_max = 2048;
    return 0;
}

// Directory streams over FindFirstFileW, names in UTF-8.
#define DT_UNKNOWN 0
#define DT_DIR 4
#define DT_REG 8
#define DT_LNK 10
struct dirent {
    unsigned char d_type;
    char d_name[1024];
};
struct volswp_dir;
typedef struct volswp_dir DIR;
DIR* opendir(const char* path);
DIR* fdopendir(int fd);
struct dirent* readdir(DIR*);
void rewinddir(DIR*);
int closedir(DIR*);
int dirfd(DIR*);

inline unsigned major(uint64_t device) { return static_cast<unsigned>(device >> 16); }
inline unsigned minor(uint64_t device) { return static_cast<unsigned>(device & 0xFFFF); }

// Pseudo file systems of Linux: none on Windows.
#define PROC_SUPER_MAGIC 0x9fa0
#define SYSFS_MAGIC 0x62656572
#define DEVPTS_SUPER_MAGIC 0x1cd1
#define CGROUP_SUPER_MAGIC 0x27e0eb
#define CGROUP2_SUPER_MAGIC 0x63677270
#define DEBUGFS_MAGIC 0x64626720
#define TRACEFS_MAGIC 0x74726163
#define SECURITYFS_MAGIC 0x73636673
#define BPF_FS_MAGIC ((long)0xcafe4a11)

#ifdef __cplusplus
namespace os::windows {
// UTF-8 to UTF-16 and back; the wide form of a host path, absolute and with the long-path
// prefix.
std::wstring wide(const std::string& text);
std::string narrow(const std::wstring& text);
std::wstring wide_path(const std::string& path);
// The process's environment (NAME=value, then a null) and its arguments (argc set), as
// Windows keeps them, in UTF-16, made UTF-8: what main gets is in the code page.
char** utf8_environment();
char** utf8_arguments(int& argc);
// A handle that lives as long as the descriptor `fd`: closed with it.
void attach_handle(int fd, void* handle);
void* attached_handle(int fd);
// The errno of a Windows error code.
int errno_of(unsigned long windows_error);
}  // namespace os::windows
#endif
