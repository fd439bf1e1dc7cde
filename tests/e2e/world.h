#pragma once
// A DOS world in a temporary directory for end-to-end runs of the built volswp: drives as host
// directories (VOLSWP_DRIVE_<L>), files by DOS path, and a runner that sends keys as the
// program asks for them and reads back the screen log.

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "hang_guard.h"

namespace e2e {

// A build under the sanitizers: their shadow memory counts in a run's resident set and needs
// address space and descriptors of its own, so limits on those are no measure there.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool sanitized_build = true;
#else
inline constexpr bool sanitized_build = false;
#endif

namespace fs = std::filesystem;

// One snapshot of the screen log.
struct Snapshot {
    std::string event;  // key, pause, pass, beep, exit
    int row = 0;
    int column = 0;
    std::array<std::array<std::string, 80>, 25> glyphs;  // each cell's character as UTF-8
    std::array<std::array<std::uint8_t, 80>, 25> attributes{};

    // n cells from (row, column), both from 1, joined.
    std::string text(int row, int column, int n) const;
    // A whole row with trailing blanks cut.
    std::string row_text(int row) const;
    std::uint8_t attribute(int row, int column) const;
    // The screen as text, for failure messages.
    std::string picture() const;
};

// The snapshots of a screen log, in order.
std::vector<Snapshot> read_screen_log(const fs::path& log);

struct RunResult {
    int exit_code = -1;
    bool hung = false;  // killed at its hang guard
    std::string out;
    std::string err;
    std::vector<Snapshot> snapshots;
    double seconds = 0;
    // How far the program's sleeps moved its clock instead of taking their time (World's
    // real_clock off); 0 under the real clock. The run's length on the program's own clock is
    // seconds + clock_moved.
    double clock_moved = 0;
    long peak_memory_kib = 0;  // the program's largest resident set (ru_maxrss of wait4)
    // Of runs started together: when the run started, and when each line of `err` came, both
    // in seconds from the first start (the run's end is `seconds`).
    double started = 0;
    std::vector<double> err_line_seconds;

    const Snapshot& last() const;  // the exit snapshot
    // Snapshots of one event kind, in order.
    std::vector<Snapshot> of(std::string_view event) const;
    // "key 21,46, beep 6,1, exit 18,1"
    std::string events() const;
};

// The exit status says how the run ended: 0 when its last screen is the closing report's
// credits box, else 1 or 2 (a stop, before or after changing the board; the tests of the exit
// status tell the two apart by the board's files).
void expect_exit_status_of_its_ending(const RunResult&);

// Standard error of a run that reached its end, without the line it ends with ("volswp:
// <date> <time> E: <disk> full update; ...; 3 areas and 12 file records changed; exit 0"):
// that line's form is checked (a failure when it is not there), its time is not.
std::string before_end_line(const std::string& err);
// The end line's "3 areas and 12 file records changed; exit 0", or "" without one.
std::string end_line_counts(const std::string& err);
// Standard error with the end line's date and time (when it has one) as "<time>": for the
// standard error of two runs, which differ in nothing else.
std::string without_end_line_time(const std::string& err);

struct RunOptions {
    std::vector<std::string> args;
    // Bytes on standard input before the program starts (keys already waiting at a key wait).
    std::string early_input;
    // One entry per key wait, sent once that key wait has begun; after the last one standard
    // input is closed, so the next key wait ends the program.
    std::vector<std::string> keys;
    // Called before the key for key wait number i (from 0) is sent.
    std::function<void(int)> before_key;
    // Called with all of standard error so far each time more of it has come while the run
    // goes on: the test acts on the world at a moment the run has told of.
    std::function<void(const std::string&)> on_error_output;
    // A run still going then is killed as one that hangs, and the test fails saying so.
    std::chrono::seconds hang_guard = hang_guard::program_run;
    // The most descriptors the program may hold open (RLIMIT_NOFILE); 0: as this process has.
    int open_files_limit = 0;
    // The most bytes of address space the program may have (RLIMIT_AS); 0: as this process has.
    std::size_t address_space_limit = 0;
    // Standard input from this host file instead of the keys above ("/dev/zero").
    std::string input_file;
    // Standard output a pipe whose reader has gone before the program starts.
    bool output_unread = false;
};

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    fs::path root;  // the temporary directory
    // Variables for the run besides the drive variables (RA, VOLSWP, COMSPEC, ...).
    std::map<std::string, std::string> env;
    // The run's working directory, a DOS path on a mapped drive.
    std::string cwd = "C:\\";
    // Whether a run is given a VOLSWP_DRIVE_<L> variable for each mapped drive. Without them
    // the test gives the drive map another way (a DOSBox configuration); the mapped drives
    // still place the test's DOS paths.
    bool drive_variables = true;
    // Whether a run's sleeps take their time. Off, the program runs with the fault injector
    // (tests/shim), whose VOLSWP_SHIM_CLOCK makes each sleep return at once and move the
    // program's monotonic clock forward instead: a pause costs no time, and what the program
    // shows, writes and decides stays the same. A run on a terminal (terminal_run.h) always has
    // the real clock.
    bool real_clock = false;

