// The command interpreter on real directory trees: the built-in set, cd, attrib /s, subst,
// DIR and vol, the length limit, redirection, and a COMSPEC program.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <regex>
#include <sstream>

#include "platform/dos/inside/host_impl.h"
#include "platform/shell/command_interpreter.h"
#include "platform_fixture.h"

namespace {

using platform_test::error_of;

std::vector<std::string> dos_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const auto end = text.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start) + "(no CR LF)");
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// Drive C: is c/; E: is c/srv/ra/files (labelled CD_ONE), G: c/srv, H: c/ again, F: a missing
// directory. The working directory is C:\bbs.
class Commands : public platform_test::TempTree {
protected:
    std::optional<dos::Host> host;

    void SetUp() override {
        TempTree::SetUp();
        file("c/VOLSWP.CTL", "root\r\n");
        file("c/a/volswp.ctl", "a\r\n");
        ::chmod((root / "c/a/volswp.ctl").c_str(), 0444);
        file("c/bbs/volswp.ctl", "bbs\r\n");
        file("c/bbs/volswp.ctl.old", "old\r\n");
        file("c/bbs/sub/VolSwp.Ctl", "sub\r\n");
        dir("c/Zed/volswp.ctl");  // a directory of that name is no file
        ::symlink((root / "c/bbs").c_str(), (root / "c/link").c_str());
        dir("c/srv/ra/files");
        host.emplace(make_host({}, "c/bbs"));
    }

    dos::Host make_host(std::vector<std::string> extra, const std::string& cwd) {
        std::vector<std::string> env = {
            "PATH=/usr/bin:/bin",    drive_variable('C', "c"),    drive_variable('E', "c/srv/ra/files"),
            "VOLSWP_LABEL_E=CD_ONE", drive_variable('F', "gone"), drive_variable('G', "c/srv"),
            drive_variable('H', "c")};
        env.insert(env.end(), extra.begin(), extra.end());
        return dos::Host::from_parts(env, (root / cwd).string());
    }

    // The failure the last run returned.
    std::optional<os::DosError> failed;

    // Runs the text; returns what it wrote to standard error.
    std::string run(const std::string& text, dos::Host* h = nullptr) {
        ::testing::internal::CaptureStderr();
        failed = shell::run_command(h ? *h : *host, text);
        return ::testing::internal::GetCapturedStderr();
    }
};

const std::regex serial_line(R"( Volume Serial Number is [0-9A-F]{4}-[0-9A-F]{4})");

TEST_F(Commands, SetListsTheEnvironmentInOrder) {
    run("set>x.lax");
    const auto lines = dos_lines(read("c/bbs/x.lax"));
    EXPECT_EQ(lines, host->environment());
    EXPECT_EQ(lines.front(), "PATH=/usr/bin:/bin");
}

