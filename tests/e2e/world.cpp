/*
 * Runs the program under test as a child process inside a temporary directory tree whose folders
 * stand for DOS drives, and gathers what it wrote, how it ended and the screens it logged into a
 * RunResult. A single run is driven by its screen log: the parent counts the key events in it and
 * hands over the next key when a new one appears. Several runs can also go side by side, with no
 * input and a separate log for each. Both ways share the environment builder and the log parser,
 * and read the log in full once the child has been reaped. The rest checks the closing line on
 * standard error and builds the board files that lay_out writes before a run.
 */
#include "world.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "board_writer.h"

namespace e2e {

namespace {

// A write of up to PIPE_BUF bytes into an empty pipe never blocks.
constexpr std::size_t pipe_capacity_for_sure = PIPE_BUF;

// A file that cannot be opened gives an empty string, the same as an empty file; World::read
// therefore checks for existence first.
std::string read_host_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Reads the log from the start on each call, since the program is still appending to it. Before
// the log exists the first getline fails and the count is 0.
int count_key_events(const fs::path& log) {
    std::ifstream in(log, std::ios::binary);
    std::string line;
    int n = 0;
    while (std::getline(in, line))
        if (line.rfind("--- key ", 0) == 0) ++n;
    return n;
}

// Each header line is followed by 25 rows of characters and 25 rows of attributes; other lines
// between snapshots are skipped. A log that stops early still yields its last snapshot, with the
// cells that were not reached left as a new Snapshot has them.
std::vector<Snapshot> parse_log(const fs::path& log) {
    std::vector<Snapshot> out;
    std::ifstream in(log, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("--- ", 0) != 0) continue;
        Snapshot s;
        std::istringstream h(line.substr(4));
        std::string pos;
        h >> s.event >> pos;
        // The header "--- key 22,1 ---" gives event "key", row 22 and column 1, both counted from
        // 1.
        std::sscanf(pos.c_str(), "%d,%d", &s.row, &s.column);
        for (int r = 0; r < 25 && std::getline(in, line); ++r) {
            std::size_t i = 0;
            // One cell is one UTF-8 character, not one byte: the lead byte tells the length. The
            // frame side U+2502 is E2 94 82, so the lead 0xE2 takes three bytes into one cell and
            // the next cell starts after them.
            for (int c = 0; c < 80 && i < line.size(); ++c) {
                std::size_t len = 1;
                auto b = static_cast<unsigned char>(line[i]);
                if (b >= 0xF0) len = 4;
                else if (b >= 0xE0) len = 3;
                else if (b >= 0xC0) len = 2;
                s.glyphs[r][c] = line.substr(i, len);
                i += len;
            }
        }
        // Cell c has its two hex digits at 2c and 2c + 1, so the bound on 2c + 1 makes sure that
        // both are there. A row starting "7f70" gives 0x7f for column 1 and 0x70 for column 2.
        for (int r = 0; r < 25 && std::getline(in, line); ++r)
            for (int c = 0; c < 80 && 2 * c + 1 < static_cast<int>(line.size()); ++c)
                s.attributes[r][c] = static_cast<std::uint8_t>(std::stoi(line.substr(2 * c, 2), nullptr, 16));
        out.push_back(std::move(s));
    }
    return out;
}

}  // namespace

// --- snapshots ---

std::string Snapshot::text(int r, int c, int n) const {
    // Rows and columns count from 1 and the cells from 0: text(6, 28, 26) joins cells 27 to 52 of
    // row index 5. A stretch that would run past column 80 is cut there.
    std::string t;
    for (int i = 0; i < n && c - 1 + i < 80; ++i) t += glyphs[r - 1][c - 1 + i];
    return t;
}
std::string Snapshot::row_text(int r) const {
    std::string t = text(r, 1, 80);
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
}
// Takes rows 1 to 25 and columns 1 to 80, as the log's headers do; the caller must keep to that
// range.
std::uint8_t Snapshot::attribute(int r, int c) const { return attributes[r - 1][c - 1]; }
std::vector<Snapshot> read_screen_log(const fs::path& log) { return parse_log(log); }

