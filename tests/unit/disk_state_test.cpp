/*
 * Checks the text that records which disk sits in which drive (disks.vsw) and the text that ties
 * those numbers to one control file (disks.id), from formatting through parsing to the decision
 * whether to use them. The model functions turn numbers into text and back, and the setup
 * functions turn what was read into the previous disks. Recorded disks are what the file says;
 * previous disks equal them only under /FAST, without an unfinished mark, and with a disks.id that
 * matches or does not exist. Otherwise the previous disks are 0. The file tests run on a drive in
 * memory, so they read and write through the same host calls without touching a real disk.
 */
#include "model/disk_state.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "memory_drive.h"
#include "platform/os/error_numbers.h"
#include "setup/previous_disks.h"

namespace {

// The text for a board of two drives.
std::string two_drive_text(int drive_1_disk, int drive_2_disk) {
    // The first value in the list belongs to drive 1, the second to drive 2. The last argument is
    // the number of drives to print, not the size of the array.
    return model::disk_state_text(model::PerDrive<int>{{drive_1_disk, drive_2_disk}}, 2);
}

TEST(DiskStateText, PrintZonesOfFourteenColumns) {
    // A number is a sign position, its digits and a blank, then padding up to column 14. Here " 3"
    // and 12 blanks make 14 characters, and drive 2 starts the next zone.
    EXPECT_EQ(two_drive_text(3, 12), " 3" + std::string(12, ' ') + " 12 \r\n");
    EXPECT_EQ(two_drive_text(0, 0), " 0" + std::string(12, ' ') + " 0 \r\n");
    EXPECT_EQ(two_drive_text(40, 7), " 40" + std::string(11, ' ') + " 7 \r\n");
    // 14 characters for the first zone, 4 for " 12 " and 2 for the line end make 20. The last zone
    // is not padded, so a one-digit second number gives 19.
    EXPECT_EQ(two_drive_text(3, 12).size(), 20u);
    EXPECT_EQ(two_drive_text(0, 0).size(), 19u);
}

TEST(DiskStateText, OneZoneForEachDrive) {
    // All nine slots are filled, so the calls below show that the drive count alone decides how
    // many are printed.
    const model::PerDrive<int> disks{{3, 2, 10, 40, 0, 1, 7, 9, 5}};
    EXPECT_EQ(model::disk_state_text(disks, 3), " 3" + std::string(12, ' ') + " 2" + std::string(12, ' ') + " 10 \r\n");
    std::string nine;
    // The padding shrinks as the number grows: 3 characters for " 3 " plus 11 blanks, or 4 for "
    // 10 " plus 10, give 14 either way.
    for (const char* n : {"3", "2", "10", "40", "0", "1", "7", "9"})
        nine += (" " + std::string(n) + " ").append(12 - std::string(n).size(), ' ');
    EXPECT_EQ(model::disk_state_text(disks, 9), nine + " 5 \r\n");
    EXPECT_EQ(model::disk_state_text(disks, 2), two_drive_text(3, 2));
}

// Drive C: is a drive in memory, the home directory C:\HOME.
class DiskStateFile : public ::testing::Test {
protected:
    // The test framework builds a new fixture for each test, so a test starts with an empty HOME
    // and no disks.vsw left by another.
    void SetUp() override { memory.drive('C').directory("HOME"); }

    dos::Host& host() { return memory.host(); }
    void write(const std::string& text) { memory.drive('C').file("HOME/disks.vsw", text); }
    // Gives nullopt when there is no such file, which keeps a missing file apart from an empty
    // one.
    std::optional<std::string> read() const { return memory.drive('C').contents("HOME/disks.vsw"); }

