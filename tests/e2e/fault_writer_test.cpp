// Other programs change the board while volswp rewrites it (another node counts a download in
// a header file, the sysop's editor renames an area, a clean-up cuts FILES.RA short). A run
// changes only the drive letters and attribute bytes it must: every other byte keeps what the
// other program last wrote there, and a file cut short stays as short as it was cut.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "fault_board.h"

namespace e2e {
namespace {

using namespace fault;

const std::string files_ra_key = "drive_C/RA/FILES.RA";
const std::string big_header_key = "drive_C/RA/FILES/HDR/FDB2.HDR";
constexpr int areas = 48;
constexpr int big_records = 60000;

// Puts the disks in the drives: disk one in E: and disk two in F:, or the other way round.
void insert_disks(World& w, bool swapped) {
    fs::remove_all(w.root / "drive_E");
    fs::remove_all(w.root / "drive_F");
    w.write(swapped ? "F:\\DISK1\\ID.TXT" : "E:\\DISK1\\ID.TXT", "disk one\r\n");
    w.write(swapped ? "E:\\DISK2\\ID.TXT" : "F:\\DISK2\\ID.TXT", "disk two\r\n");
}

std::map<std::string, std::string> board_of(const World& w) {
    std::map<std::string, std::string> board;
    for (auto& [key, bytes] : w.files())
        if (is_board_file(key)) board[key] = std::move(bytes);
    return board;
}

// The board as a run leaves it with the disks in the drives one way or the other.
std::map<std::string, std::string> board_after_a_run(bool swapped) {
    World w;
    lay_out_installation(w, mid_size_board(areas, big_records));
    insert_disks(w, swapped);
    const RunResult r = w.run();
    EXPECT_FALSE(shows_any_fatal_error(r)) << r.last().picture();
    return board_of(w);
}

// Bytes that belong to another program: in FILES.RA the first letters of every area's name
// and the byte after the drive letter; in header files the bytes on both sides of the
// attribute byte and a counter further on, in every record of two small files and in records
// all through the big one.
struct Owned {
    std::string key;
    std::uint64_t offset;
};

std::vector<Owned> bytes_of_another_program() {
    std::vector<Owned> owned;
    for (std::uint64_t area = 0; area < areas; ++area)
        for (std::uint64_t at : {6, 7, 8, 48}) owned.push_back({files_ra_key, area * 168 + at});
    auto records = [&](const std::string& key, std::uint64_t count, std::uint64_t step) {
        for (std::uint64_t k = 0; k < count; k += step)
            for (std::uint64_t at : {70, 72, 150, 151}) owned.push_back({key, k * 194 + at});
    };
    records(big_header_key, big_records, 499);
    records("drive_C/RA/FILES/HDR/FDB1.HDR", 37, 1);
    records("drive_C/RA/FILES/HDR/FDB6.HDR", (6 * 37) % 200, 1);
    return owned;
}

// Writes its bytes as fast as it can, each time first checking that each still holds what it
// last wrote there.
class OtherProgram {
public:
    OtherProgram(const World& w, std::vector<Owned> owned) : owned_(std::move(owned)), last_(owned_.size()) {
        for (std::size_t i = 0; i < owned_.size(); ++i) {
            if (!fds_.count(owned_[i].key)) fds_[owned_[i].key] = ::open((w.root / owned_[i].key).c_str(), O_RDWR);
            EXPECT_GE(fds_[owned_[i].key], 0) << owned_[i].key;
            EXPECT_EQ(::pread(fds_[owned_[i].key], &last_[i], 1, static_cast<off_t>(owned_[i].offset)), 1);
        }
    }
    ~OtherProgram() {
        for (auto& [key, fd] : fds_) ::close(fd);
    }

    void start() {
        stop_ = false;
        thread_ = std::thread([this] { work(); });
    }
    void stop() {
        stop_ = true;
        thread_.join();
    }
    // What it found changed under it ("" when nothing), and how often it wrote every byte.
    const std::string& lost() const { return lost_; }
    long rounds() const { return rounds_; }
    // The board with the bytes it last wrote.
    std::map<std::string, std::string> over(std::map<std::string, std::string> board) const {
        for (std::size_t i = 0; i < owned_.size(); ++i)
            board[owned_[i].key][owned_[i].offset] = static_cast<char>(last_[i]);
        return board;
    }

private:
    void work() {
        while (!stop_) {
            for (std::size_t i = 0; i < owned_.size(); ++i) {
                const int fd = fds_[owned_[i].key];
                const auto offset = static_cast<off_t>(owned_[i].offset);
                std::uint8_t now = 0;
                if (::pread(fd, &now, 1, offset) == 1 && now != last_[i] && lost_.empty()) {
                    std::ostringstream s;
                    s << owned_[i].key << " byte " << owned_[i].offset << " holds " << int(now) << ", was written "
                      << int(last_[i]);
                    lost_ = s.str();
                }
                last_[i] = static_cast<std::uint8_t>('A' + (last_[i] - 'A' + 1 + 26) % 26);
                if (::pwrite(fd, &last_[i], 1, offset) != 1) lost_ = "a write failed";
            }
            ++rounds_;
        }
    }