std::string Snapshot::picture() const {
    std::string p = "--- " + event + " " + std::to_string(row) + "," + std::to_string(column) + " ---\n";
    for (int r = 1; r <= 25; ++r) p += row_text(r) + "\n";
    return p;
}

namespace {

// Group 3 holds the counts and the exit status, which end_line_counts takes by number, so a new
// group placed before it changes that result. Groups 1 and 2 belong to the repeated drive clause.
// Only a line that reports exit 0 matches.
const std::regex end_line_form(
    "volswp: [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}"
    "( [A-Z]: [^;\n]+ (full update|not changed|change-only update from [^;\n]+);)+"
    " ([0-9]+ areas and [0-9]+ file records changed; exit 0)\n");

// Where the last line of `err` begins.
std::size_t last_line_start(const std::string& err) {
    if (err.empty()) return 0;
    // The search starts before the final line feed, or it would find that one. In "a\nb\n" it
    // starts at index 2, finds the line feed at 1 and returns 2, where "b" begins.
    const std::size_t cut = err.rfind('\n', err.size() - 2);
    return cut == std::string::npos ? 0 : cut + 1;
}

}  // namespace

// A missing end line is reported as a test failure but does not stop the test; the text before the
// last line is returned either way.
std::string before_end_line(const std::string& err) {
    const std::size_t start = last_line_start(err);
    EXPECT_TRUE(std::regex_match(err.substr(start), end_line_form)) << "no end line last:\n" << err;
    return err.substr(0, start);
}

std::string end_line_counts(const std::string& err) {
    std::smatch m;
    // The match results point into the string that was searched, so it has to be a named variable
    // that outlives them.
    const std::string last = err.substr(last_line_start(err));
    return std::regex_match(last, m, end_line_form) ? m[3].str() : "";
}

// Lets the output of runs made at different times be compared as equal text. Without a well-formed
// end line the text comes back unchanged.
std::string without_end_line_time(const std::string& err) {
    const std::size_t start = last_line_start(err);
    if (!std::regex_match(err.substr(start), end_line_form)) return err;
    // Only the length of this sample counts: 19 characters, which are cut out after the 8 of
    // "volswp: ".
    const std::size_t time_length = std::string_view("2027-01-04 05:31:07").size();
    return err.substr(0, start) + "volswp: <time>" +
           err.substr(start + std::string_view("volswp: ").size() + time_length);
}

// The last screen decides which status is right: with the credits on it the run must have exited
// with 0, otherwise with 1 or 2. A run without snapshots counts as one without credits, which also
// keeps last() from throwing here.
void expect_exit_status_of_its_ending(const RunResult& r) {
    bool credits = false;
    if (!r.snapshots.empty())
        for (int row = 1; row <= 25; ++row)
            credits = credits || r.last().row_text(row).find("rebuilt for Linux") != std::string::npos;
    if (credits) EXPECT_EQ(r.exit_code, 0) << r.err;
    else EXPECT_TRUE(r.exit_code == 1 || r.exit_code == 2) << r.exit_code << " " << r.err;
}

// The reference points into this result, so it is good only while the result lives and its
// snapshots are left alone. The exception carries standard error, which is where a run that drew
// nothing may say why.
const Snapshot& RunResult::last() const {
    if (snapshots.empty()) throw std::runtime_error("the run left no screen log; stderr: " + err);
    return snapshots.back();
}
std::vector<Snapshot> RunResult::of(std::string_view event) const {
    std::vector<Snapshot> v;
    for (const auto& s : snapshots)
        if (s.event == event) v.push_back(s);
    return v;
}
// Gives one line to compare against, such as "key 22,1, exit 18,1": the events in log order, each
// with its cursor row and column.
std::string RunResult::events() const {
    std::string e;
    for (const auto& s : snapshots) {
        if (!e.empty()) e += ", ";
        e += s.event + " " + std::to_string(s.row) + "," + std::to_string(s.column);
    }
    return e;
}

// --- the world ---

