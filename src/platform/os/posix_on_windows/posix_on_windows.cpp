// The POSIX calls of posix_on_windows.h over the wide-character Windows API.

#include "posix_on_windows.h"

#include <windows.h>

#include <shellapi.h>
#include <winioctl.h>

#include <cstring>
#include <cwchar>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace os::windows {

// Asks for the length first, then converts into a string of just that size. The byte count is
// passed in, so no ending null is counted or written. Empty text returns early because the API
// refuses a length of 0.
std::wstring wide(const std::string& text) {
    if (text.empty()) return {};
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

std::string narrow(const std::wstring& text) {
    if (text.empty()) return {};
    const int n =
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::wstring wide_path(const std::string& path) {
    std::wstring w = wide(path);
    for (auto& c : w)
        if (c == L'/') c = L'\\';
    if (w.empty() || w.starts_with(L"\\\\?\\") || w.starts_with(L"\\\\.\\")) return w;
    // Without a buffer the call returns the size with the ending null; the second call returns the
    // length without it, which the resize cuts to.
    const DWORD n = ::GetFullPathNameW(w.c_str(), 0, nullptr, nullptr);
    if (n == 0) return w;
    std::wstring full(n, L'\0');
    const DWORD got = ::GetFullPathNameW(w.c_str(), n, full.data(), nullptr);
    full.resize(got);
    // Past MAX_PATH only the prefixed form reaches the file.
    if (full.size() < 240) return full;
    // A share's two leading backslashes give way to the prefix: \\server\share becomes
    // \\?\UNC\server\share.
    if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

namespace {

// Strings that live as long as the process, with the null-ended list of them.
char** kept_for_good(const std::vector<std::string>& strings) {
    // Neither vector is ever freed, since the result points into both. The pointers are taken from
    // the finished copy, as a string that moves may take its text elsewhere.
    auto* kept = new std::vector<std::string>(strings);
    auto* pointers = new std::vector<char*>;
    for (std::string& s : *kept) pointers->push_back(s.data());
    pointers->push_back(nullptr);
    return pointers->data();
}

}  // namespace

char** utf8_environment() {
    std::vector<std::string> entries;
    wchar_t* block = ::GetEnvironmentStringsW();
    // The block is a run of null-ended strings closed by an empty one, so each step is the entry's
    // length plus its null: past "A=1" it is 4.
    for (const wchar_t* e = block; e != nullptr && *e != L'\0'; e += std::wcslen(e) + 1) {
        // Windows' own per-drive directories ("=C:=C:\\BBS") are no variables.
        if (*e != L'=') entries.push_back(narrow(e));
    }
    if (block != nullptr) ::FreeEnvironmentStringsW(block);
    return kept_for_good(entries);
}

char** utf8_arguments(int& argc) {
    int count = 0;
    wchar_t** words = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i) arguments.push_back(narrow(words[i]));
    // The words and the pointers to them are one allocation, let go by one call once the copies
    // are made.
    if (words != nullptr) ::LocalFree(words);
    argc = static_cast<int>(arguments.size());
    return kept_for_good(arguments);
}

// Windows errors with one POSIX meaning share a case. One that is not listed comes out as EIO, so
// a failed call never reports an errno of 0.
int errno_of(unsigned long error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_PATHNAME: return ENOENT;
    case ERROR_DIRECTORY: return ENOTDIR;
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD: return EACCES;
    // A file held by another open, a lock or a mapped section is busy, which callers can tell from
    // one they have no right to (EACCES).
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE: return EBUSY;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_NOT_ENOUGH_QUOTA: return EDQUOT;
    case ERROR_NOT_READY:
    case ERROR_NO_MEDIA_IN_DRIVE: return ENOMEDIUM;
    case ERROR_WRITE_PROTECT: return EROFS;
    case ERROR_TOO_MANY_OPEN_FILES: return EMFILE;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    case ERROR_INVALID_NAME: return EILSEQ;
    case ERROR_DIR_NOT_EMPTY: return ENOTEMPTY;
    case ERROR_NOT_SAME_DEVICE: return EXDEV;
    case ERROR_INVALID_FUNCTION:
    case ERROR_NOT_SUPPORTED: return EINVAL;
    case ERROR_CRC:
    case ERROR_IO_DEVICE:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_GEN_FAILURE: return EIO;
    default: return EIO;
    }
}

}  // namespace os::windows

