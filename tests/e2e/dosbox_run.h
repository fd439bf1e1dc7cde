#pragma once
// Debian's dosbox run headless on a configuration, and the listings of its DIR, for the tests
// that hold volswp's view of the drives against the emulator's own.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "hang_guard.h"

namespace dosbox_run {

namespace fs = std::filesystem;

// One directory's entries in byte order, each "NAME.EXT <DIR>" or "NAME.EXT 1234".
using Listing = std::vector<std::string>;

inline std::string entry_text(const std::string& name, bool directory, std::uint64_t size) {
    return name + (directory ? " <DIR>" : " " + std::to_string(size));
}

// The entry lines of a DIR listing, dosbox's ("README   TXT            7 24-12-2026 12:47") and
// the built-in DIR's ("README   TXT             7 12-24-26  12:47p") alike; "." and ".." are
// left out, as the host layer's listings have none.
inline Listing parse_dir_output(const std::string& text) {
    static const std::regex entry(
        R"(([^ ].{7}) (.{3}) +(<DIR>|[0-9][0-9,.]*) +[0-9]{2}-[0-9]{2}-[0-9]{2,4} +[0-9]{1,2}:[0-9]{2}[ap]?\r?)");
    const auto trimmed = [](std::string s) { return s.erase(s.find_last_not_of(' ') + 1); };
    Listing listing;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (!std::regex_match(line, m, entry)) continue;
        std::string name = trimmed(m[1]);
        if (name == "." || name == "..") continue;
        if (const std::string extension = trimmed(m[2]); !extension.empty()) name += "." + extension;
        std::string digits = m[3];
        std::erase_if(digits, [](char c) { return c == ',' || c == '.'; });
        const bool directory = digits == "<DIR>";
        listing.push_back(entry_text(name, directory, directory ? 0 : std::stoull(digits)));
    }
    std::sort(listing.begin(), listing.end());
    return listing;
}

inline std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void write_file(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// "" when the program is not on PATH.
inline std::string find_on_path(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::istringstream directories(path ? path : "");
    for (std::string directory; std::getline(directories, directory, ':');) {
        const fs::path candidate = fs::path(directory.empty() ? "." : directory) / program;
        if (::access(candidate.c_str(), X_OK) == 0 && !fs::is_directory(candidate)) return candidate.string();
    }
    return "";
}

// The failure text of an emulator that met its hang guard.
inline std::string emulator_hung(const std::string& messages) {
    return std::string("dosbox ") + hang_guard::message + ": " + std::to_string(hang_guard::emulator_run.count()) +
           " s; its messages:\n" + messages;
}

struct EmulatorRun {
    bool finished = false;  // exited before its hang guard
    int exit_code = -1;
    double seconds = 0;
    std::string messages;  // its standard output and error
};

// Runs dosbox on the configuration without a window or sound, HOME in `home` so that nothing of
// the user's own dosbox set-up is read or written, and kills it at its hang guard (a batch that
// never reaches `exit` leaves it at its prompt). It runs in `work`, else
// in `home`: the emulator takes a relative path on a mount line from there.
inline EmulatorRun run_headless(const std::string& dosbox, const fs::path& conf, const fs::path& home,
                                fs::path work = {}) {
    const fs::path log = home / "dosbox.log";
    std::vector<std::string> args = {dosbox, "-conf", conf.string()};
    const char* path = std::getenv("PATH");
    std::vector<std::string> env = {"HOME=" + home.string(), "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
                                    std::string("PATH=") + (path ? path : "/usr/bin:/bin")};
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0);
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int in = ::open("/dev/null", O_RDONLY);
        if (out < 0 || in < 0 || ::chdir((work.empty() ? home : work).c_str()) != 0) ::_exit(126);
        ::dup2(in, STDIN_FILENO);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(out, STDERR_FILENO);
        std::vector<char*> argv, envp;
        for (auto& a : args) argv.push_back(a.data());
        for (auto& e : env) envp.push_back(e.data());
        argv.push_back(nullptr);
        envp.push_back(nullptr);
        ::execve(dosbox.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    EmulatorRun run;
    if (pid < 0) return run;
    ::setpgid(pid, pid);
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() - start > hang_guard::emulator_run) {
            ::kill(-pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            run.messages = read_file(log);
            return run;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    run.finished = true;
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.messages = read_file(log);
    return run;
}

// A new directory below TMPDIR (or /tmp) for one test: "" when none can be made.
inline fs::path make_test_root(const std::string& prefix) {
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + "-XXXXXX";
    if (::mkdtemp(templ.data()) == nullptr) return {};
    return templ;
}

}  // namespace dosbox_run