    std::vector<Owned> owned_;
    std::vector<std::uint8_t> last_;
    std::map<std::string, int> fds_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::string lost_;
    long rounds_ = 0;
};

TEST(FaultWriter, AnotherProgramsChangesToBytesTheRunDoesNotOwnAreNeverLost) {
    const std::map<std::string, std::string> expected[] = {board_after_a_run(false), board_after_a_run(true)};
    World w;
    lay_out_installation(w, mid_size_board(areas, big_records));
    OtherProgram other(w, bytes_of_another_program());
    // The disks change drives between the runs, so that every run changes letters and
    // attribute bytes all over the board.
    for (int run = 0; run < 12; ++run) {
        const bool swapped = run % 2 == 1;
        insert_disks(w, swapped);
        other.start();
        const RunResult r = w.run();
        other.stop();
        ASSERT_EQ(r.exit_code, 0);
        ASSERT_FALSE(shows_any_fatal_error(r)) << r.last().picture();
        ASSERT_EQ(other.lost(), "") << "run " << run;
        const auto board = board_of(w);
        for (const auto& [key, bytes] : other.over(expected[swapped ? 1 : 0]))
            EXPECT_TRUE(board.at(key) == bytes) << "run " << run << ": " << key << " is not as the run and the other "
                                                << "program left it";
    }
    EXPECT_GT(other.rounds(), 12);
}

// Where in the run the injector held it, from the journal of its changes: FILES.RA is
// written back once at the end of each pass of this board.
struct Landing {
    std::string phase;
    // Whether the pass changed a header file of an area past the cut: it read FILES.RA first.
    bool past_cut[2] = {false, false};
};

Landing landing(const fs::path& journal, int areas_left) {
    Landing l{"never held"};
    int passes_done = 0;
    bool changed = false;
    std::ifstream in(journal);
    for (std::string line; std::getline(in, line);) {
        const std::string file = line.substr(line.rfind('/') + 1);
        if (line.starts_with("pause ")) {
            l.phase = passes_done == 2   ? "after both passes"
                      : passes_done == 1 ? "in drive 2's pass"
                      : changed          ? "in drive 1's pass"
                                         : "before the first change";
            continue;
        }
        if (!line.starts_with("map ") || passes_done == 2) continue;
        if (file == "FILES.RA") {
            ++passes_done;
        } else if (file.starts_with("FDB")) {
            changed = true;
            if (std::stoi(file.substr(3)) > areas_left) l.past_cut[passes_done] = true;
        }
    }
    return l;
}

// The cut comes while the injector holds the run at an open, so that each case lands where it
// says; the journal tells where that was.
TEST(FaultWriter, ABoardFileCutShortDuringARunIsNeverGrownBack) {
    constexpr int areas_left = 20;
    const std::uint64_t cut_files_ra = areas_left * 168;
    const std::uint64_t cut_header = 1000 * 194 + 100;
    const struct {
        const char* what;
        std::string open;  // held at this open, the nth time
        int nth;
        std::string phase;
        bool past_cut_1, past_cut_2;
    } cases[] = {
        {"as drive 1's pass opens FILES.RA", "/FILES.RA", 1, "before the first change", false, false},
        {"as drive 1's pass comes to the big header file", "/FDB2.HDR", 1, "in drive 1's pass", true, false},
        {"as drive 1's pass has left the big header file", "/FDB3.HDR", 1, "in drive 1's pass", true, false},
        {"as drive 2's pass opens FILES.RA", "/FILES.RA", 2, "in drive 2's pass", true, false},
        {"as drive 2's pass comes to the big header file", "/FDB2.HDR", 2, "in drive 2's pass", true, true},
        // The board's files are flushed from the descriptors they were changed through: the next
        // open is the new disks.id's, after the flush.
        {"after both passes", "/.disks.id", 1, "after both passes", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        lay_out_installation(w, mid_size_board(areas, big_records));
        load_shim(w);
        const fs::path pause = w.root / "pause";
        fs::create_directories(pause);
        const fs::path journal = w.root / "journal";
        w.env["VOLSWP_SHIM_PAUSE_OPEN"] = c.open;
        w.env["VOLSWP_SHIM_PAUSE_NTH"] = std::to_string(c.nth);
        w.env["VOLSWP_SHIM_PAUSE_DIR"] = pause.string();
        w.env["VOLSWP_SHIM_JOURNAL"] = journal.string();
        std::atomic<bool> ended = false;
        std::thread cutter([&] {
            while (!ended && !fs::exists(pause / "paused")) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (ended) return;
            EXPECT_EQ(::truncate((w.root / files_ra_key).c_str(), static_cast<off_t>(cut_files_ra)), 0);
            EXPECT_EQ(::truncate((w.root / big_header_key).c_str(), static_cast<off_t>(cut_header)), 0);
            std::ofstream(pause / "go").put('\n');
        });
        const RunResult r = w.run();
        ended = true;
        cutter.join();
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_FALSE(shows_any_fatal_error(r)) << r.last().picture();
        const Landing l = landing(journal, areas_left);
        EXPECT_EQ(l.phase, c.phase);
        EXPECT_EQ(l.past_cut[0], c.past_cut_1);
        EXPECT_EQ(l.past_cut[1], c.past_cut_2);
        EXPECT_EQ(fs::file_size(w.root / files_ra_key), cut_files_ra);
        EXPECT_EQ(fs::file_size(w.root / big_header_key), cut_header);
    }
}

}  // namespace
}  // namespace e2e
