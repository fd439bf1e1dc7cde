// The directory lock on Windows: a named mutex of the directory, known by its volume's serial
// number and its file index, so that every path to the directory names the same one. Windows
// lets go of it when the process ends, a kill included (the next run finds it abandoned and
// takes it); its waiters are served in turn. No lock file is made.
//
// A mutex is the thread's to take again where flock on a second descriptor of the directory
// would be busy: a second lock of a directory the thread holds is taken at once here. The run
// never asks for it: it takes a directory's lock only when none it holds is of the same
// directory (run/run_lock.cpp), and --plan only asks for the holder, which Windows does not
// tell.

#include <windows.h>

#include <cstdio>
#include <utility>

#include "platform/os/host_directory_lock.h"
#include "platform/os/host_errors.h"

namespace os {

namespace {

// The mutex's handle is attached to the directory's descriptor, and closed with it.
HANDLE mutex_of(const Descriptor& fd) { return windows::attached_handle(fd.get()); }

}  // namespace

std::optional<HostDirectoryLock> HostDirectoryLock::open(const std::string& host_path) {
    Descriptor fd(::open(host_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.is_open() && (errno == EMFILE || errno == ENFILE)) throw_host_error(errno);
    if (!fd.is_open()) return std::nullopt;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return std::nullopt;
    wchar_t name[96];
    std::swprintf(name, 96, L"volswp-directory-%08llx-%016llx", static_cast<unsigned long long>(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino));
    // Global, so that runs in other sessions (a service, another user) take turns too; where
    // the process may not make global names, its session's.
    HANDLE mutex = ::CreateMutexW(nullptr, FALSE, (std::wstring(L"Global\\") + name).c_str());
    if (mutex == nullptr) mutex = ::CreateMutexW(nullptr, FALSE, (std::wstring(L"Local\\") + name).c_str());
    if (mutex == nullptr) return std::nullopt;
    windows::attach_handle(fd.get(), mutex);
    return HostDirectoryLock(std::move(fd), st.st_dev, st.st_ino);
}

HostDirectoryLock::Attempt HostDirectoryLock::try_take() { return take_within(0); }

HostDirectoryLock::Attempt HostDirectoryLock::take_within(double seconds) {
    const DWORD wait = seconds <= 0 ? 0 : static_cast<DWORD>(seconds * 1000.0 + 0.5);
    switch (::WaitForSingleObject(mutex_of(fd_), wait)) {
    case WAIT_OBJECT_0:
    case WAIT_ABANDONED: return Attempt::taken;  // its holder ended without letting go
    case WAIT_TIMEOUT: return Attempt::busy;
    default: return Attempt::unavailable;
    }
}

void HostDirectoryLock::release() { ::ReleaseMutex(mutex_of(fd_)); }

// Windows tells no holder of a mutex.
std::optional<long> HostDirectoryLock::holder() const { return std::nullopt; }

bool HostDirectoryLock::same_directory(const HostDirectoryLock& other) const {
    return device_ == other.device_ && inode_ == other.inode_;
}

bool HostDirectoryLock::comes_before(const HostDirectoryLock& other) const {
    return std::pair(device_, inode_) < std::pair(other.device_, other.inode_);
}

}  // namespace os