using os::windows::errno_of;
using os::windows::narrow;
using os::windows::wide;
using os::windows::wide_path;

namespace {

// Call it straight after the call that failed: another Windows call in between may replace the
// last error.
int fail_with_last_error() {
    errno = errno_of(::GetLastError());
    return -1;
}

// The paths of the directories open as descriptors, for the *at calls.
std::mutex directories_lock;
// Entries are added by openat and dropped by close; hold directories_lock while touching the map.
// Being static in a function, it is built on first use, whatever the order in which other static
// objects start.
std::map<int, std::string>& directory_paths() {
    static std::map<int, std::string> paths;
    return paths;
}

// Hands out a copy made under the lock, so the path stays good if another thread closes the
// descriptor meanwhile.
bool directory_path_of(int fd, std::string& path) {
    const std::lock_guard hold(directories_lock);
    const auto it = directory_paths().find(fd);
    if (it == directory_paths().end()) return false;
    path = it->second;
    return true;
}

// The path of `name` in the directory `dir_fd`; false (EBADF) for a descriptor of no directory.
bool path_at(int dir_fd, const char* name, std::string& path) {
    // A name that starts with a separator or has a colon second is taken as it is, and dir_fd is
    // not looked at. The test for an empty name comes first, since name[1] would lie past its
    // null.
    if (dir_fd == AT_FDCWD || (name[0] != '\0' && (name[1] == ':' || name[0] == '\\' || name[0] == '/'))) {
        path = name;
        return true;
    }
    if (!directory_path_of(dir_fd, path)) {
        errno = EBADF;
        return false;
    }
    // "C:\" and "x" give "C:\x"; "D:\a" and "x" give "D:\a\x".
    if (!path.empty() && path.back() != '\\' && path.back() != '/') path.push_back('\\');
    path += name;
    return true;
}

// The handle is on loan: it belongs to the descriptor and must not be closed on its own.
HANDLE handle_of(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

// Lets other programs read, write, rename and delete a file while it is open here, as on POSIX
// systems. Without FILE_SHARE_DELETE an open file could be neither renamed nor deleted.
constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A FILETIME counts ticks of 100 ns from 1601; the number taken off is the ticks from then to
// 1970.
std::int64_t ticks_to_unix(const FILETIME& t) {
    const std::uint64_t ticks = (std::uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime;
    return static_cast<std::int64_t>(ticks) - 116444736000000000LL;
}

// Ten million ticks make a second: 25000001 ticks since 1970 give 2 s and 500000100 ns.
timespec timespec_of(const FILETIME& t) {
    const std::int64_t since = ticks_to_unix(t);
    timespec out{};
    out.tv_sec = static_cast<time_t>(since / 10000000);
    out.tv_nsec = static_cast<long>((since % 10000000) * 100);
    return out;
}

int stat_of_handle(HANDLE h, struct stat* st) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(h, &info)) {
        // A pipe or a console has no file information. It gets its kind, with the other fields
        // zero, rather than an error, so that fstat works on redirected standard streams.
        const DWORD type = ::GetFileType(h);
        if (type == FILE_TYPE_PIPE || type == FILE_TYPE_CHAR) {
            *st = {};
            st->st_mode = type == FILE_TYPE_PIPE ? _S_IFIFO : _S_IFCHR;
            return 0;
        }
        return fail_with_last_error();
    }
    *st = {};
    st->st_dev = info.dwVolumeSerialNumber;
    // Volume serial number and file index together identify a file, so two hard links to it agree
    // in both st_dev and st_ino.
    st->st_ino = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    st->st_nlink = info.nNumberOfLinks;
    st->st_size = static_cast<std::int64_t>((std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow);
    st->st_mtim = timespec_of(info.ftLastWriteTime);
    FILE_BASIC_INFO basic{};
    // The change time also moves when attributes or the name change, which the last write time
    // does not show. Where it cannot be had, the write time stands in for it.
    st->st_ctim = ::GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic)
                      ? timespec_of(FILETIME{static_cast<DWORD>(basic.ChangeTime.QuadPart),
                                             static_cast<DWORD>(basic.ChangeTime.QuadPart >> 32)})
                      : st->st_mtim;
    st->st_mtime = st->st_mtim.tv_sec;
    const bool read_only = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    // The mode is made up from the attributes: a directory gets 0777 whatever its read-only bit, a
    // file 0444 or 0666.
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) st->st_mode = _S_IFDIR | 0777;
    else st->st_mode = _S_IFREG | (read_only ? 0444 : 0666);
    return 0;
}

