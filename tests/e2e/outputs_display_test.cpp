// The display files for the board's callers, made from the templates in the home directory.

#include <gtest/gtest.h>

#include "outputs_fixture.h"

namespace e2e {
namespace {

using namespace outputs;

// Each display file has the same name as its template, so only the directory tells them apart.
// Where the two directories are one, a template and its display file are the same file.
const std::string plain_template = "C:\\VOLSWP\\cdin.asc";
const std::string ansi_template = "C:\\VOLSWP\\cdin.ans";
const std::string plain_display = "C:\\RA\\TXT\\cdin.asc";
const std::string ansi_display = "C:\\RA\\TXT\\cdin.ans";

// One line as the template holds it and the same line as the display file must hold it, both
// without the line end.
struct Row {
    std::string line;
    std::string written;
};

// Each row ends in CR LF, an empty one too. No rows at all give an empty file, and an empty plain
// template makes no display file, so the plain list needs at least one row.
std::string template_text(const std::vector<Row>& rows) {
    std::string s;
    for (const Row& r : rows) s += r.line + "\r\n";
    return s;
}
std::string display_text(const std::vector<Row>& rows) {
    std::string s;
    for (const Row& r : rows) s += r.written + "\r\n";
    return s;
}

// Runs the board with the two disks in the drives and the two templates; the display files
// must hold exactly the expected lines.
void expect_display_files(const Disk& in_e, const Disk& in_f, const std::vector<Row>& plain,
                          const std::vector<Row>& ansi) {
    // Each call has its own world, so a second call in the same test finds no display files left
    // by the first.
    World w;
    // Only these two disks are in the control file, in this order: the first goes into E: and
    // answers to @D1, the second into F: and answers to @D2.
    lay_out_small_board(w, {in_e, in_f});
    w.write(plain_template, template_text(plain));
    w.write(ansi_template, template_text(ansi));
    run_to_end(w);
    // The whole file is compared, so trailing blanks and line ends count as well.
    EXPECT_EQ(w.read(plain_display), display_text(plain));
    EXPECT_EQ(w.read(ansi_display), display_text(ansi));
    // The templates are read, never changed.
    EXPECT_EQ(w.read(plain_template), template_text(plain));
    EXPECT_EQ(w.read(ansi_template), template_text(ansi));
}

TEST(OutputsDisplayFiles, WorkedExamples) {
    // Both descriptions have seven characters, four more than a macro. The blanks and cursor
    // counts expected below rest on that length.
    const Disk games_1{10, "ONE\\ID.TXT", "GAMES 1"};
    const Disk utils_2{20, "TWO\\ID.TXT", "UTILS 2"};
    // In the plain file the description is laid over the text from the @ on: GAMES 1 covers @D1
    // and four of the eight blanks, so the ! keeps its column, while "Disk @D2 here" loses all but
    // its last e. In the ANSI file it takes the place of the macro's three characters, and a
    // cursor-forward code right after it gives up the difference: 10 - (7 - 3) = 6, written 06 to
    // keep two digits.
    expect_display_files(games_1, utils_2,
                         {
                             {"Drive 1 holds @D1" + std::string(8, ' ') + "!",
                              "Drive 1 holds GAMES 1" + std::string(4, ' ') + "!"},
                             {"In drive 2: @D2", "In drive 2: UTILS 2"},
                             {"@d1", "GAMES 1"},
                             {"Disk @D2 here", "Disk UTILS 2e"},
                             {"[@D1]", "[GAMES 1"},  // a description longer than the rest of the line
                             {"x@D", "UTILS 2"},
                             {"no macro " + esc + "[5C", "no macro " + esc + "[5C"},
                             {"", ""},
                         },
                         {
                             {"Disk: @D1" + esc + "[10Cx", "Disk: GAMES 1" + esc + "[06Cx"},
                             {"@D2" + esc + "[5Cx", "UTILS 2" + esc + "[5Cx"},
                             {"A @D1 B @D2", "A GAMES 1"},
                             {"A @D2 B @D1 C", "A GAMES 1 B GAMES 1 C"},
                             {"Disk: @d" + esc + "[2Cz", "Disk: UTILS 2[2Cz"},
                             {"X @D1" + esc + "[0m", "X GAMES 1" + esc + "[0m"},  // a colour code stays
                             {"@D", "UTILS 2"},                                   // shorter than a macro
                             {"ab @d", "ab UTILS 2"},                             // macro in the last two
                             {esc + "[1;37mno macro" + esc + "[0m", esc + "[1;37mno macro" + esc + "[0m"},
                         });
}

TEST(OutputsDisplayFiles, CursorForwardCounts) {
    const Disk one{10, "ONE\\ID.TXT", "CD ONE"};
    const Disk two{20, "TWO\\ID.TXT", "CD TWO"};
    // Six characters are three more than the macro, so each code goes from 20 to 17, the second
    // one on the line by its own macro's description.
    expect_display_files(one, two, {{"@D1", "CD ONE"}},
                         {{"1:@D1" + esc + "[20C2:@D2" + esc + "[20Cx",
                           "1:CD ONE" + esc + "[17C2:CD TWO" + esc + "[17Cx"}});

    // Twenty characters are 17 more than the macro and 8 - 17 would fall below zero, so the count
    // stops at 1. AB is one shorter than the macro, so its count grows from 8 to 9.
    const Disk long_description{10, "ONE\\ID.TXT", "TWENTY CHARACTERS XX"};
    const Disk short_description{20, "TWO\\ID.TXT", "AB"};
    expect_display_files(long_description, short_description, {{"@D2", "AB"}},
                         {
                             {"a@D1" + esc + "[8Cx", "aTWENTY CHARACTERS XX" + esc + "[1Cx"},
                             {"a@D2" + esc + "[8Cx", "aAB" + esc + "[9Cx"},
                         });
}

TEST(OutputsDisplayFiles, ADescriptionHoldingAMacroIsWrittenAsItIs) {
    const Disk odd{10, "ONE\\ID.TXT", "SET @D1 @D2"};
    const Disk two{20, "TWO\\ID.TXT", "TWO"};
    // The text put in for the first macro is not searched again: its own @D1 and @D2 stay, and the
    // search goes on behind it to the line's real @D2.
    expect_display_files(odd, two, {{"@D1", "SET @D1 @D2"}}, {{"1: @D1 2: @D2 .", "1: SET @D1 @D2 2: TWO ."}});
}

TEST(OutputsDisplayFiles, LineEndsAndTheEndOfFileMark) {
    World w;
    lay_out_small_board(w);
    // A lone LF ends a line just as CR LF does, and the mark 1A ends the text, so the macro behind
    // it never shows. The @ also ends the hex escape, which a hex digit there would lengthen.
    w.write(plain_template, "Online:\n@D1\r\nlone LF @D2\nlast line\x1a@D1 after the mark\r\n");
    w.write(ansi_template, "@D1\n\n" + esc + "[1m@D2\x1a\r\nafter the mark\r\n");
    run_to_end(w);
    // Every line is written with CR LF, including the last one, which the mark had cut off.
    EXPECT_EQ(w.read(plain_display), "Online:\r\nGAMES 1\r\nlone LF UTILS 2\r\nlast line\r\n");
    EXPECT_EQ(w.read(ansi_display), "GAMES 1\r\n\r\n" + esc + "[1mUTILS 2\r\n");
}

TEST(OutputsDisplayFiles, AMissingPlainTemplateMakesNeither) {
    for (const bool empty_template : {false, true}) {
        SCOPED_TRACE(empty_template ? "an empty plain template" : "no plain template");
        World w;
        lay_out_small_board(w);
        // Writing no bytes still makes the file, so this pass has an empty template where the
        // other has none.
        if (empty_template) w.write(plain_template, "");
        w.write(ansi_template, "@D1\r\n");
        w.write(plain_display, "old plain\r\n");
        w.write(ansi_display, "old ANSI\r\n");
        run_to_end(w);
        EXPECT_EQ(w.read(plain_display), "old plain\r\n");
        // The ANSI template is there and has a macro to fill in, yet its display file stays old:
        // without plain text the ANSI step is not done either.
        EXPECT_EQ(w.read(ansi_display), "old ANSI\r\n");
        // A template is only read: a missing one is not made, an empty one stays.
        EXPECT_EQ(w.exists(plain_template), empty_template);
        EXPECT_EQ(w.read("C:\\VOLSWP\\disks.vsw"), disk_state(1, 2)) << "the closing report goes on";
    }
}

TEST(OutputsDisplayFiles, AMissingAnsiTemplateLeavesTheOldAnsiFile) {
    World w;
    lay_out_small_board(w);
    w.write(plain_template, "@D1\r\n");
    w.write(ansi_display, "old ANSI\r\n");
    run_to_end(w);
    // The other way round, the plain file is made although the ANSI template is missing.
    EXPECT_EQ(w.read(plain_display), "GAMES 1\r\n");
    EXPECT_EQ(w.read(ansi_display), "old ANSI\r\n");
    EXPECT_FALSE(w.exists(ansi_template));
}

// With the home directory and the text directory one directory, each template is its own
// display file: it is kept as it is and no display file is made over it.
TEST(OutputsDisplayFiles, ATemplateIsNeverOverwrittenByItsOwnDisplayFile) {
    struct Case {
        const char* what;
        std::string text_directory;  // CONFIG.RA's field
        char extra_drive;            // a drive letter over the text directory, or 0
    };
    // The three spellings lead to one directory, so comparing the paths as text would find only
    // the first.
    const std::vector<Case> cases = {
        {"the same path", "C:\\RA\\TXT\\", 0},
        {"a path with a detour", "C:\\RA\\FILES\\..\\TXT\\", 0},
        {"another drive letter for the directory", "T:\\", 'T'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        Board b = small_board();
        b.config.text_directory = c.text_directory;
        lay_out(w, b);
        insert_disk(w, 'E', games);
        insert_disk(w, 'F', utils);
        // T: and C:\RA\TXT now lead to the same host directory.
        if (c.extra_drive) w.map_drive(c.extra_drive, w.host("C:\\RA\\TXT"));
        w.env["VOLSWP"] = "C:\\RA\\TXT";
        // The board was laid out with its control file in C:\VOLSWP, so the new home directory
        // needs a copy before the run.
        w.write("C:\\RA\\TXT\\VOLSWP.CTL", w.read("C:\\VOLSWP\\VOLSWP.CTL"));
        // The macro makes any filling in visible, as it would turn into GAMES 1.
        w.write("C:\\RA\\TXT\\cdin.asc", "Drive 1: @D1          \r\n");
        w.write("C:\\RA\\TXT\\cdin.ans", "Drive 1: @D1\r\n");
        // Taken after all set-up, so that a cdin file found only after the run must come from the
        // run.
        const auto before = w.files();

        const RunResult r = run_to_end(w);
        EXPECT_EQ(w.read("C:\\RA\\TXT\\cdin.asc"), "Drive 1: @D1          \r\n");
        EXPECT_EQ(w.read("C:\\RA\\TXT\\cdin.ans"), "Drive 1: @D1\r\n");
        EXPECT_EQ(w.read("C:\\RA\\TXT\\disks.vsw"), disk_state(1, 2));
        // The credits box shows that the run went on to its end and did not stop at the templates.
        EXPECT_NE(r.last().row_text(14).find("Volswp Utility"), std::string::npos) << r.last().picture();
        for (const auto& [key, bytes] : w.files()) {
            // Other new files, such as disks.vsw, are expected here.
            if (key.find("cdin") == std::string::npos) continue;
            EXPECT_TRUE(before.count(key)) << key << " is new";
        }
    }
}

// A template that is another directory's file of the same name is still filled in.
TEST(OutputsDisplayFiles, AnotherDirectoryIsNoSameFile) {
    World w;
    lay_out_small_board(w);
    w.write(plain_template, "@D2\r\n");
    w.write(ansi_template, "@D2\r\n");
    w.write(plain_display, "@D2\r\n");  // same bytes, another file
    run_to_end(w);
    // The display file held the template's very bytes and is still replaced, so equal contents do
    // not make two files one.
    EXPECT_EQ(w.read(plain_display), "UTILS 2\r\n");
    EXPECT_EQ(w.read(ansi_display), "UTILS 2\r\n");
}

}  // namespace
}  // namespace e2e