// No DOS environment holds a line end: a variable with one would read as several lines, and
// its value could pose as RA= or VOLSWP=. The listing, which holds the whole environment, is
// for the owner's eyes only, even where an older file of that name was not.
TEST_F(Commands, SetLeavesOutLineEndsAndOnlyItsOwnerMayReadIt) {
    dos::Host h = make_host({"CALLER=Jo\nVOLSWP=C:\\ELSEWHERE", "X\nRA=C:\\ELSEWHERE", "CR=Jo\r", "LAST=x"}, "c/bbs");
    file("c/bbs/x.lax", "an older listing\r\n");
    ::chmod((root / "c/bbs/x.lax").c_str(), 0644);
    run("set>x.lax", &h);
    std::vector<std::string> expected = host->environment();
    expected.push_back("LAST=x");
    EXPECT_EQ(dos_lines(read("c/bbs/x.lax")), expected);
    struct stat st {};
    ASSERT_EQ(::stat((root / "c/bbs/x.lax").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST_F(Commands, CdShowsTheCurrentDriveAndDirectoryUpperCase) {
    const struct {
        const char* cwd;
        const char* shown;
    } cases[] = {
        {"c/bbs", "C:\\BBS"},           {"c", "C:\\"},
        {"c/bbs/sub", "C:\\BBS\\SUB"},  {"c/srv", "G:\\"},  // the deepest drive holds the working directory
        {"c/srv/ra/files", "E:\\"},     {"c/srv/ra", "G:\\RA"},
        {"c/link/sub", "C:\\BBS\\SUB"},  // the working directory as the host resolves it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cwd);
        dos::Host h = make_host({}, c.cwd);
        run("cd>C:\\drv", &h);
        EXPECT_EQ(read("c/drv"), std::string(c.shown) + "\r\n");
    }
    run("cd E:>drv");
    EXPECT_EQ(read("c/bbs/drv"), "E:\\\r\n");
}

TEST_F(Commands, AttribListsEveryFileOfThatNameOnTheDrive) {
    run("attrib C:\\volswp.ctl/s>where.ctl");
    const std::vector<std::string> expected = {
        "A            C:\\VOLSWP.CTL",
        "A      R     C:\\A\\VOLSWP.CTL",  // not writable
        "A            C:\\BBS\\VOLSWP.CTL",
        "A            C:\\BBS\\SUB\\VOLSWP.CTL",  // the link to bbs is not followed
    };
    const auto lines = dos_lines(read("c/bbs/where.ctl"));
    EXPECT_EQ(lines, expected);
    // What the control-file search takes from a line: past column 8 and the blanks after it.
    const std::string& line = lines.at(2);
    EXPECT_EQ(line.substr(line.find_first_not_of(' ', 8)), "C:\\BBS\\VOLSWP.CTL");

    // Without /S only the directory itself; a name that is nowhere lists nothing.
    run("attrib \\VOLSWP.CTL>where.ctl");
    EXPECT_EQ(dos_lines(read("c/bbs/where.ctl")), std::vector<std::string>{"A            C:\\VOLSWP.CTL"});
    EXPECT_NE(run("attrib C:\\nothing.ctl/s>where.ctl").find("File not found"), std::string::npos);
    EXPECT_EQ(read("c/bbs/where.ctl"), "");
    EXPECT_NE(run("attrib F:\\volswp.ctl/s>where.ctl").find("Not ready reading drive F"), std::string::npos);
    EXPECT_EQ(read("c/bbs/where.ctl"), "");
    // From a drive nested inside another, the paths are that drive's own.
    file("c/srv/ra/files/sub/volswp.ctl", "x");
    run("attrib G:\\VOLSWP.CTL/S>where.ctl");
    EXPECT_EQ(dos_lines(read("c/bbs/where.ctl")),
              std::vector<std::string>{"A            G:\\RA\\FILES\\SUB\\VOLSWP.CTL"});
}

TEST_F(Commands, AttribPassesOverWhatItCannotOrMustNotEnter) {
    if (::geteuid() != 0) {
        file("c/closed/volswp.ctl", "x");
        ::chmod((root / "c/closed").c_str(), 0);
        run("attrib C:\\volswp.ctl/s>where.ctl");
        EXPECT_EQ(read("c/bbs/where.ctl").find("CLOSED"), std::string::npos);
    }
    // Directories everybody may write, sticky or not, with all below them, and a drive whose
    // root everybody may write; a directory its group may write is walked.
    const struct {
        const char* directory;
        mode_t mode;
        bool listed;
    } cases[] = {{"c/upload", 0777, false}, {"c/tmp", 01777, false}, {"c/group", 0775, true}};
    for (const auto& c : cases) {
        file(std::string(c.directory) + "/volswp.ctl", "x");
        file(std::string(c.directory) + "/deep/volswp.ctl", "x");
        ::chmod((root / c.directory).c_str(), c.mode);
    }
    run("attrib C:\\volswp.ctl/s>where.ctl");
    const std::string listed = read("c/bbs/where.ctl");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.directory);
        const std::string shown = "C:\\" + rules::upper_case(std::string(c.directory).substr(2));
        EXPECT_EQ(listed.find(shown + "\\VOLSWP.CTL\r\n") != std::string::npos, c.listed) << listed;
        EXPECT_EQ(listed.find(shown + "\\DEEP\\VOLSWP.CTL\r\n") != std::string::npos, c.listed) << listed;
    }
    EXPECT_NE(listed.find("C:\\BBS\\VOLSWP.CTL\r\n"), std::string::npos) << listed;
    ::chmod((root / "c/srv").c_str(), 0777);
    file("c/srv/volswp.ctl", "x");
    EXPECT_NE(run("attrib G:\\volswp.ctl/s>where.ctl").find("File not found"), std::string::npos);
    EXPECT_EQ(read("c/bbs/where.ctl"), "");

    // The kernel's pseudo file systems on a drive that is the host root.
    dos::Host h = make_host({"VOLSWP_DRIVE_R=/"}, "c");
    const drives::Drive* r = h.impl().drive('R');
    EXPECT_TRUE(r->walks_pass_over({"proc"}));
    EXPECT_TRUE(r->walks_pass_over({"sys"}));
    EXPECT_TRUE(r->walks_pass_over({"dev"}));
    EXPECT_FALSE(r->walks_pass_over({"usr"}));
}

TEST_F(Commands, SubstListsDrivesInsideOtherDrives) {
    dos::Host h = make_host({drive_variable('D', "elsewhere"), drive_variable('K', "c/bbs/sub")}, "c");
    dir("elsewhere");
    run("subst>x.lax", &h);
    const std::vector<std::string> expected = {
        "E:\\: => G:\\RA\\FILES",  // the deepest holder
        "G:\\: => C:\\SRV",
        "H:\\: => C:\\",  // the same directory as C:, which has the lower letter
        "K:\\: => C:\\BBS\\SUB",
    };
    EXPECT_EQ(dos_lines(read("c/x.lax")), expected);
}

class DirCommand : public Commands {
protected:
    void SetUp() override {
        Commands::SetUp();
        file("c/ra/files/hdr/FDB1.HDR", std::string(194, 'a'));
        file("c/ra/files/hdr/Fdb10.Hdr", std::string(388, 'b'));
        file("c/ra/files/hdr/fdb2.hdr", "");
        file("c/ra/files/hdr/fdb_extra_long.hdr", std::string(1234, 'c'));
        file("c/ra/files/hdr/notes.txt", "n");
    }
};

TEST_F(DirCommand, ListsTheMatchesWithTheirSizes) {
    run("DIR c:\\RA\\FILES\\HDR\\FDB*.HDR>x.lax");
    const auto lines = dos_lines(read("c/bbs/x.lax"));
    ASSERT_EQ(lines.size(), 11u) << read("c/bbs/x.lax");
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], " Volume in drive C has no label");
    EXPECT_TRUE(std::regex_match(lines[2], serial_line)) << lines[2];
    EXPECT_EQ(lines[3], " Directory of C:\\RA\\FILES\\HDR");
    EXPECT_EQ(lines[4], "");
    // The entries come in the order the directory keeps them.
    std::vector<std::string> entries(lines.begin() + 5, lines.begin() + 9);
    std::sort(entries.begin(), entries.end());
    const std::vector<std::string> names = {"FDB1     HDR           194", "FDB10    HDR           388",
                                            "FDB2     HDR             0", "FDB_EX~1 HDR         1,234"};
    const std::regex date_time(R"( \d\d-\d\d-\d\d  [ 1]\d:\d\d[ap])");
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(entries[i].substr(0, names[i].size()), names[i]);
        EXPECT_TRUE(std::regex_match(entries[i].substr(names[i].size()), date_time)) << entries[i];
    }
    EXPECT_EQ(lines[9], "        4 file(s)          1,816 bytes");
    EXPECT_TRUE(std::regex_match(lines[10], std::regex(R"( +[0-9,]+ bytes free)"))) << lines[10];

    int headers = 0;  // the count the header-directory probe makes
    for (const auto& l : lines) headers += l.rfind("FDB", 0) == 0;
    EXPECT_EQ(headers, 4);
}