int stat_path(const char* path, struct stat* st, bool itself) {
    const std::wstring w = wide_path(path);
    // CreateFileW opens a directory only with backup semantics. As nothing but the attributes is
    // asked for, a file that another program holds without sharing can still be looked at.
    DWORD flags = FILE_FLAG_BACKUP_SEMANTICS;
    if (itself) flags |= FILE_FLAG_OPEN_REPARSE_POINT;
    HANDLE h = ::CreateFileW(w.c_str(), FILE_READ_ATTRIBUTES, share_all, nullptr, OPEN_EXISTING, flags, nullptr);
    if (h == INVALID_HANDLE_VALUE) return fail_with_last_error();
    // Runs before the handle is closed, so a failure has already become errno by then.
    const int result = stat_of_handle(h, st);
    // The link itself was opened, not its target. Symbolic links and junctions become S_IFLNK; a
    // reparse point of another kind stays the file or directory its attributes say.
    if (result == 0 && itself) {
        FILE_ATTRIBUTE_TAG_INFO tag{};
        if (::GetFileInformationByHandleEx(h, FileAttributeTagInfo, &tag, sizeof tag) &&
            (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
            (tag.ReparseTag == IO_REPARSE_TAG_SYMLINK || tag.ReparseTag == IO_REPARSE_TAG_MOUNT_POINT))
            st->st_mode = S_IFLNK | 0777;
    }
    ::CloseHandle(h);
    return result;
}

}  // namespace

int stat(const char* path, struct stat* st) { return stat_path(path, st, false); }
int lstat(const char* path, struct stat* st) { return stat_path(path, st, true); }

int fstat(int fd, struct stat* st) {
    const HANDLE h = handle_of(fd);
    if (h == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return -1;
    }
    return stat_of_handle(h, st);
}

int fstatat(int dir_fd, const char* name, struct stat* st, int flags) {
    std::string path;
    if (!path_at(dir_fd, name, path)) return -1;
    return stat_path(path.c_str(), st, (flags & AT_SYMLINK_NOFOLLOW) != 0);
}

// Goes through openat, so that flags are read and directories put on record in one place.
int open(const char* path, int flags, int mode) { return openat(AT_FDCWD, path, flags, mode); }

