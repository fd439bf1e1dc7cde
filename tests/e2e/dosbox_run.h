#pragma once
// The emulators of the DOSBox family run headless on a configuration (Debian's dosbox 0.74, and
// the dosbox-staging and DOSBox-X builds beside the project), and the listings of their DIR, for
// the tests that hold volswp's view of the drives against each emulator's own.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "hang_guard.h"
#include "platform/names/emulator_kind.h"

namespace names {

// How a test's name and its failures name the emulator it runs under.
inline const char* emulator_test_name(Emulator e) {
    switch (e) {
    case Emulator::dosbox_074: return "dosbox_074";
    case Emulator::dosbox_staging_082: return "dosbox_staging_082";
    case Emulator::dosbox_staging: return "dosbox_staging";
    case Emulator::dosbox_x: return "dosbox_x";
    }
    return "?";
}
inline void PrintTo(Emulator e, std::ostream* out) { *out << emulator_test_name(e); }

}  // namespace names

namespace dosbox_run {

namespace fs = std::filesystem;

// One directory's entries in byte order, each "NAME.EXT <DIR>" or "NAME.EXT 1234".
using Listing = std::vector<std::string>;

inline std::string entry_text(const std::string& name, bool directory, std::uint64_t size) {
    return name + (directory ? " <DIR>" : " " + std::to_string(size));
}

// The entry lines of a DIR listing, dosbox's ("README   TXT            7 24-12-2026 12:47"),
// dosbox-staging's and DOSBox-X's ("README   TXT            7 12/24/2026  12:47p") and the
// built-in DIR's ("README   TXT             7 12-24-26  12:47p") alike; "." and ".." are left
// out, as the host layer's listings have none.
inline Listing parse_dir_output(const std::string& text) {
    static const std::regex entry(
        R"(([^ ].{7}) (.{3}) +(<DIR>|[0-9][0-9,.]*) +[0-9]{2}[-/.][0-9]{2}[-/.][0-9]{2,4} +[0-9]{1,2}:[0-9]{2}[ap]?\r?)");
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

// Runs the program with these arguments and this environment in `work`, its output and errors
// into `log`, and kills it (its whole process group) at its hang guard.
inline EmulatorRun run_program(std::vector<std::string> args, std::vector<std::string> env, const fs::path& work,
                               const fs::path& log) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0);
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int in = ::open("/dev/null", O_RDONLY);
        if (out < 0 || in < 0 || ::chdir(work.c_str()) != 0) ::_exit(126);
        ::dup2(in, STDIN_FILENO);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(out, STDERR_FILENO);
        std::vector<char*> argv, envp;
        for (auto& a : args) argv.push_back(a.data());
        for (auto& e : env) envp.push_back(e.data());
        argv.push_back(nullptr);
        envp.push_back(nullptr);
        ::execve(argv[0], argv.data(), envp.data());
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

// One emulator as the tests run it: where its program is and what it needs to run headless.
struct Emulator {
    names::Emulator kind;
    std::string name;       // as the failures name it
    std::string variable;   // VOLSWP_EMULATOR's value for its rules
    std::string program;    // "" when it cannot run here
    std::string missing;    // why it cannot run here
    std::string conf_head;  // the sections it needs to run without a window, sound or MIDI
};

// The dosbox-staging and DOSBox-X builds the tests run, beside the project.
inline fs::path emulators_folder() {
#ifdef VOLSWP_EMULATORS_DIR
    return VOLSWP_EMULATORS_DIR;
#else
    return "../shared/emulators";
#endif
}

// The shared libraries a program needs and this machine lacks, as the dynamic loader names them
// ("libSDL2_net-2.0.so.0"), without starting it: the loader lists them and stops.
inline std::vector<std::string> missing_libraries(const std::string& program, const fs::path& scratch) {
    const EmulatorRun run = run_program({program}, {"LD_TRACE_LOADED_OBJECTS=1"}, scratch, scratch / "ldd.txt");
    std::vector<std::string> missing;
    std::istringstream lines(run.messages);
    for (std::string line; std::getline(lines, line);)
        if (const auto at = line.find(" => not found"); at != std::string::npos)
            missing.push_back(line.substr(line.find_first_not_of(" \t"), at - line.find_first_not_of(" \t")));
    return missing;
}

// The emulator of that kind, or the reason it cannot run here in `missing`; `scratch` is a
// directory the look-up may write into.
inline Emulator find_emulator(names::Emulator kind, const fs::path& scratch) {
    Emulator e{kind, "", "", "", "", ""};
    fs::path program;
    switch (kind) {
    case names::Emulator::dosbox_074:
        e.name = "dosbox 0.74";
        e.variable = "dosbox-0.74";
        e.program = find_on_path("dosbox");
        if (e.program.empty())
            e.missing =
                "dosbox not found on PATH: install Debian's package dosbox (tools/install-deps --tests "
                "installs what the tests need)";
        return e;
    case names::Emulator::dosbox_staging_082:
    case names::Emulator::dosbox_staging:
        e.name = "dosbox-staging 0.82.2";
        e.variable = kind == names::Emulator::dosbox_staging ? "dosbox-staging" : "dosbox-staging-0.82";
        program = emulators_folder() / "dosbox-staging-0.82.2/dosbox";
        e.conf_head = "[sdl]\noutput=texture\ntexture_renderer=software\n\n";
        break;
    case names::Emulator::dosbox_x:
        e.name = "DOSBox-X 2026.08.02";
        e.variable = "dosbox-x";
        program = emulators_folder() / "dosbox-x-2026.08.02/dosbox-x";
        e.conf_head = "[midi]\nmpu401=none\nmididevice=none\n\n";
        break;
    }
    if (::access(program.c_str(), X_OK) != 0) {
        e.missing = e.name + " not found at " + program.string() + " (the emulators' builds beside the project)";
        return e;
    }
    if (const std::vector<std::string> libraries = missing_libraries(program.string(), scratch); !libraries.empty()) {
        e.missing = e.name + " lacks its runtime libraries (";
        for (std::size_t i = 0; i < libraries.size(); ++i) e.missing += (i ? ", " : "") + libraries[i];
        e.missing += "): tools/install-deps --tests installs them";
        return e;
    }
    e.program = program.string();
    return e;
}

// Whether the test can go on with the emulator. Debian's dosbox is one of the tests' packages,
// so a test without it fails; the other builds sit beside the project, and a test without one
// is skipped. Either way the caller returns at once (from SetUp, the test does not run).
inline bool runnable(const Emulator& e) {
    if (!e.program.empty()) return true;
    if (e.kind == names::Emulator::dosbox_074) [&] { FAIL() << e.missing; }();
    else [&] { GTEST_SKIP() << e.missing; }();
    return false;
}

// Runs the emulator on the configuration without a window or sound, HOME in `home` so that
// nothing of the user's own set-up is read or written, and kills it at its hang guard (a batch
// that never reaches `exit` leaves it at its prompt). It runs in `work`, else in `home`: the
// emulator takes a relative path on a mount line from there. The configuration must begin with
// the emulator's conf_head.
inline EmulatorRun run_headless(const Emulator& emulator, const fs::path& conf, const fs::path& home,
                                const fs::path& work = {}) {
    std::vector<std::string> args = {emulator.program};
    switch (emulator.kind) {
    case names::Emulator::dosbox_074: args.insert(args.end(), {"-conf", conf.string()}); break;
    case names::Emulator::dosbox_staging_082:
    case names::Emulator::dosbox_staging:
        args.insert(args.end(), {"--noprimaryconf", "--nolocalconf", "-conf", conf.string(), "-exit"});
        break;
    case names::Emulator::dosbox_x: args.insert(args.end(), {"-silent", "-nogui", "-conf", conf.string()}); break;
    }
    const char* path = std::getenv("PATH");
    return run_program(args,
                       {"HOME=" + home.string(), "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
                        std::string("PATH=") + (path ? path : "/usr/bin:/bin")},
                       work.empty() ? home : work, home / "dosbox.log");
}

// Debian's dosbox at `dosbox` run as above.
inline EmulatorRun run_headless(const std::string& dosbox, const fs::path& conf, const fs::path& home,
                                const fs::path& work = {}) {
    return run_headless(Emulator{names::Emulator::dosbox_074, "dosbox 0.74", "dosbox-0.74", dosbox, "", ""}, conf, home,
                        work);
}

// A new directory below TMPDIR (or /tmp) for one test: "" when none can be made.
inline fs::path make_test_root(const std::string& prefix) {
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + "-XXXXXX";
    if (::mkdtemp(templ.data()) == nullptr) return {};
    return templ;
}

}  // namespace dosbox_run
