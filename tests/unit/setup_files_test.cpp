// Set-up's decisions over the files it reads, on a board in memory: the control file read from
// its file and the slips in it that stop the run, the control file of the current directory
// when no home directory is set, CONFIG.RA's texts to the header files and the text
// directory, and the previous disks that name no entry of the control file.
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "board_writer.h"
#include "memory_board.h"
#include "platform/os/error_numbers.h"
#include "setup/board_configuration.h"
#include "setup/environment.h"
#include "setup/previous_disks.h"
#include "setup/read_control_file.h"

namespace {

using board_test::MemoryBoard;

std::string entry_lines(int count) {
    std::string text;
    for (int n = 1; n <= count; ++n) text += "AREA" + std::to_string(n) + " D" + std::to_string(n) + ".ID@DISK\r\n";
    return text;
}

TEST(SetUpFiles, TheControlFileIsReadFromItsFileAndItsSlipsAreStops) {
    const struct {
        const char* what;
        std::string text;
        int disks = 0;          // when read
        std::string hdrpath{};  // when read
        std::optional<std::string> stop_text{};
        std::optional<std::string> stop_line{};
    } cases[] = {
        {"lines ended by CR LF, LF or the end of the file", "AREA5 A.ID@A\r\nGROUP7 B.ID@B\nHDRPATH D:\\HDR\\", 2,
         "D:\\HDR"},
        {"forty entries", entry_lines(40), 40},
        {"a forty-first entry", entry_lines(41), 0, "", "Too many disk entries in VOLSWP.CTL - 40 at most",
         "C:\\HOME\\VOLSWP.CTL has more than 40 disk entries"},
        {"a group number that would read as 0", "AREA5 A.ID@A\r\nGROUP 7 B.ID@B\r\n", 0, "",
         "Bad group number in VOLSWP.CTL line 2", "VOLSWP.CTL line 2: no group number right after GROUP"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryBoard b({});
        b.c().file("HOME/VOLSWP.CTL", c.text);
        const setup::Outcome<model::ControlFile> outcome = setup::load_control_file(b.host(), "C:\\HOME\\VOLSWP.CTL");
        if (const setup::Stop* stop = setup::stop_of(outcome)) {
            EXPECT_EQ(std::optional(stop->text), c.stop_text);
            EXPECT_EQ(std::optional(stop->stop_line), c.stop_line);
            EXPECT_FALSE(stop->quiet);  // the message box, with its beep and key
        } else {
            EXPECT_FALSE(c.stop_text);
            const auto& control = std::get<model::ControlFile>(outcome);
            EXPECT_EQ(control.disk_count, c.disks);
            EXPECT_EQ(control.hdrpath, c.hdrpath);
        }
        EXPECT_EQ(b.c().contents("HOME/VOLSWP.CTL"), c.text);
    }
}

// A line the reader cannot take apart ends the run with its error number and the line named.
TEST(SetUpFiles, AMalformedControlFileLineFailsWithItsErrorAndLine) {
    const struct {
        std::string text;
        os::ErrorNumber number;
        std::string named;
    } cases[] = {
        {"AREA5 A.ID@A\r\nAREA6 B.ID\r\n", os::error::illegal_function_call,
         "VOLSWP.CTL line 2 has no \"@\" between probe path and description"},
        {"DRIVEPATH1 E:\r\nDRIVEPATH\r\n", os::error::illegal_function_call, "DRIVEPATH without a drive number"},
        {"AREA40000 A.ID@A\r\n", os::error::overflow, "group number 40000 is out of range"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        MemoryBoard b({});
        b.c().file("HOME/VOLSWP.CTL", c.text);
        try {
            setup::load_control_file(b.host(), "C:\\HOME\\VOLSWP.CTL");
            ADD_FAILURE() << "the line was taken";
        } catch (const os::DosError& e) {
            EXPECT_EQ(e.number, c.number);
            EXPECT_EQ(e.reason, c.named);
        }
    }
}

// Without a home directory the control file is looked for in the current directory first.
TEST(SetUpFiles, WithoutAHomeDirectoryTheCurrentDirectorysControlFileCounts) {
    const struct {
        const char* what;
        bool in_current_directory;
        std::string found;
        bool by_search;
    } cases[] = {
        {"one in the current directory", true, "volswp.ctl", false},
        {"only one elsewhere", false, "C:\\HOME\\VOLSWP.CTL", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryBoard b({});
        b.c().file("HOME/VOLSWP.CTL", "DRIVEPATH1 E:\r\n");
        if (c.in_current_directory) b.c().file("VOLSWP.CTL", "DRIVEPATH1 F:\r\n");
        const auto outcome = setup::find_control_file(setup::CommandOutput::through_interpreter(b.host()), "");
        ASSERT_TRUE(std::holds_alternative<setup::FoundControlFile>(outcome));
        EXPECT_EQ(std::get<setup::FoundControlFile>(outcome).path, c.found);
        EXPECT_EQ(std::get<setup::FoundControlFile>(outcome).by_search, c.by_search);
    }
}

// From the bytes of CONFIG.RA, as the board writes them, to the header files and the text
// directory a run works with.
TEST(SetUpFiles, ConfigRaGivesTheHeaderFilesAndTheTextDirectory) {
    const struct {
        const char* what;
        std::string file_base, text_directory;
        std::string prefix, text;
    } cases[] = {
        {"both on the system directory's drive", "\\RA\\FILES\\", "\\RA\\TXT\\", "C:\\RA\\FILES\\HDR\\FDB",
         "C:\\RA\\TXT\\"},
        {"a header base that is itself the header directory", "C:\\RA\\FILES\\HDR", "C:\\RA\\TXT\\",
         "C:\\RA\\FILES\\HDR\\FDB", "C:\\RA\\TXT\\"},
        {"a relative file base", "RA\\FILES", "RA\\TXT\\", "C:\\RA\\FILES\\HDR\\FDB", "C:RA\\TXT\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryBoard b({});
        std::string config(4000, '\0');
        board_writer::put_config_texts(config, {c.text_directory, "The CD Board", "Sysop", c.file_base});
        b.c().file("RA/CONFIG.RA", config);
        for (const char* name : {"FDB1.HDR", "FDB2.HDR", "FDB3.HDR"})
            b.c().file("RA/FILES/HDR/" + std::string(name), "");
        const auto fields = setup::read_board_configuration(b.host(), "C:\\RA");
        ASSERT_FALSE(setup::stop_of(fields));
        EXPECT_EQ(std::get<setup::BoardFields>(fields).header_left, "The CD Board");
        EXPECT_EQ(std::get<setup::BoardFields>(fields).header_right, "Sysop");
        const auto found = setup::locate_header_files(setup::CommandOutput::in_memory(b.host()),
                                                      std::get<setup::BoardFields>(fields), "C:\\RA", "");
        ASSERT_FALSE(setup::stop_of(found));
        EXPECT_EQ(std::get<setup::BoardSetUp>(found).header_file_prefix, c.prefix);
        EXPECT_EQ(std::get<setup::BoardSetUp>(found).text_directory, c.text);
    }
}

// A previous disk past the control file's last entry would walk group 0, the board's local
// areas: it counts as none, and its drive gets a full update.
TEST(SetUpFiles, APreviousDiskThatNamesNoEntryCountsAsNone) {
    const model::ControlFile control = setup::read_control_file({"AREA5 A.ID@A", "AREA7 B.ID@B", "AREA9 C.ID@C"});
    const struct {
        std::vector<int> previous, known;
    } cases[] = {
        {{1, 3}, {1, 3}},
        {{3, 4}, {3, 0}},
        {{40, 2, 3, 0, 4, 1}, {0, 2, 3, 0, 0, 1}},
    };
    for (const auto& c : cases) {
        model::PerDrive<int> previous, known;
        for (std::size_t d = 0; d < c.previous.size(); ++d) {
            previous[static_cast<int>(d) + 1] = c.previous[d];
            known[static_cast<int>(d) + 1] = c.known[d];
        }
        EXPECT_EQ(setup::known_disks(previous, control), known) << c.previous.size() << " drives";
    }
}

}  // namespace