    // Maps drive L: to root/"drive_L" (created) and returns that directory. C: is mapped by
    // the constructor.
    fs::path drive(char letter);
    // Maps drive L: to any host directory (which may not exist: a drive that is not ready).
    void map_drive(char letter, const fs::path& host_dir);
    // Takes the drive out of the map (its directory stays): a run is given no variable for it.
    void unmap_drive(char letter);
    // The host path of a DOS path on a mapped drive, names taken as written.
    fs::path host(std::string_view dos_path) const;

    void write(std::string_view dos_path, std::string_view bytes);  // parents created
    std::string read(std::string_view dos_path) const;              // "" with a failure when missing
    bool exists(std::string_view dos_path) const;
    void mkdir(std::string_view dos_path);
    // Every regular file under the world's drives with its bytes, keyed by host path relative
    // to root (the screen log excluded): for "nothing else changed" checks.
    std::map<std::string, std::string> files() const;

    RunResult run(const RunOptions& = {});
    RunResult run(std::vector<std::string> args, std::vector<std::string> keys = {});
    // One run for each working directory (a DOS path), all with these arguments, released at
    // the same moment and waited for: standard input empty, each run with its own screen log.
    // The results come in the order of the directories.
    std::vector<RunResult> run_together(const std::vector<std::string>& working_directories,
                                        const std::vector<std::string>& args = {});
    struct TogetherOptions {
        std::vector<std::string> args;
        // Variables of run i besides `env`, for the runs this has an entry for.
        std::vector<std::map<std::string, std::string>> env_of_run;
        // 0: all released at the same moment; else at most this many at a time, the next
        // started as soon as one ends, in the order of the directories.
        int at_once = 0;
    };
    std::vector<RunResult> run_together(const std::vector<std::string>& working_directories, const TogetherOptions&);

    fs::path screen_log() const { return root / "screen.log"; }

private:
    // What a run is given: the drive variables (unless drive_variables is off), the screen
    // log, then `env`.
    std::vector<std::string> run_environment(const fs::path& log) const;
    std::map<char, fs::path> drives_;
};

// --- the board's records, every field filled as a real board fills it ---

struct Area {
    std::int16_t group = 0;
    std::string name;
    // On a drive no test serves, so that a drive letter the run writes never matches by
    // chance the letter the record started with.
    std::string path = "B:\\SHARE\\";
};

// One 168-byte FILES.RA record for area `number`.
std::string area_record(int number, const Area&);
std::string files_ra(const std::vector<Area>&);
// One 194-byte FDB<area>.HDR record for file k of an area, with the given attribute byte.
std::string header_record(int k, std::uint8_t attribute);
std::string header_file(int records, std::uint8_t attribute);

struct Config {
    std::string text_directory = "C:\\RA\\TXT\\";  // 813
    std::string system_name = "The CD Board";      // 1259
    std::string header_right = "Sysop Jo";         // 2504
    std::string file_base = "C:\\RA\\FILES\\";     // 3090
    std::size_t size = 4096;
};
// A CONFIG.RA with the four strings in place and every other byte non-zero.
std::string config_ra(const Config&);

// A typical installation: RA=C:\RA, VOLSWP=C:\VOLSWP, CONFIG.RA, FILES.RA with the areas,
// header files FDB<n>.HDR in C:\RA\FILES\HDR (records[n-1] records each, attribute 33; areas
// beyond records.size() get 3 records), C:\RA\TXT, the control file in C:\VOLSWP, and CD
// drives E: and F: as directories.
struct Board {
    std::vector<Area> areas;
    std::vector<int> records;
    std::string control_file;  // VOLSWP.CTL text (CR LF line ends are the caller's)
    Config config;
};
void lay_out(World&, const Board&);

// CR LF after each line.
std::string dos_lines(const std::vector<std::string>& lines);

}  // namespace e2e