int openat(int dir_fd, const char* name, int flags, int mode) {
    std::string path;
    if (!path_at(dir_fd, name, path)) return -1;
    const std::wstring w = wide_path(path);
    DWORD access = 0;
    // _O_RDONLY is 0 and cannot be tested as a bit, so reading is what remains when neither of the
    // others is set.
    switch (flags & (_O_RDONLY | _O_WRONLY | _O_RDWR)) {
    case _O_WRONLY: access = GENERIC_WRITE; break;
    case _O_RDWR: access = GENERIC_READ | GENERIC_WRITE; break;
    default: access = GENERIC_READ; break;
    }
    DWORD disposition = OPEN_EXISTING;
    // The order matters: _O_EXCL wins over _O_TRUNC, as a file that must not exist yet has nothing
    // to cut. Without _O_CREAT a missing file is an error in both remaining cases.
    if ((flags & _O_CREAT) && (flags & _O_EXCL)) disposition = CREATE_NEW;
    else if ((flags & _O_CREAT) && (flags & _O_TRUNC)) disposition = CREATE_ALWAYS;
    else if (flags & _O_CREAT) disposition = OPEN_ALWAYS;
    else if (flags & _O_TRUNC) disposition = TRUNCATE_EXISTING;
    const bool directory = (flags & O_DIRECTORY) != 0;
    DWORD attributes = FILE_ATTRIBUTE_NORMAL;
    if (directory) attributes = FILE_FLAG_BACKUP_SEMANTICS;
    // A new file without the owner's write bit (0200) becomes read-only: 0444 sets the attribute,
    // 0644 does not. A mode of 0 leaves it writable.
    if ((flags & _O_CREAT) && (mode & 0200) == 0 && mode != 0) attributes |= FILE_ATTRIBUTE_READONLY;
    // Child processes inherit the handle unless O_CLOEXEC is given.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, (flags & O_CLOEXEC) == 0};
    HANDLE h = ::CreateFileW(w.c_str(), directory ? FILE_READ_ATTRIBUTES | SYNCHRONIZE : access, share_all, &inherit,
                             disposition, attributes, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        // Saved first, as GetFileAttributesW may set an error of its own.
        const DWORD error = ::GetLastError();
        // A directory opened as a file: POSIX says EISDIR.
        const DWORD at = ::GetFileAttributesW(w.c_str());
        // Without backup semantics a directory is refused with the same error as a file the caller
        // has no right to, so the attributes must tell the two apart.
        if (!directory && error == ERROR_ACCESS_DENIED && at != INVALID_FILE_ATTRIBUTES &&
            (at & FILE_ATTRIBUTE_DIRECTORY) != 0)
            errno = EISDIR;
        else errno = errno_of(error);
        return -1;
    }
    if (directory) {
        BY_HANDLE_FILE_INFORMATION info{};
        // Backup semantics open plain files too, so O_DIRECTORY is checked on the open handle. No
        // descriptor owns the handle yet, hence the CloseHandle by hand.
        if (!::GetFileInformationByHandle(h, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            ::CloseHandle(h);
            errno = ENOTDIR;
            return -1;
        }
    }
    // Creating and cutting were done by CreateFileW; the runtime needs the access mode, appending,
    // which it does itself by moving to the end before a _write, and binary mode, so that LF is
    // not turned into CR LF.
    int runtime_flags = _O_BINARY | (flags & (_O_RDONLY | _O_WRONLY | _O_RDWR | _O_APPEND));
    // Tells the runtime what the handle's security attributes already say, so that both agree on
    // inheritance.
    if (flags & O_CLOEXEC) runtime_flags |= _O_NOINHERIT;
    // Once this succeeds the descriptor owns the handle, and _close closes both; after a failure
    // the handle is still ours to close.
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h), runtime_flags);
    if (fd < 0) {
        ::CloseHandle(h);
        errno = EMFILE;
        return -1;
    }
    if (directory) {
        // Put on record only now that the number is known; the *at calls and fdopendir find the
        // directory's path by it.
        const std::lock_guard hold(directories_lock);
        directory_paths()[fd] = path;
    }
    return fd;
}

namespace {

// A further handle that goes with a descriptor, under the same lock as the directory paths.
std::map<int, HANDLE>& attached_handles() {
    static std::map<int, HANDLE> handles;
    return handles;
}

}  // namespace

namespace os::windows {

// Takes the handle over: close closes it along with the descriptor, so the caller must not.
void attach_handle(int fd, void* handle) {
    const std::lock_guard hold(directories_lock);
    attached_handles()[fd] = handle;
}

// The handle is on loan, good until the descriptor is closed; null when none is attached.
void* attached_handle(int fd) {
    const std::lock_guard hold(directories_lock);
    const auto it = attached_handles().find(fd);
    return it == attached_handles().end() ? nullptr : it->second;
}

}  // namespace os::windows

// A directory's path, and a handle attached, are let go with the descriptor: a later one of
// the same number is a file of its own.
int close(int fd) {
    {
        // Both entries go before _close frees the number. Afterwards another thread's openat might
        // get the same number, and the erase would drop the new directory's path.
        const std::lock_guard hold(directories_lock);
        directory_paths().erase(fd);
        if (const auto it = attached_handles().find(fd); it != attached_handles().end()) {
            ::CloseHandle(it->second);
            attached_handles().erase(it);
        }
    }
    return ::_close(fd);
}

ssize_t read(int fd, void* into, size_t n) {
    // _read takes no count above INT_MAX, so one call asks for at most 1 GiB. Callers must take a
    // short count as normal and go on from there.
    return ::_read(fd, into, n > 0x40000000 ? 0x40000000U : static_cast<unsigned>(n));
}

ssize_t write(int fd, const void* bytes, size_t n) {
    // Bounded as in read: of 3 GiB, one call writes at most the first, and the caller goes on with
    // the rest.
    return ::_write(fd, bytes, n > 0x40000000 ? 0x40000000U : static_cast<unsigned>(n));
}

int unlink(const char* path) {
    if (::DeleteFileW(wide_path(path).c_str())) return 0;
    return fail_with_last_error();
}

