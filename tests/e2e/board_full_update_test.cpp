// Full updates: which areas each drive's pass takes, what it writes into FILES.RA and the
// header files, and how it shows them.
#include <gtest/gtest.h>

#include "board_support.h"
#include "world.h"

namespace e2e {
namespace {

const Disk disk_a{5, "DISKA.ID", "DISK A"};
const Disk disk_b{7, "DISKB.ID", "DISK B"};
const Disk disk_c{9, "DISKC.ID", "DISK C"};
const Disk disk_a2{5, "SECOND\\DISKA2.ID", "DISK A TWO"};  // a second disk of group 5

// Areas 1 and 5 on disk A, 2 on B, 3 on C, 4 on no disk (its header file is removed, so an
// open of it would create it again).
Board five_area_board(const std::vector<Disk>& disks, int drives) {
    Board b;
    b.areas = {{5, "Shareware"}, {7, "Games"}, {9, "News"}, {11, "Local uploads"}, {5, "More shareware"}};
    b.records = {3, 2, 4, 0, 5};
    b.control_file = control_for(disks, drives);
    return b;
}

void lay_out_five_areas(World& w, const std::vector<Disk>& disks, int drives) {
    lay_out(w, five_area_board(disks, drives));
    std::filesystem::remove(w.host(header_dos_path(4)));
}

TEST(FullUpdate, TwoDrivesSetTheirDisksOnlineAndEveryOtherListedAreaOfflineOnDrive1) {
    World w;
    lay_out_five_areas(w, {disk_a, disk_b, disk_c}, 2);
    insert_disk(w, 'E', disk_a);
    insert_disk(w, 'F', disk_b);
    BoardExpectation expect(w);
    for (int area : {1, 5}) {
        expect.letter(area, 'E');
        expect.online(area);
    }
    expect.letter(2, 'F');
    expect.online(2);
    expect.letter(3, 'E');
    expect.offline(3);

    const RunResult r = run_to_end(w);
    expect.check(w);
    EXPECT_FALSE(w.exists(header_dos_path(4)));

    const auto passes = r.of("pass");
    ASSERT_EQ(passes.size(), 2u) << r.events();
    // Drive 1: the found-disk box, then the normal box with area 5 as its last line.
    const Snapshot& one = passes[0];
    EXPECT_EQ(one.text(8, 27, 28), "CD-Rom in drive E: is DISK A");
    EXPECT_EQ(one.text(7, 25, 1), "┌");
    EXPECT_EQ(one.text(7, 56, 1), "┐");
    EXPECT_EQ(one.text(11, 12, 58),
              area_row({{13, " 5 "}, {16, " "}, {17, padded("More shareware")}, {57, "   "}, {61, "ONLINE "}}));
    EXPECT_EQ(one.text(10, 11, 1), "┌");
    EXPECT_EQ(one.text(10, 70, 1), "┐");
    EXPECT_EQ(one.attribute(10, 11), 0x7F);
    EXPECT_EQ(one.attribute(10, 70), 0x70);
    EXPECT_EQ(one.attribute(11, 11), 0x7F);
    EXPECT_EQ(one.attribute(11, 70), 0x70);
    // Drive 2: its own disk only, "ONLINE" without the blank, the inverted frame.
    const Snapshot& two = passes[1];
    EXPECT_EQ(two.text(8, 27, 28), "CD-Rom in drive F: is DISK B");
    EXPECT_EQ(two.text(11, 12, 58), area_row({{13, " 2 "}, {16, " "}, {17, padded("Games")}, {61, "ONLINE"}}));
    EXPECT_EQ(two.attribute(10, 11), 0x70);
    EXPECT_EQ(two.attribute(10, 70), 0x7F);
    EXPECT_EQ(two.attribute(11, 11), 0x70);
    EXPECT_EQ(two.attribute(11, 70), 0x7F);
    EXPECT_EQ(two.attribute(12, 11), 0x70);
    EXPECT_EQ(two.attribute(12, 70), 0x7F);

    // Drive 1's pass counted every listed area and every file of them; drive 2's nothing.
    const Snapshot& end = r.last();
    EXPECT_EQ(end.text(9, 20, 38), "Total number of areas on CD-Roms :  4 ") << end.picture();
    EXPECT_EQ(end.text(10, 20, 39), "Total number of files on CD-Roms :  14 ") << end.picture();
}

TEST(FullUpdate, OneDriveGivesEveryListedAreaDrive1AndTwoEntriesOfOneGroupShareIt) {
    // Disk A TWO (entry 2) carries group 5 as disk A does: its areas are online; area 6 carries
    // group 5, which two entries list, and is still shown, counted and written once.
    World w;
    Board b = five_area_board({disk_a, disk_a2, disk_b}, 1);
    b.areas.push_back({5, "Listed twice"});
    b.records.push_back(2);
    lay_out(w, b);
    std::filesystem::remove(w.host(header_dos_path(4)));
    insert_disk(w, 'E', disk_a2);
    insert_disk(w, 'F', disk_b);  // drive 2 is not served
    BoardExpectation expect(w);
    for (int area : {1, 5, 6}) {
        expect.letter(area, 'E');
        expect.online(area);
    }
    expect.letter(2, 'E');
    expect.offline(2);  // group 7: listed, not in a drive

    const RunResult r = run_to_end(w);
    expect.check(w);  // area 3 (group 9) is listed by no entry now: untouched
    EXPECT_FALSE(w.exists(header_dos_path(4)));

    const auto passes = r.of("pass");
    ASSERT_EQ(passes.size(), 1u) << r.events();
    EXPECT_EQ(passes[0].text(8, 25, 32), "CD-Rom in drive E: is DISK A TWO");
    EXPECT_EQ(passes[0].text(11, 12, 58),
              area_row({{13, " 6 "}, {16, " "}, {17, padded("Listed twice")}, {57, "   "}, {61, "ONLINE "}}));
    EXPECT_EQ(r.last().text(9, 20, 38), "Total number of areas on CD-Roms :  4 ") << r.last().picture();
    EXPECT_EQ(r.last().text(10, 20, 39), "Total number of files on CD-Roms :  12 ") << r.last().picture();
}

TEST(FullUpdate, TheSameDiskInBothDrivesEndsOnlineWithDrive2sLetter) {
    World w;
    lay_out_five_areas(w, {disk_a, disk_b}, 2);
    insert_disk(w, 'E', disk_a);
    insert_disk(w, 'F', disk_a);
    BoardExpectation expect(w);
    for (int area : {1, 5}) {
        expect.letter(area, 'F');
        expect.online(area);
    }
    expect.letter(2, 'E');
    expect.offline(2);

    const RunResult r = run_to_end(w);
    expect.check(w);
    EXPECT_FALSE(w.exists(header_dos_path(4)));
    const auto passes = r.of("pass");
    ASSERT_EQ(passes.size(), 2u) << r.events();
    EXPECT_EQ(passes[0].text(11, 61, 7), "ONLINE ");
    EXPECT_EQ(passes[1].text(11, 12, 58),
              area_row({{13, " 5 "}, {16, " "}, {17, padded("More shareware")}, {61, "ONLINE"}}));
}

TEST(FullUpdate, AnAreaLineHasItsColumnsForAnyAreaNumberAndALongName) {
    // Areas 7, 42 and 123 carry groups 1, 2 and 3; every other area a group no entry lists.
    const Disk one{1, "ONE.ID", "ONE"}, two{2, "TWO.ID", "TWO"}, three{3, "THREE.ID", "THREE"};
    const std::string long_name = "A name of forty-five characters for area 123.";
    ASSERT_EQ(long_name.size(), 45u);
    World w;
    Board b;
    for (int n = 1; n <= 123; ++n) b.areas.push_back({99, "Area " + std::to_string(n)});
    b.areas[6] = {1, "Twelve chars"};
    b.areas[41] = {2, "Forty-two"};
    b.areas[122] = {3, long_name};
    b.records.assign(123, 1);
    b.control_file = control_for({one, two, three}, 2);
    lay_out(w, b);
    insert_disk(w, 'E', one);
    insert_disk(w, 'F', two);

    RunResult r = run_to_end(w);
    auto passes = r.of("pass");
    ASSERT_EQ(passes.size(), 2u) << r.events();
    // A record holds 40 characters of name: the 45 that the length byte gives run on into the
    // area's attribute byte (08), its path's length byte (09) and the path, shown as their
    // code page 437 glyphs. In drive 1's line the status at 61 covers the name's last three
    // characters and the three blanks after it.
    EXPECT_EQ(passes[0].text(11, 12, 47), "  123  " + long_name.substr(0, 40));
    EXPECT_EQ(passes[0].text(11, 59, 2), "◘○");
    EXPECT_EQ(passes[0].text(11, 61, 9), "OFFLINE  ");
    EXPECT_EQ(passes[1].text(11, 12, 58),
              area_row({{13, " 42 "}, {17, " "}, {18, padded("Forty-two")}, {61, "ONLINE"}}));

    // Under /FAST, with drive 1's disk changed from THREE to ONE: the change-only passes. The
    // disks.vsw is written by hand, without a disks.id (the first run's is for two drives).
    w.write("C:\\VOLSWP\\disks.vsw", disk_state(3, 2));
    fs::remove(w.host("C:\\VOLSWP\\disks.id"));
    b.control_file = control_for({one, two, three}, 1);
    w.write("C:\\VOLSWP\\VOLSWP.CTL", b.control_file);
    r = run_to_end(w, fast_run());
    passes = r.of("pass");
    ASSERT_EQ(passes.size(), 2u) << r.events();
    EXPECT_EQ(passes[0].text(11, 12, 47), "  123  " + long_name.substr(0, 40));
    EXPECT_EQ(passes[0].text(11, 59, 2), "◘○");
    EXPECT_EQ(passes[0].text(11, 61, 9), "OFFLINE  ");
    EXPECT_EQ(passes[1].text(11, 12, 58),
              area_row({{13, " 7 "}, {16, " "}, {17, "Twelve chars" + std::string(28, ' ')}, {61, "ONLINE"}}));
}

TEST(FullUpdate, APassThatListsNoAreaShowsTheEmptyAreaListBox) {
    World w;
    lay_out_five_areas(w, {disk_a, disk_b, {13, "NONE.ID", "NO AREAS"}}, 2);
    insert_disk(w, 'E', disk_a);
    insert_disk(w, 'F', {13, "NONE.ID", "NO AREAS"});
    BoardExpectation expect(w);
    for (int area : {1, 5}) {
        expect.letter(area, 'E');
        expect.online(area);
    }
    expect.letter(2, 'E');
    expect.offline(2);

    const RunResult r = run_to_end(w);
    expect.check(w);
    const auto passes = r.of("pass");
    ASSERT_EQ(passes.size(), 2u) << r.events();
    EXPECT_EQ(
        passes[1].text(10, 11, 60), "┌" + [] {
            std::string s;
            for (int i = 0; i < 58; ++i) s += "─";
            return s;
        }() + "┐");
    EXPECT_EQ(passes[1].text(11, 12, 58), std::string(58, ' ')) << passes[1].picture();
    EXPECT_EQ(passes[1].text(11, 11, 1), "│");
    EXPECT_EQ(passes[1].text(11, 70, 1), "│");
}

}  // namespace
}  // namespace e2e
