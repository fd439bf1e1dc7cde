// The set-up steps as decisions: each reads what it needs and returns its value or its stop,
// the same whether the commands' output comes through the interpreter and a scratch file (the
// run) or from the built-in command in memory (a plan), and writes nothing of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/error_numbers.h"
#include "setup/board_configuration.h"
#include "setup/environment.h"
#include "setup/previous_disks.h"
#include "setup/read_control_file.h"
#include "unit/memory_drive.h"

namespace {

using platform_test::MemoryHost;

// Turns a step's optional stop into the form the tables use, so that one EXPECT_EQ checks both
// whether the step stopped and with which line. No stop gives nullopt, which differs from a stop
// whose line is empty.
std::optional<std::string> stop_line(const std::optional<setup::Stop>& stop) {
    if (!stop) return std::nullopt;
    return stop->stop_line;
}

// The same for steps that return either their value or a stop. The value is dropped here, so a
// caller that cares about it has to take it out of the outcome itself.
template <class T>
std::optional<std::string> stop_line(const setup::Outcome<T>& outcome) {
    if (const setup::Stop* stop = setup::stop_of(outcome)) return stop->stop_line;
    return std::nullopt;
}

// Both ways a step hears a command, for tables that run each case both ways.
struct Way {
    const char* name;
    // A factory, not a ready object: the tests call it with the host of the case at hand, so no
    // command output is carried from one case to the next.
    setup::CommandOutput (*make)(dos::Host&);
};
// A test that loops over this table runs its rows twice and expects the same result both times.
// The name goes into the failure trace, since the row alone would not tell which way failed.
const Way ways[] = {{"through the interpreter", &setup::CommandOutput::through_interpreter},
                    {"in memory", &setup::CommandOutput::in_memory}};

TEST(SetUpDecisions, DriveLines) {
    const struct {
        std::vector<std::string> lines;
        std::optional<std::string> stop;
    } cases[] = {
        {{"DRIVEPATH1 E:", "DRIVEPATH2 F:"}, std::nullopt},
        {{"drivepath1 e:\\cd", "DRIVEPATH2 f"}, std::nullopt},
        {{"AREA5 X@Y"}, std::nullopt},  // no drive line: drive 1 is left to the probe, as always
        {{"DRIVEPATH1 E:", "DRIVEPATH2 F:", "DRIVEPATH4 G:"},
         "VOLSWP.CTL has no DRIVEPATH3 line but DRIVEPATH4 on line 3: number the CD drives from 1 without a gap"},
        {{"DRIVEPATH2 F:"},
         "VOLSWP.CTL has no DRIVEPATH1 line but DRIVEPATH2 on line 1: number the CD drives from 1 without a gap"},
        {{"DRIVEPATH1 E:", "DRIVEPATH2 \"F:\""}, "VOLSWP.CTL line 2: DRIVEPATH2 gives no drive letter A to Z ('\"')"},
        {{"DRIVEPATH1 E:", "DRIVEPATH2 :"},
         "VOLSWP.CTL line 2: DRIVEPATH2 gives no drive letter A to Z (nothing before its ':')"},
        {{"DRIVEPATH1 E:", "DRIVEPATH2"},
         "VOLSWP.CTL line 2: DRIVEPATH2 gives no drive letter A to Z (nothing before its ':')"},
        {{"DRIVEPATH1 \xC9:"}, "VOLSWP.CTL line 1: DRIVEPATH1 gives no drive letter A to Z (byte 0xC9)"},
        {{std::string("DRIVEPATH1 ") + '\0'}, "VOLSWP.CTL line 1: DRIVEPATH1 gives no drive letter A to Z (byte 0x00)"},
        {{"DRIVEPATH1 5:"}, "VOLSWP.CTL line 1: DRIVEPATH1 gives no drive letter A to Z ('5')"},
        {{"DRIVEPATH1 E:", "DRIVEPATH2 F:", "DRIVEPATH3 G:", "DRIVEPATH4 e:"},
         "VOLSWP.CTL lines 1 and 4: CD drives 1 and 4 are both E:"},
        // A drive named twice is one drive: its last line counts, as always.
        {{"DRIVEPATH1 E:", "DRIVEPATH1 F:", "DRIVEPATH2 E:"}, std::nullopt},
    };
    // The trace uses the last line of the row, so a new row needs at least one line; back() on an
    // empty vector is undefined.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines.back());
        const std::optional<setup::Stop> stop = setup::drive_line_stop(setup::read_control_file(c.lines));
        EXPECT_EQ(stop_line(stop), c.stop);
    }
    // A stop carries two texts. The table compares stop_line, so the other one is checked here on
    // its own, with ASSERT_TRUE first because the next line dereferences the optional.
    const auto twice = setup::drive_line_stop(setup::read_control_file({"DRIVEPATH1 E:", "DRIVEPATH2 E:"}));
    ASSERT_TRUE(twice);
    EXPECT_EQ(twice->text, "CD-ROM DRIVE E: IS NAMED TWICE IN VOLSWP.CTL");
}