ssize_t pread(int fd, void* into, size_t n, int64_t offset) {
    OVERLAPPED at{};
    // The offset travels with the call, in two halves of 32 bits, so no separate seek is needed:
    // 0x100000005 gives Offset 5 and OffsetHigh 1.
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
    DWORD got = 0;
    const DWORD ask = n > 0x40000000 ? 0x40000000 : static_cast<DWORD>(n);
    if (!::ReadFile(handle_of(fd), into, ask, &got, &at)) {
        // A read that starts at or past the end fails this way, where POSIX returns 0; loops that
        // read to the end stop on that 0.
        if (::GetLastError() == ERROR_HANDLE_EOF) return 0;
        return fail_with_last_error();
    }
    return static_cast<ssize_t>(got);
}

ssize_t pwrite(int fd, const void* bytes, size_t n, int64_t offset) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
    DWORD put = 0;
    const DWORD ask = n > 0x40000000 ? 0x40000000 : static_cast<DWORD>(n);
    // A write past the end extends the file, as on POSIX systems.
    if (!::WriteFile(handle_of(fd), bytes, ask, &put, &at)) return fail_with_last_error();
    return static_cast<ssize_t>(put);
}

int fsync(int fd) {
    const HANDLE h = handle_of(fd);
    // Pipes and consoles give EINVAL, as POSIX has it for descriptors that cannot be synchronised.
    if (::GetFileType(h) != FILE_TYPE_DISK) {
        errno = EINVAL;
        return -1;
    }
    if (::FlushFileBuffers(h)) return 0;
    // A handle open only for reading cannot be flushed, and holds nothing to flush.
    if (::GetLastError() == ERROR_ACCESS_DENIED) return 0;
    return fail_with_last_error();
}

int volswp_ftruncate(int fd, int64_t length) {
    FILE_END_OF_FILE_INFO end{};
    // The end is set through the handle without a seek, so the file position stays. It works both
    // ways: a length past the present end makes the file longer.
    end.EndOfFile.QuadPart = length;
    if (::SetFileInformationByHandle(handle_of(fd), FileEndOfFileInfo, &end, sizeof end)) return 0;
    return fail_with_last_error();
}

// Reports success without starting any write-back; fsync is the call that brings the bytes to the
// disk.
int sync_file_range(int, int64_t, int64_t, unsigned) { return 0; }

int fchmod(int fd, unsigned mode) {
    FILE_BASIC_INFO basic{};
    const HANDLE h = handle_of(fd);
    // Read first because the set is written back as a whole: the times and the other attributes go
    // in again as they were.
    if (!::GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic)) return fail_with_last_error();
    // Windows keeps one bit of it: whether anyone may write.
    if (mode & 0200) basic.FileAttributes &= ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
    else basic.FileAttributes |= FILE_ATTRIBUTE_READONLY;
    // Attributes of 0 mean "leave them alone" to Windows. A file whose only attribute was
    // read-only would then stay so.
    if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    if (::SetFileInformationByHandle(h, FileBasicInfo, &basic, sizeof basic)) return 0;
    return fail_with_last_error();
}

int flock(int fd, int operation) {
    const HANDLE h = handle_of(fd);
    // Zeroed, so the range starts at offset 0; with both halves of the length at MAXDWORD it
    // covers the whole file. The unlock has to name the same range as the lock.
    OVERLAPPED whole{};
    if (operation & LOCK_UN) {
        if (::UnlockFileEx(h, 0, MAXDWORD, MAXDWORD, &whole)) return 0;
        return fail_with_last_error();
    }
    DWORD flags = (operation & LOCK_EX) ? LOCKFILE_EXCLUSIVE_LOCK : 0;
    if (operation & LOCK_NB) flags |= LOCKFILE_FAIL_IMMEDIATELY;
    if (::LockFileEx(h, flags, 0, MAXDWORD, MAXDWORD, &whole)) return 0;
    // The answer to LOCK_NB when another holds the lock. It is caught here because errno_of would
    // make EBUSY or EIO of it, and callers of flock test for EWOULDBLOCK.
    if (::GetLastError() == ERROR_LOCK_VIOLATION || ::GetLastError() == ERROR_IO_PENDING) {
        errno = EWOULDBLOCK;
        return -1;
    }
    return fail_with_last_error();
}