World::World() {
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/volswp-e2e-XXXXXX";
    // mkdtemp writes the name it chose over the X's, so it needs a writable buffer that ends in a
    // zero byte.
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
    root = buf.data();
    drive('C');
}

// The calls here take an error code, so that a failed clean-up does not throw out of the
// destructor. Only the tree under root is removed; a directory elsewhere that was given to
// map_drive stays.
World::~World() {
    std::error_code ec;
    // Give back permissions a test may have taken away, so the tree can be removed.
    for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec))
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root, ec);
}

// Calling it again for the same letter keeps the files already there and points the letter back at
// its own directory, undoing an earlier map_drive.
fs::path World::drive(char letter) {
    fs::path dir = root / (std::string("drive_") + letter);
    fs::create_directories(dir);
    drives_[letter] = dir;
    return dir;
}

// Only records the mapping: the directory is not created, and files() does not list it unless it
// lies under root. The letter must be a capital, because host() looks drives up in capitals.
void World::map_drive(char letter, const fs::path& host_dir) { drives_[letter] = host_dir; }

void World::unmap_drive(char letter) { drives_.erase(letter); }

// Turns "c:\\RA\\CONFIG.RA" into <root>/drive_C/RA/CONFIG.RA when C has its own directory. Only
// the drive letter is folded to capitals; the rest keeps its case, which matters on a host file
// system that tells cases apart.
fs::path World::host(std::string_view dos_path) const {
    if (dos_path.size() < 2 || dos_path[1] != ':') throw std::runtime_error("not a full DOS path");
    auto it = drives_.find(static_cast<char>(std::toupper(static_cast<unsigned char>(dos_path[0]))));
    if (it == drives_.end()) throw std::runtime_error("drive not mapped");
    fs::path p = it->second;
    std::string name;
    // The loop goes one step past the last character so that the final name is added too. Empty
    // names are dropped, so doubled or trailing separators make no difference.
    for (std::size_t i = 2; i <= dos_path.size(); ++i) {
        if (i == dos_path.size() || dos_path[i] == '\\' || dos_path[i] == '/') {
            if (!name.empty()) p /= name;
            name.clear();
        } else {
            name += dos_path[i];
        }
    }
    return p;
}

void World::write(std::string_view dos_path, std::string_view bytes) {
    fs::path p = host(dos_path);
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A missing file fails the test without stopping it and reads as empty.
std::string World::read(std::string_view dos_path) const {
    fs::path p = host(dos_path);
    if (!fs::exists(p)) {
        ADD_FAILURE() << "missing file " << dos_path;
        return {};
    }
    return read_host_file(p);
}

bool World::exists(std::string_view dos_path) const { return fs::exists(host(dos_path)); }

void World::mkdir(std::string_view dos_path) { fs::create_directories(host(dos_path)); }

// The keys are paths relative to root, such as "drive_C/RA/CONFIG.RA". Directories are not listed,
// so a world with nothing but empty drives gives an empty map; the screen log is left out because
// the run makes it.
std::map<std::string, std::string> World::files() const {
    std::map<std::string, std::string> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec) || it->path() == screen_log()) continue;
        out[fs::relative(it->path(), root).string()] = read_host_file(it->path());
    }
    return out;
}

RunResult World::run(std::vector<std::string> args, std::vector<std::string> keys) {
    RunOptions o;
    o.args = std::move(args);
    o.keys = std::move(keys);
    return run(o);
}

namespace {

// Where the fault injector says how far a run's sleeps moved its clock: beside its screen log.
fs::path clock_file(const fs::path& log) { return log.string() + ".clock"; }

// Read once the run has ended, and removed, so that it never counts among the world's files.
double take_clock_moved(const fs::path& log) {
    const fs::path file = clock_file(log);
    std::error_code ec;
    if (!fs::exists(file, ec)) return 0;
    const double moved = std::stod(read_host_file(file));
    fs::remove(file, ec);
    return moved;
}

}  // namespace