// Long names of one short form are numbered in the order they are listed.
TEST_F(DirCommand, NumbersLongNamesOfOneShortForm) {
    file("c/ra/files/hdr/fdb_extra_other.hdr", "");
    file("c/ra/files/hdr/fdb_extra_third.hdr", "");
    run("DIR c:\\RA\\FILES\\HDR\\FDB_*.HDR>x.lax");
    const auto lines = dos_lines(read("c/bbs/x.lax"));
    ASSERT_EQ(lines.size(), 10u) << read("c/bbs/x.lax");
    std::vector<std::string> short_names;
    for (std::size_t i = 5; i < 8; ++i) short_names.push_back(lines[i].substr(0, 12));
    std::sort(short_names.begin(), short_names.end());
    EXPECT_EQ(short_names, (std::vector<std::string>{"FDB_EX~1 HDR", "FDB_EX~2 HDR", "FDB_EX~3 HDR"}));
}

TEST_F(DirCommand, LabelsDirectoriesAndMisses) {
    dos::Host labelled = make_host({"VOLSWP_LABEL_C=BOARD"}, "c/ra/files");
    run("dir hdr>x.lax", &labelled);  // a directory lists all it holds
    auto lines = dos_lines(read("c/ra/files/x.lax"));
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[1], " Volume in drive C is BOARD");
    EXPECT_EQ(lines[3], " Directory of C:\\RA\\FILES\\HDR");
    EXPECT_EQ(lines.size(), 12u);  // the heading, five files, the summary

    EXPECT_NE(run("DIR C:\\RA\\FILES\\HDR\\*.XYZ>x.lax").find("File not found"), std::string::npos);
    EXPECT_EQ(dos_lines(read("c/bbs/x.lax")).size(), 5u);  // the heading only
    EXPECT_NE(run("DIR C:\\NOPE\\FDB*.HDR>x.lax").find("Path not found"), std::string::npos);
    EXPECT_EQ(read("c/bbs/x.lax"), "");
    EXPECT_NE(run("DIR F:\\FDB*.HDR>x.lax").find("Not ready reading drive F"), std::string::npos);
    EXPECT_EQ(read("c/bbs/x.lax"), "");
}

