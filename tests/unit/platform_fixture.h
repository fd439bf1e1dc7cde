#pragma once
// A temporary directory tree for tests of the host layer: drives are subdirectories mapped
// through VOLSWP_DRIVE_<L>, and the host is built with Host::from_parts.

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dos/host.h"
#include "platform/os/error_numbers.h"

namespace os {
// How a failed expectation shows an error number.
inline void PrintTo(ErrorNumber number, std::ostream* out) { *out << "error " << to_int(number); }
}  // namespace os

namespace platform_test {

namespace fs = std::filesystem;

class TempTree : public ::testing::Test {
protected:
    fs::path root;

    void SetUp() override {
        const char* tmp = std::getenv("TMPDIR");
        std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/volswp-platform-XXXXXX";
        ASSERT_NE(::mkdtemp(templ.data()), nullptr);
        root = templ;
    }

    void TearDown() override {
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
             it != fs::recursive_directory_iterator(); it.increment(ec))
            if (!it->is_symlink(ec)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(root, ec);
    }

    fs::path dir(const std::string& relative) {
        fs::create_directories(root / relative);
        return root / relative;
    }
    void file(const std::string& relative, const std::string& bytes) {
        fs::create_directories((root / relative).parent_path());
        std::ofstream(root / relative, std::ios::binary) << bytes;
    }
    bool exists(const std::string& relative) const { return fs::exists(fs::symlink_status(root / relative)); }
    std::string read(const std::string& relative) const {
        std::ifstream in(root / relative, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string drive_variable(char letter, const std::string& relative) const {
        return std::string("VOLSWP_DRIVE_") + letter + "=" + (root / relative).string();
    }
    std::vector<std::string> entries(const std::string& relative) const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(root / relative)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// The error number an operation throws as a DosError, or nothing when it succeeds.
template <class F>
std::optional<os::ErrorNumber> error_of(F&& operation) {
    try {
        operation();
    } catch (const os::DosError& e) {
        return e.number;
    }
    return std::nullopt;
}

// The same as a child process's exit code: the number, or 0 when the operation succeeds.
inline int exit_code_of(std::optional<os::ErrorNumber> number) { return number ? os::to_int(*number) : 0; }

// What in_own_mount_namespace returns when the child cannot have a mount namespace of its own.
inline constexpr int no_mount_namespace = 200;

#if VOLSWP_COVERAGE
extern "C" void __gcov_dump();
extern "C" void __gcov_reset();
#endif

// A forked child of the test process ends with _exit: exit would run the test framework's and
// the parent's exit handlers a second time and flush the parent's buffered output again. In a
// coverage build _exit writes no counts, so the child writes its own first, having dropped at
// its start those it inherited, which the parent writes itself.
inline void child_starts() {
#if VOLSWP_COVERAGE
    __gcov_reset();
#endif
}

[[noreturn]] inline void child_ends(int status) {
#if VOLSWP_COVERAGE
    __gcov_dump();
#endif
    ::_exit(status);
}

// Runs body in a child process with a mount namespace of its own, so that it can mount small
// file systems without touching the host's; returns the child's exit code (body's result).
inline int in_own_mount_namespace(const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        child_starts();
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            child_ends(no_mount_namespace);
        int result = 255;
        try {
            result = body();
        } catch (...) {
        }
        child_ends(result);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace platform_test
