// Where set-up finds the board's system directory, its own home directory and VOLSWP.CTL.
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "setup_fixture.h"
#include "world.h"

namespace e2e {
namespace {

using namespace setup_tests;

constexpr std::string_view ra_not_set = "RA enviroment not set in AUTOEXEC.BAT file";

void expect_ra_not_set(const RunResult& r) {
    ASSERT_FALSE(r.hung);
    EXPECT_EQ(r.events(), "exit 10,1");  // no beep, no key wait
    expect_box(r.last(), 4, 18, 44, ra_not_set);
}

TEST(SetUpEnvironment, SystemDirectoryFromTheListing) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> variables;  // replace RA
        bool taken;
    };
    const std::vector<Case> cases = {
        {"lower-case name", {{"ra", "c:\\ra"}}, true},
        {"lower-case value", {{"RA", "c:\\ra"}}, true},
        {"a longer name", {{"RAM", "C:\\RA"}}, false},
        {"a leading blank", {{" RA", "C:\\RA"}}, false},
        {"another name ending in RA", {{"XRA", "C:\\RA"}}, false},
        {"not set", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        lay_out_good_board(w);
        w.env.erase("RA");
        for (const auto& [name, value] : c.variables) w.env[name] = value;
        const RunResult r = w.run();
        if (c.taken) {
            expect_set_up_passed(r);
        } else {
            expect_ra_not_set(r);
        }
    }
}

TEST(SetUpEnvironment, SystemDirectoryIsUpperCasedAsTheListingIs) {
    World w;
    lay_out_good_board(w);
    w.mkdir("C:\\RA\\BOARD");
    w.env["RA"] = "c:\\ra\\board";  // no CONFIG.RA there: its path shows in the message
    const RunResult r = w.run();
    expect_box(r.last(), 5, 24, 31, "C:\\RA\\BOARD\\CONFIG.RA missing");
}

// The home directory is on D:, so only it can provide the control file: the search of the
// current drive C: would find the decoy.
TEST(SetUpEnvironment, HomeDirectoryFromTheListing) {
    struct Case {
        const char* what;
        std::string name, value;
        bool taken;
    };
    const std::vector<Case> cases = {
        {"as set", "VOLSWP", "D:\\UTIL", true},
        {"lower case", "volswp", "d:\\util", true},
        {"a trailing backslash (two in a row in the path)", "VOLSWP", "D:\\UTIL\\", true},
        {"a leading blank", " VOLSWP", "D:\\UTIL", false},
        {"another name", "VOLSWPX", "D:\\UTIL", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        lay_out_good_board(w);
        w.drive('D');
        w.write("D:\\UTIL\\VOLSWP.CTL", good_control_file());
        w.write("C:\\VOLSWP\\VOLSWP.CTL", decoy_control_file());
        w.env.erase("VOLSWP");
        w.env[c.name] = c.value;
        const RunResult r = w.run();
        if (c.taken) {
            expect_set_up_passed(r);
        } else {
            expect_message_box(r, 24, "Fatal error no. 5 has occured");
        }
    }
}

TEST(SetUpControlFile, FoundInTheCurrentDirectoryWithoutHomeDirectory) {
    World w;
    lay_out_good_board(w);
    w.env.erase("VOLSWP");
    w.write("C:\\VOLSWP\\VOLSWP.CTL", decoy_control_file());
    w.write("C:\\WORK\\volswp.ctl", good_control_file());
    w.cwd = "C:\\WORK";
    expect_set_up_passed(w.run());
}

TEST(SetUpControlFile, FoundBySearchingTheCurrentDrive) {
    struct Case {
        const char* what;
        std::string home;  // VOLSWP, "" for none
        std::string cwd;
    };
    const std::vector<Case> cases = {
        {"no home directory", "", "C:\\"},
        {"a home directory without the file", "C:\\UTIL", "C:\\"},
        {"from a subdirectory", "", "C:\\RA\\TXT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        lay_out_good_board(w);
        w.mkdir("C:\\UTIL");
        w.write("C:\\BBS\\CD\\VOLSWP.CTL", w.read("C:\\VOLSWP\\VOLSWP.CTL"));
        fs::remove(w.host("C:\\VOLSWP\\VOLSWP.CTL"));
        w.env.erase("VOLSWP");
        if (!c.home.empty()) w.env["VOLSWP"] = c.home;
        w.cwd = c.cwd;
        const RunResult r = w.run();
        expect_set_up_passed(r);
        EXPECT_EQ(before_end_line(r.err),
                  "volswp: control file found by search: C:\\BBS\\CD\\VOLSWP.CTL; set VOLSWP to its directory\n");
        for (const char* scratch : {"x.lax", "drv", "where.ctl"})
            EXPECT_FALSE(fs::exists(w.host(c.cwd) / scratch)) << scratch;
        EXPECT_FALSE(w.exists("C:\\UTIL\\volswp.ctl"));  // the existence test's empty file is gone
    }
}

// Anybody may put a file into a directory everybody may write (a callers' upload directory):
// the search believes nothing in one, nor below it. The file it does take is named once at the
// end of the run, so that the sysop sets VOLSWP.
TEST(SetUpControlFile, SearchPassesOverDirectoriesEverybodyMayWrite) {
    struct Case {
        const char* what;
        const char* file;  // below C:\BBS\UPLOAD
        fs::perms upload;
        bool used;
    };
    using fs::perms;
    const perms normal =
        perms::owner_all | perms::group_read | perms::group_exec | perms::others_read | perms::others_exec;
    const std::vector<Case> cases = {
        {"everybody may write", "VOLSWP.CTL", perms::all, false},
        {"sticky, as /tmp is", "VOLSWP.CTL", perms::all | perms::sticky_bit, false},
        {"below a directory everybody may write", "MINE\\VOLSWP.CTL", perms::all, false},
        {"a group may write", "VOLSWP.CTL", normal | perms::group_write, true},
        {"only its owner may write", "VOLSWP.CTL", normal, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        lay_out_good_board(w);
        fs::remove(w.host("C:\\VOLSWP\\VOLSWP.CTL"));
        const std::string path = std::string("C:\\BBS\\UPLOAD\\") + c.file;
        w.write(path, good_control_file());
        fs::permissions(w.host("C:\\BBS\\UPLOAD"), c.upload);
        const RunResult r = w.run();
        if (c.used) {
            expect_set_up_passed(r);
            EXPECT_EQ(before_end_line(r.err),
                      "volswp: control file found by search: " + path + "; set VOLSWP to its directory\n");
        } else {
            expect_message_box(r, 28, "VOLSWP.CTL FILE MISSING");
            EXPECT_EQ(r.err.find("found by search"), std::string::npos) << r.err;
        }
    }

    // From the home directory the control file needs no word.
    World w;
    lay_out_good_board(w);
    const RunResult r = w.run();
    expect_set_up_passed(r);
    EXPECT_EQ(before_end_line(r.err), "");
}

TEST(SetUpControlFile, SearchLooksOnlyAtTheCurrentDrive) {
    World w;
    lay_out_good_board(w);
    fs::remove(w.host("C:\\VOLSWP\\VOLSWP.CTL"));
    w.env["VOLSWP"] = "D:\\UTIL";
    w.drive('D');
    w.mkdir("D:\\UTIL");
    w.write("D:\\ELSEWHERE\\VOLSWP.CTL", good_control_file());  // on the home directory's drive
    w.cwd = "C:\\";
    expect_message_box(w.run(), 28, "VOLSWP.CTL FILE MISSING");

    w.cwd = "D:\\";  // from D: the search finds it, and the home directory does not matter
    expect_set_up_passed(w.run());
}

TEST(SetUpControlFile, FirstListedOfSeveralWins) {
    World w;
    lay_out_good_board(w);
    fs::remove(w.host("C:\\VOLSWP\\VOLSWP.CTL"));
    w.env.erase("VOLSWP");
    w.write("C:\\A\\VOLSWP.CTL", good_control_file());
    w.write("C:\\B\\VOLSWP.CTL", decoy_control_file());
    expect_set_up_passed(w.run());

    // An empty first one counts as none and the next one is taken; the empty one is only read,
    // and stays.
    w.write("C:\\A\\VOLSWP.CTL", "");
    w.write("C:\\B\\VOLSWP.CTL", good_control_file());
    w.write("C:\\C\\VOLSWP.CTL", decoy_control_file());
    expect_set_up_passed(w.run());
    EXPECT_EQ(w.read("C:\\A\\VOLSWP.CTL"), "");
    EXPECT_TRUE(w.exists("C:\\B\\VOLSWP.CTL"));
    EXPECT_TRUE(w.exists("C:\\C\\VOLSWP.CTL"));
}

TEST(SetUpControlFile, EmptyInTheHomeDirectoryIsKeptAndTheSearchRuns) {
    World w;
    lay_out_good_board(w);
    w.write("C:\\VOLSWP\\VOLSWP.CTL", "");
    w.write("C:\\RA\\VOLSWP.CTL", good_control_file());
    expect_set_up_passed(w.run());
    EXPECT_EQ(w.read("C:\\VOLSWP\\VOLSWP.CTL"), "");
}

TEST(SetUpControlFile, NoneOnTheDrive) {
    World w;
    lay_out_good_board(w);
    w.write("C:\\VOLSWP\\VOLSWP.CTL", "");
    w.write("C:\\OTHER\\VOLSWP.CTL", "");
    const auto before = w.files();
    const RunResult r = w.run();
    expect_message_box(r, 28, "VOLSWP.CTL FILE MISSING");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(w.files(), before);  // the empty files stay, and no scratch file is left behind
}

// A control file whose text ends at once (its first byte is 26) counts as missing but keeps its
// bytes; the search passes over it and takes the next file listed.
TEST(SetUpControlFile, FileWhoseTextEndsAtOnceIsKeptAndTheNextOneTaken) {
    World w;
    lay_out_good_board(w);
    fs::remove(w.host("C:\\VOLSWP\\VOLSWP.CTL"));
    w.env.erase("VOLSWP");
    const std::string ended = "\x1a" + good_control_file();
    w.write("C:\\A\\VOLSWP.CTL", ended);
    w.write("C:\\B\\VOLSWP.CTL", good_control_file());
    expect_set_up_passed(w.run());
    EXPECT_EQ(w.read("C:\\A\\VOLSWP.CTL"), ended);
}

// An interpreter whose attrib keeps listing a file that is not there (no real file behind the
// printed path) would send the search round forever: a path found empty ends the search.
TEST(SetUpControlFile, ListingThatRepeatsAMissingFileEndsTheSearch) {
    World w;
    lay_out_good_board(w);
    fs::remove(w.host("C:\\VOLSWP\\VOLSWP.CTL"));
    w.mkdir("C:\\X");
    const fs::path interpreter = w.root / "interpreter.sh";
    std::ofstream(interpreter) << "#!/bin/sh\n"
                                  "command=${2%%>*}; output=${2##*>}\n"
                                  "case \"$command\" in\n"
                                  "  set) env > \"$output\" ;;\n"
                                  "  cd) printf 'C:\\\\\\r\\n' > \"$output\" ;;\n"
                                  "  attrib*) printf 'A       C:\\\\X\\\\VOLSWP.CTL\\r\\n' > \"$output\" ;;\n"
                                  "  *) : > \"$output\" ;;\n"
                                  "esac\n";
    fs::permissions(interpreter, fs::perms::owner_all);
    w.env["COMSPEC"] = interpreter.string();
    const RunResult r = w.run();
    expect_message_box(r, 28, "VOLSWP.CTL FILE MISSING");
    EXPECT_FALSE(w.exists("C:\\X\\VOLSWP.CTL"));
}

TEST(SetUpControlFile, HomeDirectoryThatDoesNotExist) {
    World w;
    lay_out_good_board(w);
    w.env["VOLSWP"] = "C:\\NOWHERE";
    const auto before = w.files();
    const RunResult r = w.run();
    expect_message_box(r, 24, "Fatal error no. 76 has occured");
    EXPECT_EQ(w.files(), before);  // the search is not tried either
}

TEST(SetUpControlFile, MalformedLinesEndTheRunBeforeAnythingIsWritten) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"AREA5 X\\Y.TXT", "Fatal error no. 5 has occured"},
        {"DRIVEPATH", "Fatal error no. 5 has occured"},
        {"GROUP40000 X@Y", "Fatal error no. 6 has occured"},
    };
    for (const auto& [line, message] : cases) {
        SCOPED_TRACE(line);
        World w;
        Board b = good_board();
        b.control_file = good_control_file(line);
        lay_out_good_board(w, b);
        const auto before = w.files();
        expect_message_box(w.run(), 24, message);
        EXPECT_EQ(w.files(), before);
    }
}

TEST(SetUpControlFile, TooManyDiskEntries) {
    World w;
    Board b = good_board();
    std::vector<std::string> lines = {"DRIVEPATH1 E:"};
    for (int i = 1; i <= 41; ++i) lines.push_back("AREA" + std::to_string(i) + " P" + std::to_string(i) + "@DISK");
    b.control_file = dos_lines(lines);
    lay_out_good_board(w, b);
    w.write("C:\\VOLSWP\\disks.vsw", " 1             0 \r\n");
    const auto before = w.files();
    expect_message_box(w.run({"/FAST"}), 15, "Too many disk entries in VOLSWP.CTL - 40 at most");
    EXPECT_EQ(w.files(), before);
}

}  // namespace
}  // namespace e2e
