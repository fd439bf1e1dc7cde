// The run's turn on a directory: the lock a run takes, the wait for another run's turn to end,
// and what a run says meanwhile.
#include "run/run_lock.h"

#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform_fixture.h"
#include "screen_cells.h"

namespace {

using platform_test::TempTree;

// Gives each test its own tree with drives C and E. Two locks opened separately on one directory
// contend even within this process, so a test can play both runs, and the holder it expects to see
// named is its own process number.
class RunLock : public TempTree {
protected:
    void SetUp() override {
        TempTree::SetUp();
        dir("c/ra/files");
        dir("c/work");
        dir("e");
    }
    // `cwd` is relative to the tree's root and settles what "." and paths without a drive letter
    // mean; `extra` goes after the drive variables.
    dos::Host host(std::vector<std::string> extra = {}, const std::string& cwd = "c/work") {
        // G maps to a directory that SetUp never makes, so the letter is known but leads nowhere.
        std::vector<std::string> env = {drive_variable('C', "c"), drive_variable('E', "e"),
                                        drive_variable('G', "gone")};
        env.insert(env.end(), extra.begin(), extra.end());
        return dos::Host::from_parts(env, (root / cwd).string());
    }
    dos::DirectoryLock opened(const dos::Host& h, const std::string& path) {
        std::optional<dos::DirectoryLock> lock = dos::open_directory_lock(h, path);
        // A throw ends the test here; ASSERT cannot be used in a function that returns a value.
        if (!lock) throw std::runtime_error(path + " gave no lock");
        return std::move(*lock);
    }
};

TEST_F(RunLock, ADirectoryIsNamedAsAFullDosPathAndKnownByEveryPathToIt) {
    const dos::Host h = host();
    const struct {
        std::string path, name;
    } cases[] = {
        {".", "C:\\WORK"}, {"C:\\RA", "C:\\RA"}, {"c:/ra/", "C:\\RA"}, {"\\RA\\FILES\\..", "C:\\RA"}, {"E:", "E:\\"}};
    const dos::DirectoryLock ra = opened(h, "C:\\RA");
    for (const auto& c : cases) {
        const dos::DirectoryLock lock = opened(h, c.path);
        EXPECT_EQ(lock.name, c.name) << c.path;
        // Compares directories, not spellings: the three paths named C:\RA must match `ra`, while
        // "." (C:\WORK) and E: must not.
        EXPECT_EQ(lock.lock.same_directory(ra.lock), c.name == "C:\\RA") << c.path;
    }
    // Nothing that leads to no host directory: missing, a file, no drive, a drive not ready.
    file("c/ra/CONFIG.RA", "x");
    // The last path fails on its '|', which a DOS name cannot hold.
    for (const std::string path : {"C:\\NOPE", "C:\\RA\\CONFIG.RA", "Q:\\", "G:\\", "C:\\A|B"})
        EXPECT_FALSE(dos::open_directory_lock(h, path).has_value()) << path;
}

TEST_F(RunLock, AHeldLockKeepsOthersWaitingAndNamesItsProcess) {
    const dos::Host h = host();
    dos::DirectoryLock first = opened(h, "C:\\RA");
    ASSERT_EQ(first.lock.try_take(), os::HostDirectoryLock::Attempt::taken);

    // Spelled in lower case, yet it meets the same lock and is reported as C:\RA.
    dos::DirectoryLock second = opened(h, "c:\\ra");
    std::vector<std::string> said;
    const auto say = [&](const std::string& text) { said.push_back(text); };
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(run::wait_for_turn(second, 1, say));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    // One line for the whole second of waiting, not one for each attempt.
    EXPECT_EQ(said, std::vector<std::string>{"volswp: waiting for another run on C:\\RA, process " +
                                             std::to_string(::getpid()) + "\n"});

    // Its turn comes once the holder lets go: it is said once, however long the wait.
    said.clear();
    // The lock moves into `gone`, whose destruction as the thread ends lets it go. The 300 ms
    // leave the main thread time to start waiting, so that the message is said.
    std::thread holder([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        dos::DirectoryLock gone = std::move(first);
    });
    // The 10 seconds are only a limit: the wait returns once the lock is taken.
    EXPECT_TRUE(run::wait_for_turn(second, 10, say));
    holder.join();
    EXPECT_EQ(said.size(), 1u);
    // And now it is the holder.
    dos::DirectoryLock third = opened(h, "C:\\RA\\.");
    // A wait of 0 still tries once and says its line before giving up, so `said` grows from 1 to
    // 2.
    EXPECT_FALSE(run::wait_for_turn(third, 0, say));
    EXPECT_EQ(said.size(), 2u);
}

TEST_F(RunLock, TheRunTakesEachDirectoryOnceAndStopsWhenTheWaitRunsOut) {
    dos::Host h = host({"VOLSWP_LOCK_WAIT=0"}, "c/ra");
    model::Ui ui;
    run::RunLocks locks;
    run::take_turn(h, ui, locks, ".");
    run::take_turn(h, ui, locks, "C:\\RA");  // the same directory: no wait for itself
    // A path that gives no lock is passed over: nothing is thrown and nothing is added to `held`.
    run::take_turn(h, ui, locks, "C:\\NOPE");
    ASSERT_EQ(locks.held.size(), 1u);

    // A second RunLocks stands for another run: it does not know what `locks` holds, so it
    // contends for the directory.
    run::RunLocks other;
    ::testing::internal::CaptureStderr();
    EXPECT_THROW(run::take_turn(h, ui, other, "C:\\RA\\FILES\\.."), model::EndOfProgram);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "volswp: waiting for another run on C:\\RA, process " + std::to_string(::getpid()) +
                  "\nvolswp: gave up waiting for another run on C:\\RA after 0 s\n");
    std::string row;
    for (int column = 1; column <= screen::columns; ++column)
        row += static_cast<char>(screen_test::cell_at(ui.display, 5, column).character);
    // The text is 30 long, so the box is 32 wide inside and 34 with its frame, from column 24,
    // which is index 23 of `row`.
    EXPECT_EQ(row.substr(23, 34), "\xB3 C:\\RA IS LOCKED BY ANOTHER RUN \xB3") << row;
    EXPECT_TRUE(other.held.empty());
}