TEST_F(Commands, VolShowsTheLabelAndSerialNumber) {
    run("vol E:>x.lax");
    auto lines = dos_lines(read("c/bbs/x.lax"));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], " Volume in drive E is CD_ONE");
    EXPECT_EQ(lines[1].substr(22), "CD_ONE");  // what the volume-label step takes
    EXPECT_TRUE(std::regex_match(lines[2], serial_line)) << lines[2];
    const std::string serial_e = lines[2];
    run("vol e:>x.lax");
    EXPECT_EQ(dos_lines(read("c/bbs/x.lax")).at(2), serial_e);  // the same medium, the same number

    run("vol G:>x.lax");
    lines = dos_lines(read("c/bbs/x.lax"));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], " Volume in drive G has no label");
    EXPECT_NE(lines[2], serial_e);

    run("vol>x.lax");
    EXPECT_EQ(dos_lines(read("c/bbs/x.lax")).at(1), " Volume in drive C has no label");

    // A drive that is not ready, or no drive: the output file is made and stays empty.
    EXPECT_NE(run("vol F:>x.lax").find("Not ready reading drive F"), std::string::npos);
    EXPECT_TRUE(exists("c/bbs/x.lax"));
    EXPECT_EQ(read("c/bbs/x.lax"), "");
    EXPECT_NE(run("vol Q:>y.lax").find("Invalid drive specification"), std::string::npos);
    EXPECT_EQ(read("c/bbs/y.lax"), "");
}

TEST_F(Commands, TextsOver124CharactersGive5) {
    const std::string name_117(117, 'n');
    const std::string at_limit = "vol E:>" + name_117;
    ASSERT_EQ(at_limit.size(), 124u);
    run(at_limit);
    EXPECT_EQ(dos_lines(read("c/bbs/" + name_117)).at(1), " Volume in drive E is CD_ONE");

    const std::string over = "vol E:>" + name_117 + "x";
    ASSERT_EQ(over.size(), 125u);
    EXPECT_EQ(error_of([&] { return shell::run_command(*host, over); }), os::error::illegal_function_call);
    EXPECT_FALSE(exists("c/bbs/" + name_117 + "x"));
}

TEST_F(Commands, NothingRedirectsPipesOrChains) {
    EXPECT_NE(run("frobnicate>out.txt").find("Bad command or file name"), std::string::npos);
    EXPECT_EQ(read("c/bbs/out.txt"), "");  // the message is not in the output file

    run("cd>a>b");  // the command is "cd>a": no such command
    EXPECT_FALSE(exists("c/bbs/a"));
    EXPECT_EQ(read("c/bbs/b"), "");

    run("set|del volswp.ctl>out.txt");
    EXPECT_EQ(read("c/bbs/volswp.ctl"), "bbs\r\n");
    EXPECT_EQ(read("c/bbs/out.txt"), "");

    // The output file is a DOS path: case-insensitive, on any drive, created with its name.
    run("vol E:>\\BBS\\Volume.Txt");
    EXPECT_TRUE(exists("c/bbs/Volume.Txt"));
    run("vol E:>c:\\bbs\\volume.txt");
    EXPECT_EQ(entries("c/bbs"),
              (std::vector<std::string>{"Volume.Txt", "b", "out.txt", "sub", "volswp.ctl", "volswp.ctl.old"}));
    EXPECT_NE(run("set>C:\\NOPE\\x.lax").find("File creation error"), std::string::npos);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->number, os::error::path_not_found);
}