TEST(SetUpDecisions, CdDriveLettersMustBeDrives) {
    // The host has drives C and E and no F. That is why the same kind of line passes for E: and
    // stops for F:, with drive number 2 and the letter F in the message.
    MemoryHost memory("CE");
    const struct {
        std::vector<std::string> lines;
        std::optional<std::string> stop;
    } cases[] = {
        {{"DRIVEPATH1 E:"}, std::nullopt},
        {{"DRIVEPATH1 E:", "DRIVEPATH2 F:"},
         "CD drive 2 (F:) of VOLSWP.CTL is no drive: set VOLSWP_DRIVE_F to its host path"},
        {{"DRIVEPATH1 :"}, std::nullopt},  // the drive lines' check stops on it first
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines.back());
        EXPECT_EQ(stop_line(setup::unmapped_drive_stop(memory.host(), setup::read_control_file(c.lines))), c.stop);
    }
}

// The control file: the home directory's, else the first one of the search that holds text.
// Files found empty count as none and stay as they are.
TEST(SetUpDecisions, ControlFileSearch) {
    const struct {
        const char* what;
        // Paths here are relative to drive C and use '/', while the expected result is a full DOS
        // path. A file holding just the byte 0x1A, the DOS end-of-file mark, counts as empty.
        std::vector<std::pair<std::string, std::string>> files;
        // Compared exactly, case included: the home directory's file is expected as volswp.ctl in
        // small letters, a searched one as VOLSWP.CTL. A row sets either this or the stop, never
        // both.
        std::optional<std::string> found;
        bool by_search = false;
        std::optional<std::string> stop = std::nullopt;
    } cases[] = {
        {"in the home directory",
         {{"HOME/VOLSWP.CTL", "DRIVEPATH1 E:\r\n"}, {"A/VOLSWP.CTL", "x\r\n"}},
         "C:\\HOME\\volswp.ctl"},
        {"found by search", {{"A/VOLSWP.CTL", "DRIVEPATH1 E:\r\n"}}, "C:\\A\\VOLSWP.CTL", true},
        {"empty ones passed over",
         {{"HOME/VOLSWP.CTL", ""}, {"A/VOLSWP.CTL", ""}, {"B/VOLSWP.CTL", "x\r\n"}},
         "C:\\B\\VOLSWP.CTL",
         true},
        {"none that holds text",
         {{"HOME/VOLSWP.CTL", ""}, {"A/VOLSWP.CTL", "\x1A"}},
         std::nullopt,
         false,
         "no VOLSWP.CTL at C:\\HOME\\VOLSWP.CTL nor anywhere on drive C: (an empty one counts as none)"},
    };
    for (const auto& c : cases) {
        for (const Way& way : ways) {
            SCOPED_TRACE(std::string(c.what) + ", " + way.name);
            // A new host for each row and way, so that a scratch file left by one run can neither
            // help nor disturb the next.
            MemoryHost memory;
            // HOME is made even when the row puts no file in it, so the search rows test a missing
            // control file and not a missing directory.
            memory.drive('C').directory("HOME");
            for (const auto& [path, bytes] : c.files) memory.drive('C').file(path, bytes);
            const auto outcome = setup::find_control_file(way.make(memory.host()), "C:\\HOME");
            EXPECT_EQ(stop_line(outcome), c.stop);
            // On a stop this is skipped without a failure of its own; a stop the row did not
            // expect has already failed the comparison above.
            if (const auto* found = std::get_if<setup::FoundControlFile>(&outcome)) {
                EXPECT_EQ(std::optional(found->path), c.found);
                EXPECT_EQ(found->by_search, c.by_search);
            }
            // Nothing made, nothing deleted: the scratch files are gone again.
            for (const auto& [path, bytes] : c.files) EXPECT_EQ(memory.drive('C').contents(path), bytes) << path;
            // Builds the root listing expected afterwards from the row's own files: HOME/...,
            // A/... and B/... give A, B and HOME. A scratch file left in the root would show as an
            // extra name.
            std::vector<std::string> names;
            for (const auto& [path, bytes] : c.files) {
                const std::string top = path.substr(0, path.find('/'));
                // Two files under one directory must give one entry, as the drive lists the
                // directory once.
                if (std::find(names.begin(), names.end(), top) == names.end()) names.push_back(top);
            }
            if (std::find(names.begin(), names.end(), "HOME") == names.end()) names.push_back("HOME");
            // The comparison below depends on order, so the names are sorted to match the listing.
            std::sort(names.begin(), names.end());
            EXPECT_EQ(memory.drive('C').entries(""), names);
        }
    }
}

