// Another process reads the board while volswp rewrites it (the board software stays up): it
// must never find a board file shorter than before, nor an output file other than the old or
// the new one.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "fault_board.h"

namespace e2e {
namespace {

using namespace fault;

std::string read_whole(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(FaultReader, AReaderNeverSeesAShorterBoardFileOrAHalfWrittenOutput) {
    World w;
    // Big enough that each run takes a while under the reader.
    lay_out_installation(w, mid_size_board(48, 60000));
    const auto initial = w.files();

    std::vector<std::pair<fs::path, std::uintmax_t>> board;
    std::vector<fs::path> outputs;
    for (const auto& [key, bytes] : initial) {
        if (is_board_file(key)) board.emplace_back(w.root / key, bytes.size());
        if (is_output_file(key)) outputs.push_back(w.root / key);
    }
    outputs.push_back(w.host("C:\\RA\\FIRST_DI.cd"));

    std::atomic<bool> done{false};
    std::atomic<long> looks{0};
    std::vector<std::string> shorter;
    std::mutex seen_lock;
    std::map<fs::path, std::set<std::string>> seen;
    std::thread reader([&] {
        while (!done) {
            for (const auto& [path, length] : board) {
                struct stat st {};
                if (::stat(path.c_str(), &st) != 0 || static_cast<std::uintmax_t>(st.st_size) < length)
                    shorter.push_back(path.string());
            }
            for (const auto& path : outputs) {
                if (!fs::exists(path)) continue;
                std::string text = read_whole(path);
                std::lock_guard<std::mutex> hold(seen_lock);
                seen[path].insert(std::move(text));
            }
            ++looks;
        }
    });

    // The disks change drives between the runs, so that every run rewrites everything.
    std::map<std::string, std::string> before = initial;
    for (int run = 0; run < 4; ++run) {
        const bool swapped = run % 2 == 1;
        fs::remove_all(w.root / "drive_E");
        fs::remove_all(w.root / "drive_F");
        w.write(swapped ? "F:\\DISK1\\ID.TXT" : "E:\\DISK1\\ID.TXT", "disk one\r\n");
        w.write(swapped ? "E:\\DISK2\\ID.TXT" : "F:\\DISK2\\ID.TXT", "disk two\r\n");
        const RunResult r = w.run();
        EXPECT_FALSE(shows_any_fatal_error(r)) << r.last().picture();
        const auto after = w.files();
        std::lock_guard<std::mutex> hold(seen_lock);
        for (auto& [path, versions] : seen)
            for (const auto& text : versions) {
                const std::string key = fs::relative(path, w.root).string();
                // Removing a marker opens it for appending first (so that a missing one is no
                // error), which shows an empty marker for a moment.
                if (text.empty() && key.size() > 3 && key.compare(key.size() - 3, 3, ".cd") == 0) continue;
                // The disk-state file holds the mark of an unfinished run while the board changes.
                const bool known = (before.count(key) && before.at(key) == text) ||
                                   (after.count(key) && after.at(key) == text) ||
                                   (key == "drive_C/VOLSWP/disks.vsw" && text == unfinished_mark(before.at(key)));
                EXPECT_TRUE(known) << key << " was seen as \"" << text << "\"";
            }
        seen.clear();
        before = after;
    }
    done = true;
    reader.join();
    EXPECT_TRUE(shorter.empty()) << shorter.size() << " looks found a shorter file, first " << shorter.front();
    EXPECT_GT(looks.load(), 4);
}

}  // namespace
}  // namespace e2e