int unlinkat(int dir_fd, const char* name, int flags) {
    std::string path;
    if (!path_at(dir_fd, name, path)) return -1;
    const std::wstring w = wide_path(path);
    // Windows has a call for each kind: without AT_REMOVEDIR a directory is refused, and with it
    // one that is not empty.
    if ((flags & AT_REMOVEDIR) ? ::RemoveDirectoryW(w.c_str()) : ::DeleteFileW(w.c_str())) return 0;
    return fail_with_last_error();
}

int renameat(int old_dir_fd, const char* old_name, int new_dir_fd, const char* new_name) {
    std::string from;
    std::string to;
    // Both names are resolved before anything moves, so a bad descriptor leaves the files as they
    // were.
    if (!path_at(old_dir_fd, old_name, from) || !path_at(new_dir_fd, new_name, to)) return -1;
    // The new name takes the place of the old file in one step; WRITE_THROUGH returns only
    // once the rename is on the disk.
    if (::MoveFileExW(wide_path(from).c_str(), wide_path(to).c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return 0;
    return fail_with_last_error();
}

int access(const char* path, int mode) {
    const DWORD at = ::GetFileAttributesW(wide_path(path).c_str());
    if (at == INVALID_FILE_ATTRIBUTES) return fail_with_last_error();
    // Looks at the read-only attribute and not at access rights, so an open may still be refused
    // after a 0. On a directory the attribute does not stop files being made in it, and it is
    // passed over.
    if ((mode & W_OK) && (at & FILE_ATTRIBUTE_READONLY) && (at & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        errno = EACCES;
        return -1;
    }
    return 0;
}

int faccessat(int dir_fd, const char* name, int mode, int) {
    std::string path;
    if (!path_at(dir_fd, name, path)) return -1;
    return access(path.c_str(), mode);
}

char* realpath(const char* path, char* resolved) {
    // The open follows links, as it is not told to open the reparse point itself; the handle is
    // then asked for the name of what it reached.
    HANDLE h = ::CreateFileW(wide_path(path).c_str(), FILE_READ_ATTRIBUTES, share_all, nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        fail_with_last_error();
        return nullptr;
    }
    std::wstring final(32768, L'\0');
    const DWORD n =
        ::GetFinalPathNameByHandleW(h, final.data(), static_cast<DWORD>(final.size()), FILE_NAME_NORMALIZED);
    ::CloseHandle(h);
    if (n == 0 || n >= final.size()) {
        errno = ENAMETOOLONG;
        return nullptr;
    }
    final.resize(n);
    // The name comes back prefixed: \\?\C:\a becomes C:\a, and \\?\UNC\server\share becomes
    // \\server\share. The UNC form is tested first, since it begins with the shorter prefix too.
    if (final.starts_with(L"\\\\?\\UNC\\")) final = L"\\\\" + final.substr(8);
    else if (final.starts_with(L"\\\\?\\")) final = final.substr(4);
    const std::string out = narrow(final);
    if (resolved != nullptr) {
        std::memcpy(resolved, out.c_str(), out.size() + 1);
        return resolved;
    }
    // Without a buffer from the caller the result comes from malloc, and the caller frees it.
    char* made = static_cast<char*>(std::malloc(out.size() + 1));
    if (made != nullptr) std::memcpy(made, out.c_str(), out.size() + 1);
    return made;
}

char* getcwd(char* buffer, size_t size) {
    std::wstring w(32768, L'\0');
    const DWORD n = ::GetCurrentDirectoryW(static_cast<DWORD>(w.size()), w.data());
    if (n == 0) {
        fail_with_last_error();
        return nullptr;
    }
    w.resize(n);
    const std::string out = narrow(w);
    // A null buffer asks for one from malloc, which the caller frees; size is then not looked at.
    if (buffer == nullptr) {
        char* made = static_cast<char*>(std::malloc(out.size() + 1));
        if (made != nullptr) std::memcpy(made, out.c_str(), out.size() + 1);
        return made;
    }
    // The ending null counts: "C:\BBS" needs a size of 7.
    if (out.size() + 1 > size) {
        errno = ERANGE;
        return nullptr;
    }
    std::memcpy(buffer, out.c_str(), out.size() + 1);
    return buffer;
}

long sysconf(int name) {
    if (name != _SC_PAGESIZE) return -1;
    // Views of a file begin at a multiple of the allocation granularity, not of the page.
    SYSTEM_INFO info{};
    ::GetSystemInfo(&info);
    // Callers round a map's offset down to a multiple of this. With the usual 64 KiB, offset 70000
    // becomes 65536, which MapViewOfFile takes; a multiple of a 4 KiB page might be refused.
    return static_cast<long>(info.dwAllocationGranularity);
}

int fnmatch(const char* pattern, const char* text, int flags) {
    // '*' and '?' as the shell takes them; with FNM_PERIOD no wildcard matches a leading dot.
    if ((flags & FNM_PERIOD) && text[0] == '.' && pattern[0] != '.') return 1;
    // The last star seen, and the place in the text where its match ends. Earlier stars need no
    // record: letting one take more could not match anything the last star cannot.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*text != '\0') {
        if (*pattern == '?' || (*pattern != '*' && *pattern == *text)) {
            ++pattern;
            ++text;
        } else if (*pattern == '*') {
            star = pattern++;
            resume = text;
        } else if (star != nullptr) {
            // The star takes one character more and the rest is tried again. With "*.c" and
            // "a.b.c" it grows from nothing to "a", "a." and "a.b", after which ".c" fits.
            pattern = star + 1;
            text = ++resume;
        } else {
            return 1;
        }
    }
    while (*pattern == '*') ++pattern;
    // With the text used up, what is left of the pattern must be stars alone: "ab*" matches "ab",
    // "ab?" does not.
    return *pattern == '\0' ? 0 : 1;
}

void* mmap(void*, size_t length, int protection, int, int fd, int64_t offset) {
    const bool writes = (protection & PROT_WRITE) != 0;
    // Sizes of 0 make the section as long as the file is now, so mapping does not grow the file,
    // and an empty file cannot be mapped.
    HANDLE section =
        ::CreateFileMappingW(handle_of(fd), nullptr, writes ? PAGE_READWRITE : PAGE_READONLY, 0, 0, nullptr);
    if (section == nullptr) {
        fail_with_last_error();
        return MAP_FAILED;
    }
    void* view = ::MapViewOfFile(section, writes ? FILE_MAP_WRITE : FILE_MAP_READ,
                                 static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32),
                                 static_cast<DWORD>(offset), length);
    // Taken before CloseHandle, which may replace it.
    const DWORD error = ::GetLastError();
    // The view keeps the section for as long as it lives.
    ::CloseHandle(section);
    if (view == nullptr) {
        errno = errno_of(error);
        return MAP_FAILED;
    }
    return view;
}

int munmap(void* address, size_t length) {
    // The stores go to the file's cache before the view is let go; the flush of the file forces
    // them to the disk.
    ::FlushViewOfFile(address, length);
    if (::UnmapViewOfFile(address)) return 0;
    return fail_with_last_error();
}

// Advice may go unheeded: pages are then brought in one by one as they are touched.
int madvise(void*, size_t, int) { return 0; }

int statvfs(const char* path, struct statvfs* out) {
    // What the calling user may still take, quotas included, which can be less than the free space
    // of the disk; f_bavail means the same.
    ULARGE_INTEGER free_to_caller{};
    if (!::GetDiskFreeSpaceExW(wide_path(path).c_str(), &free_to_caller, nullptr, nullptr))
        return fail_with_last_error();
    // In KiB, so that a large disk fits the unsigned long of Windows.
    out->f_frsize = 1024;
    out->f_bavail = static_cast<unsigned long>(free_to_caller.QuadPart / 1024);
    return 0;
}

int statfs(const char* path, struct statfs* out) {
    // The kind of file system is given as 0 for whatever path exists; the lookup is there so that
    // a missing path still fails.
    if (::GetFileAttributesW(wide_path(path).c_str()) == INVALID_FILE_ATTRIBUTES) return fail_with_last_error();
    out->f_type = 0;
    return 0;
}

// One directory stream. The search starts at the first readdir, which `first` marks, because
// starting it already yields an entry. `done` stays set after the end or a failure, so that later
// calls return null without using the search handle.
struct volswp_dir {
    std::string path;
    int fd = -1;
    HANDLE find = INVALID_HANDLE_VALUE;
    bool first = true;
    bool done = false;
    dirent entry{};
};

namespace {

DIR* open_stream(const std::string& path, int fd) {
    // Without nothrow, lack of memory would throw through a C-style call whose callers look for
    // null and ENOMEM.
    auto* d = new (std::nothrow) volswp_dir;
    if (d == nullptr) {
        errno = ENOMEM;
        return nullptr;
    }
    d->path = path;
    // The stream now owns the descriptor; closedir closes it.
    d->fd = fd;
    return d;
}

bool start_find(DIR* d, WIN32_FIND_DATAW& data) {
    std::wstring pattern = wide_path(d->path);
    // The search wants a pattern, not a directory: "C:\BBS" becomes "C:\BBS\*", and the root "C:\"
    // gets no second backslash.
    if (!pattern.ends_with(L'\\')) pattern += L'\\';
    pattern += L'*';
    // The basic level leaves out the short 8.3 names, which nothing here uses, and the large fetch
    // brings more entries with each request.
    d->find = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                 FIND_FIRST_EX_LARGE_FETCH);
    return d->find != INVALID_HANDLE_VALUE;
}

}  // namespace