TEST_F(Commands, ComspecProgramGetsSlashCAndTheText) {
    file("shell.sh",
         "#!/bin/sh\n"
         "{ for a in \"$@\"; do printf '[%s]' \"$a\"; done; echo; pwd -P; echo \"$MARK\"; } > comspec.out\n");
    ::chmod((root / "shell.sh").c_str(), 0755);
    dos::Host h = make_host({"COMSPEC=" + (root / "shell.sh").string(), "MARK=inherited"}, "c/bbs");
    EXPECT_FALSE(shell::run_command(h, "attrib C:\\volswp.ctl/s>where.ctl"));
    const std::string cwd = platform_test::fs::canonical(root / "c/bbs").string();
    EXPECT_EQ(read("c/bbs/comspec.out"), "[/C][attrib C:\\volswp.ctl/s>where.ctl]\n" + cwd + "\ninherited\n");
    EXPECT_FALSE(exists("c/bbs/where.ctl"));  // the program does what it likes with the text

    EXPECT_EQ(error_of([&] { return shell::run_command(h, std::string(125, 'x')); }), os::error::illegal_function_call);

    for (const std::string& program : {(root / "missing").string(), (root / "c/bbs/volswp.ctl").string()}) {
        dos::Host bad = make_host({"COMSPEC=" + program}, "c/bbs");
        EXPECT_EQ(error_of([&] { return shell::run_command(bad, "set>x.lax"); }), os::error::illegal_function_call)
            << program;
    }
}

// The console ignores SIGPIPE for the run; a program the run starts gets the default back, as
// any program expects, while what else the run was given (an ignored SIGHUP) stays.
TEST_F(Commands, ComspecProgramGetsTheDefaultSigpipe) {
    file("shell.sh", "#!/bin/sh\ngrep SigIgn /proc/$$/status > ignored.out\n");
    ::chmod((root / "shell.sh").c_str(), 0755);
    dos::Host h = make_host({"COMSPEC=" + (root / "shell.sh").string()}, "c/bbs");
    struct sigaction ignore {
    }, old_pipe{}, old_hup{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &old_pipe);
    sigaction(SIGHUP, &ignore, &old_hup);
    const std::optional<os::DosError> failed = shell::run_command(h, "set>x.lax");
    sigaction(SIGPIPE, &old_pipe, nullptr);
    sigaction(SIGHUP, &old_hup, nullptr);

    EXPECT_FALSE(failed);
    const std::string line = read("c/bbs/ignored.out");
    ASSERT_EQ(line.rfind("SigIgn:", 0), 0u) << line;
    const unsigned long long ignored = std::stoull(line.substr(7), nullptr, 16);
    EXPECT_EQ(ignored & (1ULL << (SIGPIPE - 1)), 0u) << line;
    EXPECT_NE(ignored & (1ULL << (SIGHUP - 1)), 0u) << line;
}

}  // namespace

namespace {

TEST(HostFromProcess, TailEnvironmentAndTheDefaultDriveC) {
    std::string name = "volswp", v = "/V", blank = " ";
    char* argv[] = {name.data(), v.data(), blank.data(), nullptr};
    std::string e1 = "RA=C:\\RA", e2 = "PATH=/bin", e3 = "VOLSWP=";
    char* envp[] = {e1.data(), e2.data(), e3.data(), nullptr};
    const dos::Host host = dos::Host::from_process(3, argv, envp);
    EXPECT_EQ(host.command_tail(), "/V  ");  // the arguments joined by single blanks
    EXPECT_EQ(host.environment(), (std::vector<std::string>{"RA=C:\\RA", "PATH=/bin", "VOLSWP="}));
    EXPECT_EQ(host.variable("VOLSWP"), "");
    EXPECT_FALSE(host.variable("RAM"));

    // Without VOLSWP_DRIVE_C, C: is the host root and the working directory lies on it; a
    // command without '>' writes to standard output, its lines ending as the host's do.
    dos::Host rooted = dos::Host::from_parts({}, "/usr");
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(shell::run_command(rooted, "cd"));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "C:\\USR\n");
}

}  // namespace