    platform_test::MemoryHost memory;
};

TEST_F(DiskStateFile, PreviousDisksOnlyUnderFast) {
    struct Case {
        std::string text;
        int drive_1, drive_2;  // as read under /FAST
    };
    // Halves go to the even neighbour: 2.5 becomes 2, 3.5 becomes 4, and 40.5 becomes 40 and so
    // stays in range. A value outside 1 to 40 counts as 0, no disk. Commas, blanks and line ends
    // all separate numbers, and blank lines are skipped.
    const std::vector<Case> cases = {
        {" 3             12 \r\n", 3, 12},
        {"3,12", 3, 12},
        {"3 12\r\n", 3, 12},
        {"\r\n 40\r\n\r\n 1 ", 40, 1},
        {"2.5 3.5", 2, 4},
        // Nothing that is not an entry number 1 to 40 can reach the disk table.
        {"abc def", 0, 0},
        {"41 -1", 0, 0},
        {"40.5 -0.5", 40, 0},
        {"1e9 7", 1, 7},  // plain decimal only: the exponent is not read
    };
    for (const auto& c : cases) {
        for (bool fast : {false, true}) {
            // Written anew for each pass, so the check of the contents below covers the run with
            // /FAST and the one without it separately.
            write(c.text);
            dos::Host& h = host();
            const std::string path = model::disk_state_path("C:\\HOME");
            const model::PerDrive<int> previous = setup::load_previous_disks(h, path, fast).previous;
            EXPECT_EQ(path, "C:\\HOME\\disks.vsw");
            // Slots are counted from 1, as drives are. Without /FAST the result is 0 whatever the
            // file holds.
            EXPECT_EQ(previous[1], fast ? c.drive_1 : 0) << c.text << " fast " << fast;
            EXPECT_EQ(previous[2], fast ? c.drive_2 : 0) << c.text << " fast " << fast;
            EXPECT_EQ(read(), c.text);

            // Reading the state knows nothing of /FAST: the recorded numbers are the same in both
            // passes, and the choice to use them is made in setup.
            const model::PerDrive<int> recorded = model::read_disk_state(h, path).recorded;
            EXPECT_EQ(recorded[1], c.drive_1) << c.text;
            EXPECT_EQ(recorded[2], c.drive_2) << c.text;
        }
    }
}

// The numbers of drives 3 to 9 are those on the line of drive 2's; a drive without one has none.
TEST_F(DiskStateFile, FurtherNumbersOnTheSecondNumbersLine) {
    struct Case {
        std::string text;
        model::PerDrive<int> recorded;
        bool unfinished;
    };
    // Drive 2's number may stand on a later line than drive 1's, but the list ends with the line
    // it is on: in "3 12\r\n10" the 10 is ignored, even after a trailing comma. Numbers past the
    // ninth are dropped. A bad field keeps its place as 0, so in "3 12 , 41 x 6" the 6 still
    // belongs to drive 5.
    const std::vector<Case> cases = {
        {" 3             12            10 \r\n", {{3, 12, 10}}, false},
        {"1,2,3, 4  5\r\n", {{1, 2, 3, 4, 5}}, false},
        {" 1 2 3 4 5 6 7 8 9 10 11", {{1, 2, 3, 4, 5, 6, 7, 8, 9}}, false},
        {"3\r\n12 10\r\n", {{3, 12, 10}}, false},
        {"3 12\r\n10\r\n", {{3, 12}}, false},
        {"3,12, \r\n10\r\n", {{3, 12}}, false},
        {" 3  12  \r\nunfinished\r\n", {{3, 12}}, true},
        {" 3  12  7 \r\nunfinished\r\n", {{3, 12, 7}}, true},
        {"3 12 , 41 x 6", {{3, 12, 0, 0, 6}}, false},
    };
    for (const Case& c : cases) {
        write(c.text);
        const model::DiskState state = model::read_disk_state(host(), "C:\\HOME\\disks.vsw");
        EXPECT_EQ(state.recorded, c.recorded) << c.text;
        EXPECT_EQ(state.unfinished, c.unfinished) << c.text;
    }
}

TEST_F(DiskStateFile, MissingOrEmptyGivesNoDisks) {
    // The missing file has to come first: the second pass writes an empty one, which stays in the
    // fixture's drive.
    for (bool empty : {false, true}) {
        if (empty) write("");
        dos::Host& h = host();
        const model::PerDrive<int> previous = setup::load_previous_disks(h, "C:\\HOME\\disks.vsw", true).previous;
        EXPECT_EQ(previous[1], 0);
        EXPECT_EQ(previous[2], 0);
        // Only read: no file is made, and an empty one stays.
        EXPECT_EQ(read(), empty ? std::optional<std::string>("") : std::nullopt);
        const model::PerDrive<int> recorded = model::read_disk_state(h, "C:\\HOME\\disks.vsw").recorded;
        EXPECT_EQ(recorded[1], 0);
        EXPECT_EQ(recorded[2], 0);
    }
}

// An empty file means no disks, but a file with one number is an error, also without /FAST,
// because the file is read in either case. In the last text the byte 0x1A ends the text, so the 4
// behind it does not count.
TEST_F(DiskStateFile, EndsBeforeTheSecondNumber) {
    for (const std::string text : {"3", " 3 \r\n", "3\x1A 4"}) {
        write(text);
        dos::Host& h = host();
        try {
            setup::load_previous_disks(h, "C:\\HOME\\disks.vsw", false).previous;
            // Reached only when the load returns; an exception of another type would leave the
            // test and fail it too.
            ADD_FAILURE() << "no error for " << text;
        } catch (const os::DosError& e) {
            EXPECT_EQ(e.number, os::error::input_past_end) << text;
        }
        EXPECT_EQ(read(), text);
    }
}

TEST_F(DiskStateFile, SaveWritesTheWholeLineAndReadsBack) {
    dos::Host& h = host();
    const std::string path = "C:\\HOME\\disks.vsw";
    // Longer than the new line on purpose: if the write did not cut the old contents off, the tail
    // would remain and the comparison below would fail.
    write("garbage that is longer than the line written over it\r\n");
    // The words are no numbers and read as 0, so this load passes without an error and the write
    // follows a read of the same file.
    setup::load_previous_disks(h, path, true).previous;
    model::write_disk_state(h, path, {{17, 3}}, 2);
    EXPECT_EQ(read(), two_drive_text(17, 3));
    const model::PerDrive<int> recorded = model::read_disk_state(h, path).recorded;
    EXPECT_EQ(recorded[1], 17);
    EXPECT_EQ(recorded[2], 3);
}

// A run that changed the board and did not finish leaves the recorded disks and "unfinished".
TEST_F(DiskStateFile, AnUnfinishedRunsMarkGivesNoPreviousDisksEvenUnderFast) {
    const std::string path = "C:\\HOME\\disks.vsw";
    // The mark goes on a line of its own after the usual disk line, so the numbers can still be
    // read back.
    model::write_unfinished_mark(host(), path, {{3, 12}}, 2);
    EXPECT_EQ(read(), " 3" + std::string(12, ' ') + " 12 \r\nunfinished\r\n");
    for (bool fast : {false, true}) {
        // The two results part here: previous is 0 for both drives, which forces a full update,
        // while recorded still tells which disks the board had, 3 and 12.
        const setup::PreviousDisks disks = setup::load_previous_disks(host(), path, fast);
        EXPECT_EQ(disks.previous, (model::PerDrive<int>{{0, 0}})) << fast;
        EXPECT_EQ(disks.recorded, (model::PerDrive<int>{{3, 12}})) << fast;
    }
    // The mark must match exactly in case and without a trailing blank. Either kind of line end, a
    // missing last one, or a blank line before the mark makes no difference.
    const struct {
        std::string text;
        bool unfinished;
    } cases[] = {
        {" 0             0 \r\nunfinished\r\n", true},
        {"3 12\nunfinished", true},
        {"3 12\r\n\r\nunfinished\r\n", true},
        {"3 12\r\nUNFINISHED\r\n", false},  // only the line this program writes
        {"3 12\r\nunfinished \r\n", false},
        {"3 12\r\n\x1Aunfinished\r\n", false},  // past the end of the text
    };
    for (const auto& c : cases) {
        write(c.text);
        EXPECT_EQ(model::read_disk_state(host(), path).unfinished, c.unfinished) << c.text;
        // Shows the effect of the mark: with it drive 1 has no previous disk, and without it /FAST
        // takes over the 3.
        EXPECT_EQ(setup::load_previous_disks(host(), path, true).previous[1], c.unfinished ? 0 : 3) << c.text;
    }
}

TEST_F(DiskStateFile, WithoutHomeDirectoryInTheCurrentDirectory) {
    dos::Host& h = host();
    memory.drive('C').file("disks.vsw", "5 6");
    // An empty home directory adds no backslash. A leading one would name the root instead of the
    // current directory.
    const std::string path = model::disk_state_path("");
    const model::PerDrive<int> previous = setup::load_previous_disks(h, path, true).previous;
    EXPECT_EQ(path, "disks.vsw");
    EXPECT_EQ(previous[1], 5);
    EXPECT_EQ(previous[2], 6);
}

}  // namespace

