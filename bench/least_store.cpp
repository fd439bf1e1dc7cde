// The least work a full update can do that stores the bytes it changes and has them on the disk
// before it ends: per header file open it, fstat it, pread it in blocks of 1 MiB, give the
// attribute byte (71, from 0) of every 194-byte file header record its value, pwrite each
// block that changed, close it; then flush. The benchmark measures volswp against it; it is
// never part of volswp.
//
//   least_store [--flush WAY] VALUE:FILE...   (the header files, relative to the current directory)
//
// The ways of flushing, to choose volswp's by:
//   fsync-each    fsync each changed file before closing it;
//   fsync-end     start the write-back of each changed file when closing it
//                 (sync_file_range), then reopen each and fsync it at the end;
//   fdatasync-end the same with fdatasync, which leaves out the times of the file;
//   threads-end   the same as fsync-end, the fsyncs shared out among 8 threads (the default,
//                 and volswp's way);
//   kept-end      the same as fsync-end, with each changed file's descriptor kept open until its fsync;
//   threads-during each changed file's descriptor handed over at its close, without a head start,
//                 to 8 threads that fsync and close it while the stores go on (the least of
//                 volswp's way, which hands a file over at its close);
//   syncfs        one syncfs of the file system at the end;
//   none          no flush.
// Prints how many records it looked at and how many it changed.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t record_length = 194;
constexpr std::size_t attribute_offset = 71;
constexpr std::size_t block_records = (std::size_t{1} << 20) / record_length;  // about 1 MiB

enum class Flush { fsync_each, fsync_end, fdatasync_end, threads_end, kept_end, threads_during, syncfs, none };

int fail(const char* what) {
    std::perror(what);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    Flush flush = Flush::threads_end;
    int first = 1;
    if (argc > 2 && std::strcmp(argv[1], "--flush") == 0) {
        const std::string way = argv[2];
        if (way == "fsync-each") flush = Flush::fsync_each;
        else if (way == "fsync-end") flush = Flush::fsync_end;
        else if (way == "fdatasync-end") flush = Flush::fdatasync_end;
        else if (way == "threads-end") flush = Flush::threads_end;
        else if (way == "kept-end") flush = Flush::kept_end;
        else if (way == "threads-during") flush = Flush::threads_during;
        else if (way == "syncfs") flush = Flush::syncfs;
        else if (way == "none") flush = Flush::none;
        else return std::fprintf(stderr, "least_store: no way of flushing %s\n", argv[2]), 2;
        first = 3;
    }
    std::vector<unsigned char> block(block_records * record_length);
    std::uint64_t records = 0, changed = 0;
    std::vector<const char*> to_flush;
    std::vector<int> kept;
    // threads-during: the descriptors handed over, taken by the threads until `stored` says the
    // stores are done.
    std::mutex lock;
    std::condition_variable handed;
    std::deque<int> waiting;
    bool stored_all = false;
    std::atomic<bool> flush_failed{false};
    std::vector<std::thread> flushers;
    auto join_flushers = [&] {
        {
            const std::lock_guard<std::mutex> held(lock);
            stored_all = true;
        }
        handed.notify_all();
        for (std::thread& t : flushers) t.join();
        flushers.clear();
    };
    // Every way out joins them.
    struct Joined {
        decltype(join_flushers)& join;
        ~Joined() { join(); }
    } joined{join_flushers};
    if (flush == Flush::threads_during)
        for (int t = 0; t < 8; ++t)
            flushers.emplace_back([&] {
                std::unique_lock<std::mutex> held(lock);
                for (;;) {
                    handed.wait(held, [&] { return !waiting.empty() || stored_all; });
                    if (waiting.empty()) return;
                    const int fd = waiting.front();
                    waiting.pop_front();
                    held.unlock();
                    if (fsync(fd) != 0 || close(fd) != 0) flush_failed = true;
                    held.lock();
                }
            });
    for (int i = first; i < argc; ++i) {
        char* name = nullptr;
        const auto value = static_cast<unsigned char>(std::strtoul(argv[i], &name, 10));
        if (*name != ':') return std::fprintf(stderr, "least_store: %s is no VALUE:FILE\n", argv[i]), 2;
        ++name;
        const int fd = open(name, O_RDWR | O_CLOEXEC);
        if (fd < 0) return fail(name);
        struct stat st {};
        if (fstat(fd, &st) != 0) return fail(name);
        const auto whole = static_cast<std::uint64_t>(st.st_size) / record_length * record_length;
        bool stored = false;
        for (std::uint64_t at = 0; at < whole;) {
            const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), whole - at));
            const ssize_t got = pread(fd, block.data(), want, static_cast<off_t>(at));
            if (got <= 0) break;
            const auto n = static_cast<std::size_t>(got) / record_length;
            std::uint64_t in_block = 0;
            for (std::size_t r = 0; r < n; ++r) {
                unsigned char& byte = block[r * record_length + attribute_offset];
                if (byte != value) byte = value, ++in_block;
            }
            if (in_block != 0) {
                if (pwrite(fd, block.data(), n * record_length, static_cast<off_t>(at)) < 0) return fail(name);
                stored = true;
            }
            records += n;
            changed += in_block;
            at += static_cast<std::uint64_t>(got);
        }
        if (stored && flush == Flush::fsync_each && fsync(fd) != 0) return fail(name);
        if (stored && (flush == Flush::fsync_end || flush == Flush::fdatasync_end || flush == Flush::threads_end ||
                       flush == Flush::kept_end))
            sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
        if (stored && flush == Flush::kept_end) {
            kept.push_back(fd);
            continue;
        }
        if (stored && flush == Flush::threads_during) {
            {
                const std::lock_guard<std::mutex> held(lock);
                waiting.push_back(fd);
            }
            handed.notify_one();
            continue;
        }
        if (stored) to_flush.push_back(name);
        if (close(fd) != 0) return fail(name);
    }
    if (flush == Flush::fsync_end || flush == Flush::fdatasync_end)
        for (const char* name : to_flush) {
            const int fd = open(name, O_RDONLY | O_CLOEXEC);
            if (fd < 0 || (flush == Flush::fsync_end ? fsync(fd) : fdatasync(fd)) != 0 || close(fd) != 0)
                return fail(name);
        }
    if (flush == Flush::threads_end) {
        std::atomic<std::size_t> next{0};
        std::atomic<bool> failed{false};
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([&] {
                for (std::size_t i; (i = next++) < to_flush.size();) {
                    const int fd = open(to_flush[i], O_RDONLY | O_CLOEXEC);
                    if (fd < 0 || fsync(fd) != 0 || close(fd) != 0) failed = true;
                }
            });
        for (std::thread& t : threads) t.join();
        if (failed) return fail("fsync");
    }
    if (flush == Flush::threads_during) {
        join_flushers();
        if (flush_failed) return fail("fsync");
    }
    for (const int fd : kept)
        if (fsync(fd) != 0 || close(fd) != 0) return fail("fsync");
    if (flush == Flush::syncfs && !to_flush.empty()) {
        const int fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0 || syncfs(fd) != 0 || close(fd) != 0) return fail("syncfs");
    }
    std::printf("%llu records, %llu changed\n", static_cast<unsigned long long>(records),
                static_cast<unsigned long long>(changed));
    return 0;
}