// This is the child's whole environment: execve passes nothing of the test runner's own, so a
// variable the program needs must be put in env.
std::vector<std::string> World::run_environment(const fs::path& log) const {
    std::vector<std::string> envs;
    if (drive_variables)
        for (const auto& [letter, dir] : drives_)
            envs.push_back(std::string("VOLSWP_DRIVE_") + letter + "=" + dir.string());
    envs.push_back("VOLSWP_SCREEN_LOG=" + log.string());
    if (!real_clock) {
        envs.push_back("VOLSWP_SHIM_CLOCK=" + clock_file(log).string());
        // The fault tests load the injector themselves, with these same values.
        if (!env.contains("LD_PRELOAD")) envs.push_back(std::string("LD_PRELOAD=") + VOLSWP_FAULT_SHIM);
        // A sanitizer build wants its runtime first in the library list; the injector sits
        // between the program and the C library, which is where it must be.
        if (!env.contains("ASAN_OPTIONS")) envs.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
    }
    for (const auto& [k, v] : env) envs.push_back(k + "=" + v);
    return envs;
}

// Starts the program once and stays with it until it ends or the hang guard strikes. One loop
// empties its output pipes, hands over keys and checks for the end, so a child that writes much is
// not left blocked on a full pipe.
RunResult World::run(const RunOptions& o) {
    std::error_code ec;
    // Key events left in an old log would be counted as this run's and release keys before the
    // program asks for them.
    fs::remove(screen_log(), ec);
    fs::remove(clock_file(screen_log()), ec);

    std::vector<std::string> envs = run_environment(screen_log());
    const fs::path work = host(cwd);
    int in_pipe[2], out_pipe[2], err_pipe[2];
    if (pipe(in_pipe) || pipe(out_pipe) || pipe(err_pipe)) throw std::runtime_error("pipe failed");
    bool out_open = true;
    // With the reading end closed before the fork, the child inherits no copy of it either, so its
    // writes to standard output meet a pipe without a reader.
    if (o.output_unread) {
        close(out_pipe[0]);
        out_open = false;
    }

    // Keys already waiting are in the pipe before the program starts: written after the fork,
    // they could come after the program has reached its key wait.
    if (o.early_input.size() > pipe_capacity_for_sure) throw std::runtime_error("early input too long for a pipe");
    if (!o.early_input.empty() &&
        ::write(in_pipe[1], o.early_input.data(), o.early_input.size()) != static_cast<ssize_t>(o.early_input.size()))
        throw std::runtime_error("early input not written");

    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        // From here to execve a failure shows up as the exit code: 124 for the input file, 125 for
        // a limit, 126 for the working directory, 127 for the program itself.
        const int in = o.input_file.empty() ? in_pipe[0] : ::open(o.input_file.c_str(), O_RDONLY);
        if (in < 0) _exit(124);
        dup2(in, 0);
        if (in != in_pipe[0]) close(in);
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) close(fd);
        // Nothing else of this process's (the test runner's own descriptors): a limit on
        // descriptors counts the program's alone.
        ::close_range(3, ~0U, 0);
        // The program starts as from a shell, whatever this process did with SIGPIPE.
        signal(SIGPIPE, SIG_DFL);
        if (o.open_files_limit > 0) {
            // Soft and hard limit are set to the same value, so an unprivileged program cannot
            // raise it again.
            const rlimit limit{static_cast<rlim_t>(o.open_files_limit), static_cast<rlim_t>(o.open_files_limit)};
            if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(125);
        }
        if (o.address_space_limit > 0) {
            const rlimit limit{static_cast<rlim_t>(o.address_space_limit), static_cast<rlim_t>(o.address_space_limit)};
            if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(125);
        }
        if (chdir(work.c_str()) != 0) _exit(126);
        std::vector<char*> argv{const_cast<char*>(VOLSWP_BINARY)};
        for (const auto& a : o.args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (auto& e : envs) envp.push_back(e.data());
        envp.push_back(nullptr);
        execve(VOLSWP_BINARY, argv.data(), envp.data());
        _exit(127);
    }
    // The parent must give up its copies of the child's ends: while it held the writing ends, the
    // reads below would not see the end of the output.
    close(in_pipe[0]);
    close(out_pipe[1]);
    close(err_pipe[1]);
    // The program may end just before a key is written to it; without this the signal would end
    // the test runner. The setting stays for the whole process, which is why a child puts the
    // default back.
    signal(SIGPIPE, SIG_IGN);

    int stdin_fd = in_pipe[1];
    std::size_t sent = 0;
    // Without keys the input is closed at once, so after any early input the program reads the end
    // of input.
    if (o.keys.empty()) {
        close(stdin_fd);
        stdin_fd = -1;
    }

    RunResult result;
    bool err_open = true;
    int status = 0;
    bool exited = false;
    while (!exited) {
        // poll skips an entry whose descriptor is negative, which is how a stream that has ended
        // drops out. The wait is at most 20 ms, so that the keys and the child's end are looked at
        // even when nothing is written.
        pollfd fds[2] = {{out_open ? out_pipe[0] : -1, POLLIN, 0}, {err_open ? err_pipe[0] : -1, POLLIN, 0}};
        poll(fds, 2, 20);
        char buf[4096];
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
            if (n <= 0) {
                (i == 0 ? out_open : err_open) = false;
            } else {
                (i == 0 ? result.out : result.err).append(buf, static_cast<std::size_t>(n));
                // The callback gets all of standard error so far, not just the new piece.
                if (i == 1 && o.on_error_output) o.on_error_output(result.err);
            }
        }
        // One key is sent for each key event logged. With the keys "x" and "y", the first event (1
        // > 0) sends "x", and "y" waits for the second (2 > 1). Sending both at once would lose
        // "y" if the program discards what was typed before a key wait.
        if (stdin_fd >= 0 && count_key_events(screen_log()) > static_cast<int>(sent)) {
            if (o.before_key) o.before_key(static_cast<int>(sent));
            const std::string& k = o.keys[sent];
            (void)!::write(stdin_fd, k.data(), k.size());
            // After the last key the input is closed, so a further key wait meets the end of input
            // instead of hanging.
            if (++sent == o.keys.size()) {
                close(stdin_fd);
                stdin_fd = -1;
            }
        }
        rusage usage{};
        // wait4 rather than waitpid, because it also reports this one child's resource use; Linux
        // gives ru_maxrss in KiB.
        if (wait4(pid, &status, WNOHANG, &usage) == pid) {
            exited = true;
            result.peak_memory_kib = usage.ru_maxrss;
        }
        if (!exited && std::chrono::steady_clock::now() - start > o.hang_guard) {
            kill(pid, SIGKILL);
            // The killed child is still reaped, which fills in status: SIGKILL is 9, so the exit
            // code below becomes 137.
            waitpid(pid, &status, 0);
            result.hung = true;
            exited = true;
            ADD_FAILURE() << hang_guard::message << ": " << o.hang_guard.count() << " s";
        }
    }
    // Drain what is left in the pipes.
    char buf[4096];
    ssize_t n;
    // The child can write and end between the last read and the check for its end, so the rest is
    // read here until the end of each stream.
    while (out_open && (n = ::read(out_pipe[0], buf, sizeof buf)) > 0)
        result.out.append(buf, static_cast<std::size_t>(n));
    while (err_open && (n = ::read(err_pipe[0], buf, sizeof buf)) > 0)
        result.err.append(buf, static_cast<std::size_t>(n));
    if (!o.output_unread) close(out_pipe[0]);
    close(err_pipe[0]);
    if (stdin_fd >= 0) close(stdin_fd);

    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // An end by signal is given as a shell gives it: SIGTERM, 15, becomes 143.
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.snapshots = parse_log(screen_log());
    result.clock_moved = take_clock_moved(screen_log());
    return result;
}