TEST(RunLockWait, TheWaitIsWholeSecondsFromTheEnvironmentAndAnyOtherValueIsNamed) {
    // An empty value counts as unset, without complaint. Spaces around the digits are accepted,
    // but not a tab or spaces alone, and 86400 is the last value allowed.
    const struct {
        std::string value;
        long seconds;
        bool named;
    } cases[] = {{"", 600, false},        {"0", 0, false},
                 {"1", 1, false},         {"90", 90, false},
                 {"007", 7, false},       {" 3  ", 3, false},
                 {"86400", 86400, false}, {"86401", 600, true},
                 {"-1", 600, true},       {"1.5", 600, true},
                 {"2s", 600, true},       {"abc", 600, true},
                 {"1e99", 600, true},     {"99999999999", 600, true},
                 {"   ", 600, true},      {"1 2", 600, true},
                 {"\t5", 600, true}};
    for (const auto& c : cases) {
        const dos::Host h = dos::Host::from_parts({"VOLSWP_LOCK_WAIT=" + c.value}, "/");
        const run::LockWait wait = run::lock_wait(h);
        EXPECT_EQ(wait.seconds, c.seconds) << c.value;
        if (c.named) {
            // The value is quoted as it was given, spaces and all.
            EXPECT_EQ(wait.complaint, "volswp: VOLSWP_LOCK_WAIT=" + c.value +
                                          " is not a whole number of seconds up to 86400; the wait is 600 s\n");
        } else {
            EXPECT_EQ(wait.complaint, std::nullopt) << c.value;
        }
    }
    EXPECT_EQ(run::lock_wait(dos::Host::from_parts({}, "/")).seconds, 600);
}

TEST(RunLockTable, TheHolderIsTheWritingFlockOnThatFile) {
    // Only entry 15 fits device fe:00 and inode 42: the others are a POSIX lock, a shared one,
    // inode 4200 (which merely begins with 42), another device, and a waiter marked "->".
    const std::string table =
        "1: POSIX  ADVISORY  WRITE 11 fe:00:42 0 EOF\n"
        "2: FLOCK  ADVISORY  READ 12 fe:00:42 0 EOF\n"
        "3: FLOCK  ADVISORY  WRITE 13 fe:00:4200 0 EOF\n"
        "4: FLOCK  ADVISORY  WRITE 14 08:01:42 0 EOF\n"
        "5: FLOCK  ADVISORY  WRITE 15 fe:00:42 0 EOF\n"
        "5: -> FLOCK  ADVISORY  WRITE 16 fe:00:42 0 EOF\n";
    // Device numbers in the table are hexadecimal, the inode decimal.
    EXPECT_EQ(os::flock_holder_in(table, makedev(0xfe, 0), 42), 15);
    EXPECT_EQ(os::flock_holder_in(table, makedev(8, 1), 42), 14);
    EXPECT_EQ(os::flock_holder_in(table, makedev(8, 1), 43), std::nullopt);
    // A holder this process cannot see is shown as 0 or -1.
    EXPECT_EQ(os::flock_holder_in("1: FLOCK  ADVISORY  WRITE -1 fe:00:42 0 EOF\n", makedev(0xfe, 0), 42), std::nullopt);
}

}  // namespace