TEST(SetUpDecisions, SystemDirectoryAndConfigRa) {
    // A block of zero bytes with one length-prefixed string in it: the length 3 goes just before
    // the text, at header_left_position - 1, and BBS starts at header_left_position. Replacing
    // three bytes by three keeps the block's size.
    std::string config(setup::config_bytes_read, '\0');
    config[setup::header_left_position - 1] = 3;
    config.replace(setup::header_left_position, 3, "BBS");
    const struct {
        const char* what;
        // The row with an empty name still gets a sound CONFIG.RA on the drive, so its stop can
        // come from the name alone.
        std::string system;
        // Nullopt means no file at all and "" a file of no bytes; both must give the same stop.
        std::optional<std::string> config;
        std::optional<std::string> stop;
    } cases[] = {
        {"RA not set", "", config, "RA is not set in the environment (the board's system directory)"},
        {"missing", "C:\\RA", std::nullopt, "C:\\RA\\CONFIG.RA is missing or empty"},
        {"empty", "C:\\RA", "", "C:\\RA\\CONFIG.RA is missing or empty"},
        {"there", "C:\\RA", config, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryHost memory;
        memory.drive('C').directory("RA");
        if (c.config) memory.drive('C').file("RA/CONFIG.RA", *c.config);
        const auto outcome = setup::read_board_configuration(memory.host(), c.system);
        EXPECT_EQ(stop_line(outcome), c.stop);
        if (const setup::Stop* stop = setup::stop_of(outcome)) EXPECT_TRUE(stop->quiet);  // no beep, no key
        else EXPECT_EQ(std::get<setup::BoardFields>(outcome).header_left, "BBS");
        // Comparing optionals covers the missing file too: nullopt before must be nullopt after,
        // so a step that created the file while opening it would fail here.
        EXPECT_EQ(memory.drive('C').contents("RA/CONFIG.RA"), c.config);  // never made
    }
}

// The header directory: FDB1.HDR counts when it is missing, but is not made.
TEST(SetUpDecisions, HeaderDirectory) {
    setup::BoardFields fields;
    fields.header_base = "C:\\RA\\FILES\\";
    // FDB1.HDR adds one to the count when it is absent: FDB2 and FDB3 make 3 and pass, FDB2 alone
    // makes 2 and stops. FDB1 alone makes 1. The row with two also shows that HDRPATH is no way
    // out of a short count: C:\ALT holds three files, yet the step stops because the HDR directory
    // exists.
    const struct {
        const char* what;
        std::vector<std::string> header_files;  // in C:\RA\FILES\HDR; none: the directory is missing
        std::string hdrpath;
        std::vector<std::string> hdrpath_files;  // in C:\ALT
        // The path up to the file's number: with 1.HDR added, C:\RA\FILES\HDR\FDB names the first
        // header file.
        std::optional<std::string> prefix;
        bool first_missing = false;
        std::optional<std::string> stop = std::nullopt;
    } cases[] = {
        {"three there", {"FDB1.HDR", "FDB2.HDR", "FDB3.HDR"}, "", {}, "C:\\RA\\FILES\\HDR\\FDB"},
        {"FDB1.HDR missing is counted", {"FDB2.HDR", "FDB3.HDR"}, "", {}, "C:\\RA\\FILES\\HDR\\FDB", true},
        {"two in all",
         {"FDB2.HDR"},
         "C:\\ALT",
         {"FDB1.HDR", "FDB2.HDR", "FDB3.HDR"},
         std::nullopt,
         false,
         "C:\\RA\\FILES\\HDR holds 2 header files (FDB*.HDR), at least 3 are needed"},
        {"one in all",
         {"FDB1.HDR"},
         "",
         {},
         std::nullopt,
         false,
         "C:\\RA\\FILES\\HDR holds 1 header file (FDB*.HDR), at least 3 are needed"},
        {"no directory, no HDRPATH",
         {},
         "",
         {},
         std::nullopt,
         false,
         "no header directory: error 76 opening C:\\RA\\FILES\\HDR\\FDB1.HDR: path not found; VOLSWP.CTL has no "
         "HDRPATH line"},
        {"no directory, HDRPATH", {}, "C:\\ALT", {"FDB1.HDR", "FDB2.HDR", "FDB3.HDR"}, "C:\\ALT\\FDB"},
        {"neither",
         {},
         "C:\\NONE",
         {},
         std::nullopt,
         false,
         "no header directory: error 76 opening C:\\RA\\FILES\\HDR\\FDB1.HDR: path not found; nor at HDRPATH: "
         "error 76 opening C:\\NONE\\FDB1.HDR: path not found"},
    };
    for (const auto& c : cases) {
        for (const Way& way : ways) {
            SCOPED_TRACE(std::string(c.what) + ", " + way.name);
            MemoryHost memory;
            // RA alone is made here; FILES\HDR comes with the files put into it. A row without
            // header files therefore meets error 76, path not found.
            memory.drive('C').directory("RA");
            for (const std::string& name : c.header_files) memory.drive('C').file("RA/FILES/HDR/" + name, "h");
            for (const std::string& name : c.hdrpath_files) memory.drive('C').file("ALT/" + name, "h");
            const auto outcome = setup::locate_header_files(way.make(memory.host()), fields, "C:\\RA", c.hdrpath);
            EXPECT_EQ(stop_line(outcome), c.stop);
            if (const auto* found = std::get_if<setup::BoardSetUp>(&outcome)) {
                EXPECT_EQ(std::optional(found->header_file_prefix), c.prefix);
                EXPECT_EQ(found->first_header_file_missing, c.first_missing);
            }
            // This can fail just in the row that counts a missing FDB1.HDR, where it proves that
            // counting the file did not create it.
            EXPECT_FALSE(c.first_missing && memory.drive('C').holds("RA/FILES/HDR/FDB1.HDR"));
            // The header files lie below RA, so the root shows RA, and ALT before it when the row
            // fills that directory.
            const std::vector<std::string> top =
                c.hdrpath_files.empty() ? std::vector<std::string>{"RA"} : std::vector<std::string>{"ALT", "RA"};
            EXPECT_EQ(memory.drive('C').entries(""), top);  // no scratch file left behind
        }
    }
}

// The templates are tried as the closing report tries them: the ANSI one only after a plain one
// with text, and only a template that is there but cannot be read stops the run.
TEST(SetUpDecisions, TemplatesThatCannotBeRead) {
    const struct {
        const char* what;
        // A directory under the template's name stands for a template that is there but cannot be
        // read. The first two flags use the same path, cdin.asc, so a row may set at most one of
        // them.
        bool plain_text, plain_directory, ansi_directory;
        bool stops;
    } cases[] = {
        {"none", false, false, false, false},
        {"the plain one a directory", false, true, false, true},
        {"the ANSI one a directory behind a plain one", true, false, true, true},
        {"the ANSI one a directory, no plain one", false, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryHost memory;
        memory.drive('C').directory("HOME");
        if (c.plain_text) memory.drive('C').file("HOME/cdin.asc", "@D1\r\n");
        if (c.plain_directory) memory.drive('C').directory("HOME/cdin.asc");
        if (c.ansi_directory) memory.drive('C').directory("HOME/cdin.ans");
        // This step reports by throwing, not by returning a stop. The flag lets one comparison
        // after the try block catch both a missing and an unexpected throw.
        bool stopped = false;
        try {
            setup::check_templates(memory.host(), "C:\\HOME");
        } catch (const os::DosError& e) {
            stopped = true;
            EXPECT_EQ(e.number, os::error::path_file_access_error);
        }
        EXPECT_EQ(stopped, c.stops);
    }
}

}  // namespace