namespace {

// Builds a control file without parsing one. Drives and entries are numbered from 1, and both
// counts are kept in step with what is filled in, since the functions under test rely on them.
model::ControlFile control_of(const std::vector<std::string>& drives,
                              const std::vector<std::pair<std::int16_t, std::string>>& entries) {
    model::ControlFile control;
    for (std::size_t d = 0; d < drives.size(); ++d) control.drives.at(d + 1) = drives[d];
    control.drive_count = static_cast<int>(drives.size());
    for (const auto& [group, line] : entries) {
        model::DiskEntry& e = control.entry(++control.disk_count);
        e.group = group;
        // Splits at the first '@', so a description may hold more of them: "GAMES GALORE @ VOL 3"
        // stays whole. Blanks around the path are kept. A line without '@' would become both path
        // and description, because npos + 1 wraps to 0.
        e.probe_path = line.substr(0, line.find('@'));
        e.description = line.substr(line.find('@') + 1);
    }
    return control;
}

// Shared by several tests and therefore const. The blanks around the third path and the '@' in the
// second description are there to show that both survive into disks.id.
const model::ControlFile three_entries = control_of({"E:\\", "F:\\"}, {{10, "SIMTEL\\INDEX.TXT@SIMTEL MSDOS 1995"},
                                                                       {20, "GAMES\\GAMES.LST@GAMES GALORE @ VOL 3"},
                                                                       {30, " HOBBES\\README.1ST @HOBBES OS/2"}});

TEST(DisksIdText, AVersionLineTheServedDrivesAndEachEntryInOrder) {
    // A drive is reduced to its letter and colon, so "E:\\" gives "E:". The entry text is copied
    // unchanged, hence the two blanks after GROUP30: one separator and one from the path.
    EXPECT_EQ(model::disks_id_text(three_entries),
              "volswp disks.id 1\r\n"
              "drives E: F:\r\n"
              "GROUP10 SIMTEL\\INDEX.TXT@SIMTEL MSDOS 1995\r\n"
              "GROUP20 GAMES\\GAMES.LST@GAMES GALORE @ VOL 3\r\n"
              "GROUP30  HOBBES\\README.1ST @HOBBES OS/2\r\n");
    // Drive 1 is served even when the control file names none; a drive without a line has no letter.
    EXPECT_EQ(model::disks_id_text(control_of({}, {})), "volswp disks.id 1\r\ndrives  :\r\n");
    // The nameless second drive still takes a place, as a blank and a colon, so that G: remains
    // the third drive.
    EXPECT_EQ(model::disks_id_text(control_of({"E:", "", "G:\\CD"}, {{7, "X@Y"}})),
              "volswp disks.id 1\r\ndrives E:  : G:\r\nGROUP7 X@Y\r\n");
    EXPECT_EQ(model::disks_id_path("C:\\VOLSWP"), "C:\\VOLSWP\\disks.id");
    EXPECT_EQ(model::disks_id_path(""), "disks.id");
}

// What a disks.id says against the control file of this run, and the reason a note gives.
TEST(DisksIdText, ComparedWithTheControlFilesText) {
    using Outcome = model::DisksIdCheck::Outcome;
    // The expected text comes from the same function that writes the file, so a match means
    // equality with what this run would write.
    const std::string now = model::disks_id_text(three_entries);
    const std::string head = "volswp disks.id 1\r\ndrives E: F:\r\n";
    const std::string simtel = "GROUP10 SIMTEL\\INDEX.TXT@SIMTEL MSDOS 1995\r\n";
    const std::string games = "GROUP20 GAMES\\GAMES.LST@GAMES GALORE @ VOL 3\r\n";
    const std::string hobbes = "GROUP30  HOBBES\\README.1ST @HOBBES OS/2\r\n";
    // The first differing entry is reported before a difference in count: the inserted line makes
    // four entries against three, yet the reason names entry 2. The count is given when the
    // entries both have are equal. A quoted line is cut after 60 characters: 13 up to the tab,
    // then 47 of the 70 x. The byte string needs its explicit length 6, as it begins with a NUL.
    // Wrong line ends or a missing last one make the text unreadable, not different.
    const struct {
        const char* what;
        std::string stored;
        Outcome outcome;
        std::string why;
    } cases[] = {
        {"the same", now, Outcome::matches, ""},
        {"a line inserted before the second entry", head + simtel + "GROUP15 NEW.ID@NEW\r\n" + games + hobbes,
         Outcome::differs,
         "its entry 2 is GROUP15 NEW.ID@NEW, the control file's " + games.substr(0, games.size() - 2)},
        {"a drive taken out", "volswp disks.id 1\r\ndrives E: F: G:\r\n" + simtel + games + hobbes, Outcome::differs,
         "it is for the drives E: F: G:, this run serves E: F:"},
        {"an entry fewer", head + simtel + games, Outcome::differs, "it lists 2 disk entries, the control file 3"},
        {"an entry more", now + "GROUP40 X@Y\r\n", Outcome::differs, "it lists 4 disk entries, the control file 3"},
        {"a group changed", head + "GROUP11 SIMTEL\\INDEX.TXT@SIMTEL MSDOS 1995\r\n" + games + hobbes, Outcome::differs,
         "its entry 1 is GROUP11 SIMTEL\\INDEX.TXT@SIMTEL MSDOS 1995, the control file's GROUP10 "
         "SIMTEL\\INDEX.TXT@SIMTEL MSDOS 1995"},
        // A long line is cut.
        {"a line edited by hand", head + simtel + "GROUP20 \x1b[2J\t" + std::string(70, 'x') + "\r\n" + hobbes,
         Outcome::differs,
         "its entry 2 is GROUP20 \x1b[2J\t" + std::string(47, 'x') + "..., the control file's " +
             games.substr(0, games.size() - 2)},
        {"empty", "", Outcome::unreadable, "is no disks.id this program wrote"},
        {"bytes of no text", std::string("\0\xff\x1a\r\n\x80", 6), Outcome::unreadable,
         "is no disks.id this program wrote"},
        {"a later version", "volswp disks.id 2\r\ndrives E: F:\r\n" + simtel + games + hobbes, Outcome::unreadable,
         "is no disks.id this program wrote"},
        {"no drives line", "volswp disks.id 1\r\nE: F:\r\n" + simtel + games + hobbes, Outcome::unreadable,
         "is no disks.id this program wrote"},
        {"LF line ends", "volswp disks.id 1\ndrives E: F:\n" + simtel + games + hobbes.substr(0, hobbes.size() - 2),
         Outcome::unreadable, "is no disks.id this program wrote"},
        {"its last line end gone", now.substr(0, now.size() - 2), Outcome::unreadable,
         "is no disks.id this program wrote"},
    };
    for (const auto& c : cases) {
        const model::DisksIdCheck check = model::compare_disks_id(c.stored, now);
        EXPECT_EQ(check.outcome, c.outcome) << c.what;
        EXPECT_EQ(check.why, c.why) << c.what;
    }
}

// disks.id beside disks.vsw decides under /FAST whether the recorded disks are the previous ones.
TEST_F(DiskStateFile, FastTrustsTheRecordedDisksOnlyWithAMatchingOrNoDisksId) {
    const model::ControlFile two_entries =
        control_of({"E:\\", "F:\\"}, {{10, "SIMTEL\\INDEX.TXT@SIMTEL MSDOS 1995"}, {30, "HOBBES@HOBBES"}});
    const std::string vsw = "C:\\HOME\\disks.vsw";
    const std::string id = "C:\\HOME\\disks.id";
    using Outcome = model::DisksIdCheck::Outcome;
    const struct {
        const char* what;
        std::optional<std::string> id_text;  // nullopt: no disks.id; "/": a directory named disks.id
        Outcome outcome;
        bool trusted;
    } cases[] = {
        {"no disks.id", std::nullopt, Outcome::missing, true},
        {"written for this control file", model::disks_id_text(two_entries), Outcome::matches, true},
        {"written for another", model::disks_id_text(three_entries), Outcome::differs, false},
        {"not one this program wrote", "3 12\r\n", Outcome::unreadable, false},
        {"a directory", "/", Outcome::unreadable, false},
    };
    for (const auto& c : cases) {
        // A new drive for each case, so that a disks.id from one case cannot be found by the next.
        platform_test::MemoryHost fresh;
        fresh.drive('C').directory("HOME").file("HOME/disks.vsw", " 1             2 \r\n");
        // A nullopt compares unequal to "/", so the case without a disks.id passes both branches
        // and no file is made.
        if (c.id_text == "/") fresh.drive('C').directory("HOME/disks.id");
        else if (c.id_text) fresh.drive('C').file("HOME/disks.id", *c.id_text);
        dos::Host& h = fresh.host();
        EXPECT_EQ(model::check_disks_id(h, id, two_entries).outcome, c.outcome) << c.what;
        for (bool fast : {false, true}) {
            const setup::PreviousDisks disks =
                setup::previous_disks(h, model::read_disk_state(h, vsw), id, two_entries, fast);
            // A missing disks.id counts as trusted, while one that differs or cannot be read does
            // not. Without /FAST nothing is trusted, matching or not.
            const bool trusted = fast && c.trusted;
            EXPECT_EQ(disks.previous, trusted ? (model::PerDrive<int>{{1, 2}}) : model::PerDrive<int>{})
                << c.what << " fast " << fast;
            EXPECT_EQ(disks.recorded, (model::PerDrive<int>{{1, 2}})) << c.what;
            // Only a /FAST run that would have trusted disks.vsw says why it does not.
            EXPECT_EQ(disks.untrusted.has_value(), fast && !c.trusted) << c.what << " fast " << fast;
        }
        EXPECT_EQ(fresh.drive('C').contents("HOME/disks.vsw"), " 1             2 \r\n") << c.what;
    }
}

TEST_F(DiskStateFile, TheNoteNamesTheFileAndWhy) {
    const model::ControlFile two_entries = control_of({"E:\\"}, {{10, "A@A"}, {30, "C@C"}});
    memory.drive('C').file("HOME/disks.vsw", "1 2");
    memory.drive('C').file("HOME/disks.id", model::disks_id_text(control_of({"E:\\"}, {{10, "A@A"}, {20, "B@B"}})));
    // The state is read once and used for both notes below; disks.id is read again in each call,
    // so replacing it is enough to change the note.
    const model::DiskState state = model::read_disk_state(host(), "C:\\HOME\\disks.vsw");
    EXPECT_EQ(
        setup::previous_disks(host(), state, "C:\\HOME\\disks.id", two_entries, true).untrusted,
        "C:\\HOME\\disks.id does not match this control file and its drives (its entry 2 is GROUP20 B@B, the "
        "control file's GROUP30 C@C): /FAST takes no previous disk from disks.vsw, every drive gets a full update");
    memory.drive('C').file("HOME/disks.id", "junk");
    // For an unreadable file the reason follows the path directly as the rest of the sentence; for
    // one that differs it stands in brackets after a fixed text.
    EXPECT_EQ(setup::previous_disks(host(), state, "C:\\HOME\\disks.id", two_entries, true).untrusted,
              "C:\\HOME\\disks.id is no disks.id this program wrote: /FAST takes no previous disk from disks.vsw, "
              "every drive gets a full update");
    // A run that stopped after changing the board is repaired in any case: disks.id is not read.
    memory.drive('C').file("HOME/disks.vsw", "1 2\r\nunfinished\r\n");
    // The mark is part of the state, so the file has to be read again after the change. The
    // disks.id is still junk here, and yet no note is given.
    const model::DiskState marked = model::read_disk_state(host(), "C:\\HOME\\disks.vsw");
    EXPECT_EQ(setup::previous_disks(host(), marked, "C:\\HOME\\disks.id", two_entries, true).untrusted, std::nullopt);
}

TEST_F(DiskStateFile, DisksIdIsWrittenWholeAndMatchesItsControlFile) {
    // Old contents far longer than the new text, so that the comparison fails if any of them is
    // left behind.
    memory.drive('C').file("HOME/disks.id", std::string(10000, 'x'));
    model::write_disks_id(host(), "C:\\HOME\\disks.id", three_entries);
    EXPECT_EQ(memory.drive('C').contents("HOME/disks.id"), model::disks_id_text(three_entries));
    EXPECT_EQ(model::check_disks_id(host(), "C:\\HOME\\disks.id", three_entries).outcome,
              model::DisksIdCheck::Outcome::matches);
    // Much longer than this control file's text: read only so far, and it differs.
    memory.drive('C').file("HOME/disks.id", model::disks_id_text(three_entries) + std::string(100000, 'x'));
    // The result is differs and not unreadable, although the whole stored text has no line end at
    // its end.
    EXPECT_EQ(model::check_disks_id(host(), "C:\\HOME\\disks.id", three_entries).outcome,
              model::DisksIdCheck::Outcome::differs);
}

}  // namespace