std::vector<RunResult> World::run_together(const std::vector<std::string>& working_directories,
                                           const std::vector<std::string>& args) {
    TogetherOptions o;
    o.args = args;
    return run_together(working_directories, o);
}

// Results come back in the order of working_directories, whatever order the runs end in. The logs
// and outputs go to a directory of their own outside root, so files() does not see them.
std::vector<RunResult> World::run_together(const std::vector<std::string>& working_directories,
                                           const TogetherOptions& o) {
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/volswp-runs-XXXXXX";
    if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    const fs::path runs = templ;

    // Everything a child needs is made before the first fork.
    struct Started {
        fs::path work, log, out;
        std::vector<std::string> envs;
        // Points into the strings of envs, so envs must not change once this is filled; the vector
        // of Started is made at full size and not resized for the same reason.
        std::vector<char*> envp;
        pid_t pid = -1;
        int err = -1;  // the reading end of its standard error
        bool ended = false;
    };
    std::vector<Started> started(working_directories.size());
    std::vector<char*> argv{const_cast<char*>(VOLSWP_BINARY)};
    for (const auto& a : o.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (std::size_t i = 0; i < started.size(); ++i) {
        Started& s = started[i];
        s.work = host(working_directories[i]);
        const std::string n = std::to_string(i);
        s.log = runs / ("screen-" + n + ".log");
        s.out = runs / ("out-" + n);
        s.envs = run_environment(s.log);
        // The list may be shorter than the number of runs; those beyond it get the common
        // environment only.
        if (i < o.env_of_run.size())
            for (const auto& [k, v] : o.env_of_run[i]) s.envs.push_back(k + "=" + v);
        for (auto& e : s.envs) s.envp.push_back(e.data());
        s.envp.push_back(nullptr);
    }

    // With all released together, every child waits at the gate until the parent closes it.
    int gate[2];
    // Nothing is ever written to the gate. Closing its last writing end gives every waiting child
    // the end of file at the same moment, and that releases them.
    if (pipe2(gate, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    const auto start_run = [&](Started& s) {
        int err[2];
        // Close-on-exec keeps the pipe ends of other runs out of the program. The copy that dup2
        // makes as descriptor 2 does not carry the flag, so standard error survives execve.
        if (pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        s.pid = fork();
        if (s.pid == 0) {
            const int in = ::open("/dev/null", O_RDONLY);
            const int out = ::open(s.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err[1], 2) < 0) _exit(126);
            // A child that kept its own copy of the writing end would wait for itself for ever.
            if (gate[1] >= 0) close(gate[1]);
            char c;
            while (gate[0] >= 0 && ::read(gate[0], &c, 1) < 0 && errno == EINTR) {
            }
            signal(SIGPIPE, SIG_DFL);
            if (chdir(s.work.c_str()) != 0) _exit(126);
            execve(VOLSWP_BINARY, argv.data(), s.envp.data());
            _exit(127);
        }
        close(err[1]);
        s.err = err[0];
    };
    const auto begin = std::chrono::steady_clock::now();
    const auto now = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count(); };
    std::vector<RunResult> results(started.size());
    std::size_t next = 0;
    const std::size_t at_once = o.at_once == 0 ? started.size() : static_cast<std::size_t>(o.at_once);
    // Fills the free places in order. With five runs and two at once, 0 and 1 start first, and run
    // 2 starts on the first call after either has ended. An at_once of 0 means all together.
    const auto start_more = [&] {
        std::size_t running = 0;
        for (std::size_t i = 0; i < next; ++i) running += started[i].ended ? 0 : 1;
        for (; next < started.size() && running < at_once; ++next, ++running) {
            results[next].started = now();
            start_run(started[next]);
        }
    };
    start_more();
    close(gate[0]);
    close(gate[1]);
    // The value -1 makes later children skip both gate steps; the old numbers may by then belong
    // to other descriptors.
    gate[0] = gate[1] = -1;  // the runs started from now on do not wait

    // What a run writes to standard error, each line stamped with the time it came.
    const auto read_err = [&](std::size_t i) {
        // Returns false at the end of the stream or on an error. A time is kept for each line
        // feed, so a last line without one has text but no time.
        char buf[4096];
        const ssize_t n = ::read(started[i].err, buf, sizeof buf);
        if (n <= 0) return false;
        std::string& err = results[i].err;
        for (ssize_t k = 0; k < n; ++k) {
            err += buf[k];
            if (buf[k] == '\n') results[i].err_line_seconds.push_back(now());
        }
        return true;
    };
    std::size_t ended = 0;
    while (ended < started.size()) {
        std::vector<pollfd> fds;
        std::vector<std::size_t> of;
        // Ended runs drop out, so the positions in fds are not run numbers; of[k] says which run
        // fds[k] belongs to.
        for (std::size_t i = 0; i < next; ++i)
            if (!started[i].ended) fds.push_back({started[i].err, POLLIN, 0}), of.push_back(i);
        poll(fds.data(), fds.size(), 2);
        for (std::size_t k = 0; k < fds.size(); ++k)
            if (fds[k].revents & POLLIN) read_err(of[k]);
        for (const std::size_t i : of) {
            Started& s = started[i];
            int status = 0;
            if (waitpid(s.pid, &status, WNOHANG) != s.pid) {
                // The guard counts from this run's own start, so a run that had to wait for a free
                // place still gets its full time.
                if (std::chrono::duration<double>(now() - results[i].started) <= hang_guard::program_run) continue;
                kill(s.pid, SIGKILL);
                waitpid(s.pid, &status, 0);
                results[i].hung = true;
                ADD_FAILURE() << hang_guard::message << ": " << hang_guard::program_run.count() << " s";
            }
            // Both started and seconds are measured from the common beginning, so a run's own
            // duration is their difference. In World::run seconds is the duration itself.
            results[i].seconds = now();
            while (read_err(i)) {
            }
            close(s.err);
            s.ended = true;
            ++ended;
            results[i].exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            results[i].out = read_host_file(s.out);
            results[i].snapshots = parse_log(s.log);
            results[i].clock_moved = take_clock_moved(s.log);
        }
        start_more();
    }
    std::error_code ec;
    fs::remove_all(runs, ec);
    return results;
}

// --- board records ---

namespace bw = board_writer;

// Builds one record of fixed length; what is not set below stays zero. Two values follow from the
// number: area 3 carries 3 as its own number and 103 as the area to move to.
std::string area_record(int number, const Area& a) {
    namespace f = bw::area;
    std::string r(f::length, '\0');
    bw::put16(r, f::number, static_cast<unsigned>(number));
    bw::put16(r, f::unused, 0xA5A5);
    bw::put_string(r, f::name, f::name_capacity, a.name);
    r[f::attribute] = static_cast<char>(f::on_cd_rom);
    bw::put_string(r, f::path, f::path_capacity, a.path);
    bw::put16(r, f::kill_days_after_download, 90);
    bw::put16(r, f::kill_days_after_upload, 365);
    bw::put_string(r, f::password, f::password_capacity, "SECRET");
    bw::put16(r, f::move_to_area, static_cast<unsigned>(number + 100));
    r[f::minimum_age] = 18;
    r[f::archive_conversion] = 2;
    bw::put16(r, f::group, static_cast<std::uint16_t>(a.group));
    r[f::second_attribute] = 0x41;
    bw::put16(r, f::default_cost, 5);
    bw::put16(r, f::upload_area, 1);
    bw::put16(r, f::upload_security, 20);
    bw::put32(r, f::upload_flags, 0x01020304);
    bw::put32(r, f::upload_not_flags, 0x0A0B0C0D);
    bw::put16(r, f::security, 10);
    bw::put32(r, f::flags, 0x11121314);
    bw::put32(r, f::not_flags, 0x21222324);
    bw::put16(r, f::list_security, 5);
    bw::put32(r, f::list_flags, 0x31323334);
    bw::put32(r, f::list_not_flags, 0x41424344);
    // The groups are 16-bit values two bytes apart, counting up from 7: 7, 8 and so on.
    for (std::size_t g = 0; g < f::alternative_group_count; ++g)
        bw::put16(r, f::alternative_groups + 2 * g, static_cast<unsigned>(7 + g));
    r[f::device] = 3;
    // The free space is filled with E0, E1, E2 and so on rather than zeros, so a change to these
    // bytes can be noticed.
    for (std::size_t i = f::free_space; i < f::length; ++i) r[i] = static_cast<char>(0xE0 + i - f::free_space);
    return r;
}

// Areas are numbered from 1 in list order, which matches lay_out: the first area goes with
// FDB1.HDR.
std::string files_ra(const std::vector<Area>& areas) {
    std::string s;
    for (std::size_t i = 0; i < areas.size(); ++i) s += area_record(static_cast<int>(i + 1), areas[i]);
    return s;
}

// The values that depend on k tell records apart: record 2 is FILE2.ZIP, 12347 bytes long,
// downloaded 6 times, with its long description at 0x2000.
std::string header_record(int k, std::uint8_t attribute) {
    namespace f = bw::header;
    std::string r(f::length, '\0');
    bw::put_string(r, f::name, f::name_capacity, "FILE" + std::to_string(k) + ".ZIP");
    bw::put32(r, f::size, 12345u + static_cast<std::uint32_t>(k));
    bw::put32(r, f::crc, 0xDEADBEEF ^ static_cast<std::uint32_t>(k));
    bw::put_string(r, f::uploader, f::uploader_capacity, "Uploader Name");
    bw::put32(r, f::upload_date, 0x1E2D3C4B);
    bw::put32(r, f::file_date, 0x1E2D3C4C);
    bw::put32(r, f::last_download, 0x1E2D3C4D);
    bw::put16(r, f::times_downloaded, static_cast<unsigned>(k * 3));
    r[f::attribute] = static_cast<char>(attribute);
    bw::put_string(r, f::password, f::password_capacity, "PW");
    for (std::size_t w = 0; w < f::keyword_count; ++w)
        bw::put_string(r, f::keywords + f::keyword_length * w, f::keyword_capacity, "KEY" + std::to_string(w));
    bw::put16(r, f::cost, 2);
    bw::put32(r, f::long_description, 0x1000u * static_cast<std::uint32_t>(k));
    for (std::size_t i = f::free_space; i < f::length; ++i) r[i] = static_cast<char>(0xC0 + i - f::free_space);
    return r;
}

std::string header_file(int records, std::uint8_t attribute) {
    std::string s;
    for (int k = 1; k <= records; ++k) s += header_record(k, attribute);
    return s;
}

std::string config_ra(const Config& c) {
    std::string s(c.size, '\0');
    // The pattern must go in before the texts, or it would overwrite them. It runs through values
    // from 0x21 to 0x7A (0x21, 0x28, 0x2F and so on) and repeats after 90 bytes, so the bytes
    // around the texts are not zero.
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>(0x21 + (i * 7) % 90);
    bw::put_config_texts(s, {c.text_directory, c.system_name, c.header_right, c.file_base});
    return s;
}

void lay_out(World& w, const Board& b) {
    w.env["RA"] = "C:\\RA";
    w.env["VOLSWP"] = "C:\\VOLSWP";
    w.write("C:\\RA\\CONFIG.RA", config_ra(b.config));
    w.write("C:\\RA\\FILES.RA", files_ra(b.areas));
    w.mkdir("C:\\RA\\TXT");
    w.mkdir("C:\\RA\\FILES\\HDR");
    // At least three header files are made, even for fewer areas, and a file without an entry in
    // records gets three. One area with records {5} gives five records in FDB1.HDR and three each
    // in FDB2.HDR and FDB3.HDR.
    std::size_t n = std::max<std::size_t>(b.areas.size(), 3);
    for (std::size_t i = 0; i < n; ++i) {
        int records = i < b.records.size() ? b.records[i] : 3;
        w.write("C:\\RA\\FILES\\HDR\\FDB" + std::to_string(i + 1) + ".HDR", header_file(records, 33));
    }
    w.write("C:\\VOLSWP\\VOLSWP.CTL", b.control_file);
    // E and F are mapped but start empty; a test puts its own files on them.
    w.drive('E');
    w.drive('F');
}

// Every line, the last one too, ends in a carriage return and a line feed; an empty list gives an
// empty string.
std::string dos_lines(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\r\n";
    return s;
}

}  // namespace e2e