DIR* opendir(const char* path) {
    // A missing path or a plain file fails here rather than at the first readdir. Going through
    // openat also puts the path on record, so that dirfd's result serves the *at calls.
    const int fd = openat(AT_FDCWD, path, _O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    return open_stream(path, fd);
}

DIR* fdopendir(int fd) {
    std::string path;
    // Serves descriptors that openat opened as directories, since the search needs a path and not
    // a handle.
    if (!directory_path_of(fd, path)) {
        errno = EBADF;
        return nullptr;
    }
    return open_stream(path, fd);
}

struct dirent* readdir(DIR* d) {
    if (d->done) return nullptr;
    WIN32_FIND_DATAW data{};
    if (d->first) {
        d->first = false;
        if (!start_find(d, data)) {
            d->done = true;
            errno = ::GetLastError() == ERROR_FILE_NOT_FOUND ? 0 : errno_of(::GetLastError());
            return nullptr;
        }
    } else if (!::FindNextFileW(d->find, &data)) {
        d->done = true;
        // The end and a failure both return null; an errno of 0 tells the caller it was the end.
        errno = ::GetLastError() == ERROR_NO_MORE_FILES ? 0 : errno_of(::GetLastError());
        return nullptr;
    }
    const std::string name = narrow(data.cFileName);
    // A name too long for d_name is cut so that its null still fits.
    const std::size_t n = name.size() < sizeof d->entry.d_name ? name.size() : sizeof d->entry.d_name - 1;
    std::memcpy(d->entry.d_name, name.data(), n);
    d->entry.d_name[n] = '\0';
    // The reserved field holds a reparse tag only when the attribute is set. A junction also has
    // the directory attribute, so links are tested first; a tree walk then sees DT_LNK, in line
    // with lstat.
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
        (data.dwReserved0 == IO_REPARSE_TAG_SYMLINK || data.dwReserved0 == IO_REPARSE_TAG_MOUNT_POINT))
        d->entry.d_type = DT_LNK;
    else d->entry.d_type = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? DT_DIR : DT_REG;
    // The entry is part of the stream: the next readdir overwrites it, and closedir frees it.
    return &d->entry;
}

void rewinddir(DIR* d) {
    // The search is ended, not turned back; the next readdir starts a new one and sees the
    // directory as it is then.
    if (d->find != INVALID_HANDLE_VALUE) ::FindClose(d->find);
    d->find = INVALID_HANDLE_VALUE;
    d->first = true;
    d->done = false;
}

int closedir(DIR* d) {
    if (d->find != INVALID_HANDLE_VALUE) ::FindClose(d->find);
    // Our own close rather than _close, so that the directory's recorded path goes with the
    // descriptor.
    if (d->fd >= 0) ::close(d->fd);
    delete d;
    return 0;
}

int dirfd(DIR* d) { return d->fd; }

namespace {

// The standard streams carry the program's bytes as they are: no CR before each LF.
struct BinaryStandardStreams {
    // Runs while static objects are built, so the mode is set before main reads or writes.
    BinaryStandardStreams() {
        ::_setmode(0, _O_BINARY);
        ::_setmode(1, _O_BINARY);
        ::_setmode(2, _O_BINARY);
    }
} binary_standard_streams;

}  // namespace
