// The board's files as they come: missing, empty, cut short, with odd group bytes and names,
// and already holding the right values. One drive, disk A (group 5) in E:.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "board_support.h"
#include "world.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

const Disk disk_a{5, "DISKA.ID", "DISK A"};
const Disk disk_b{7, "DISKB.ID", "DISK B"};

void lay_out_one_drive(World& w, Board b) {
    b.control_file = control_for({disk_a, disk_b}, 1);
    lay_out(w, b);
    insert_disk(w, 'E', disk_a);
}

TEST(BoardFileShapes, FilesRaMissingEmptyOrEndingInAPartialRecord) {
    struct Case {
        const char* name;
        std::function<void(World&)> shape;  // FILES.RA as the run finds it
        std::function<void(BoardExpectation&)> expect;
    };
    const std::string two_records = files_ra({{5, "One"}, {7, "Two"}});
    const std::string third = area_record(3, {5, "Three"});
    const Case cases[] = {
        {"missing", [](World& w) { fs::remove(w.host("C:\\RA\\FILES.RA")); },
         [](BoardExpectation& e) { e.created_empty_files_ra(); }},
        {"empty", [](World& w) { w.write("C:\\RA\\FILES.RA", ""); }, [](BoardExpectation&) {}},
        {"a trailing part that holds both group bytes is a record",
         [&](World& w) { w.write("C:\\RA\\FILES.RA", two_records + third.substr(0, 113)); },
         [](BoardExpectation& e) {
             e.letter(1, 'E');
             e.online(1);
             e.letter(2, 'E');
             e.offline(2);
             e.letter(3, 'E');
             e.online(3);
         }},
        {"a trailing part without its high group byte is not",
         [&](World& w) { w.write("C:\\RA\\FILES.RA", two_records + third.substr(0, 112)); },
         [](BoardExpectation& e) {
             e.letter(1, 'E');
             e.online(1);
             e.letter(2, 'E');
             e.offline(2);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        lay_out_one_drive(w, Board{});
        c.shape(w);
        BoardExpectation expect(w);
        c.expect(expect);
        const RunResult r = run_to_end(w);
        expect.check(w);
        ASSERT_EQ(r.of("pass").size(), 1u) << r.events();
    }
}

TEST(BoardFileShapes, HeaderFilesMissingShortPartialOrAlreadyRight) {
    World w;
    Board b;
    for (int n = 1; n <= 6; ++n) b.areas.push_back({5, "Area " + std::to_string(n)});
    b.areas.push_back({7, "Offline area"});
    lay_out_one_drive(w, b);
    const std::string three = header_file(3, 33);
    fs::remove(w.host(header_dos_path(2)));
    w.write(header_dos_path(3), three.substr(0, 71));
    w.write(header_dos_path(4), three.substr(0, 194 * 2 + 72));
    w.write(header_dos_path(5), three.substr(0, 194 * 2 + 71));
    w.write(header_dos_path(6), header_file(3, 0));
    std::string mixed = header_file(4, 33);
    for (std::uint8_t k = 0; k < 4; ++k) mixed[194 * k + 71] = static_cast<char>(k * 85);  // 0, 85, 170, 255
    w.write(header_dos_path(7), mixed);
    // The file that already holds the right values must not be written at all.
    const auto long_ago = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
    fs::last_write_time(w.host(header_dos_path(6)), long_ago);

    BoardExpectation expect(w);
    for (int n = 1; n <= 7; ++n) expect.letter(n, 'E');
    for (int n : {1, 3, 4, 5, 6}) expect.online(n);
    expect.created_empty(2);
    expect.offline(7);

    const RunResult r = run_to_end(w);
    expect.check(w);
    EXPECT_EQ(fs::last_write_time(w.host(header_dos_path(6))), long_ago);
    // 3 + 0 + 0 + 3 + 2 + 3 + 4 file header records.
    EXPECT_EQ(r.last().text(10, 20, 39), "Total number of files on CD-Roms :  15 ") << r.last().picture();
}

// The pass finds each header file by its name in the header directory: a file named there in
// another case is set in place (no second file beside it), a missing one is made with the name
// as written.
TEST(BoardFileShapes, HeaderFilesNamedInAnotherCaseAreSetInPlace) {
    World w;
    Board b;
    for (int n = 1; n <= 4; ++n) b.areas.push_back({5, "Area " + std::to_string(n)});
    b.areas.push_back({7, "Offline area"});
    lay_out_one_drive(w, b);
    const fs::path directory = w.host("C:\\RA\\FILES\\HDR");
    fs::rename(directory / "FDB2.HDR", directory / "fdb2.hdr");
    fs::rename(directory / "FDB5.HDR", directory / "Fdb5.Hdr");
    fs::remove(directory / "FDB3.HDR");
    // Online files (1, deleted), so that going offline changes them too.
    std::ofstream(directory / "Fdb5.Hdr", std::ios::binary) << header_file(3, 1);

    BoardExpectation expect(w);
    const auto files = w.files();
    const auto set = [&](const std::string& name, char value) {
        const std::string key = "drive_C/RA/FILES/HDR/" + name;
        std::string bytes = files.at(key);
        for (std::size_t p = 71; p < bytes.size(); p += 194) bytes[p] = value;
        expect.put_by_test(key, bytes);
    };
    for (int n = 1; n <= 5; ++n) expect.letter(n, 'E');
    expect.online(1);
    set("fdb2.hdr", 1);
    expect.created_empty(3);
    expect.online(4);
    set("Fdb5.Hdr", 33);

    run_to_end(w);
    expect.check(w);  // also fails on an FDB2.HDR or FDB5.HDR made beside them
}

TEST(BoardFileShapes, GroupBytesAreASignedWordAndAreasOfNoEntryAreNotOpened) {
    const Disk top{32767, "TOP.ID", "TOP"};
    World w;
    Board b;
    b.areas = {{5, "Five"}, {-32768, "Bytes 00 80"}, {-1, "Bytes FF FF"}, {261, "Bytes 05 01"}, {32767, "Bytes FF 7F"}};
    b.control_file = control_for({disk_a, top}, 1);
    lay_out(w, b);
    insert_disk(w, 'E', disk_a);
    for (int n : {90, 91}) w.write(header_dos_path(n), header_file(2, 33));  // the header directory keeps 3+ files
    for (int n : {2, 3, 4}) fs::remove(w.host(header_dos_path(n)));

    BoardExpectation expect(w);
    expect.letter(1, 'E');
    expect.online(1);
    expect.letter(5, 'E');
    expect.offline(5);

    run_to_end(w);
    expect.check(w);  // check() also fails on FDB2 to FDB4 coming back
}

TEST(BoardFileShapes, NamesOfLength0And200) {
    World w;
    Board b;
    b.areas = {{5, "Runs on"}, {5, ""}, {7, "After them"}};
    lay_out_one_drive(w, b);
    std::string files = w.read("C:\\RA\\FILES.RA");
    files[4] = static_cast<char>(200);  // area 1's name runs on into area 2's record
    w.write("C:\\RA\\FILES.RA", files);

    BoardExpectation expect(w);
    expect.letter(1, 'E');
    expect.letter(2, 'E');
    expect.letter(3, 'E');
    expect.online(1);
    expect.online(2);
    expect.offline(3);

    const RunResult r = run_to_end(w);
    expect.check(w);
    const auto passes = r.of("pass");
    ASSERT_EQ(passes.size(), 1u);
    // Area 3's line is the last; in the row under it stays area 1's long name, shown whole as
    // the record holds it: name characters 64 to 143 fill row 12, and characters 87 to 92 are
    // the bytes at offsets 92 to 97 of the record, the area's password.
    EXPECT_EQ(passes[0].text(12, 24, 6), "SECRET") << passes[0].picture();
    // Column 60 lies between the three blanks and the status, so it still shows character 43
    // of area 1's name: the colon of the area's path "E:\SHARE\".
    EXPECT_EQ(passes[0].text(11, 12, 58),
              area_row({{13, " 3 "}, {16, " "}, {17, padded("After them")}, {57, "   "}, {60, ":"}, {61, "OFFLINE"}}));
}

TEST(BoardFileShapes, BigFilesAreWalkedWholeAcrossTheirBlocks) {
    // 1,100 areas, of which 1,024 and 1,025 are listed; area 1,024's name of length 255 runs
    // on into area 1,025's record. Area 1,025's header file holds 2,100 records and a partial
    // one; a few already hold the value.
    World w;
    Board b;
    for (int n = 1; n <= 1100; ++n) b.areas.push_back({99, "Area " + std::to_string(n)});
    b.areas[1023] = {5, "Long"};
    b.areas[1024] = {7, "Next"};
    b.records.assign(3, 1);
    lay_out_one_drive(w, b);
    std::string files = w.read("C:\\RA\\FILES.RA");
    files[168 * 1023 + 4] = static_cast<char>(255);
    w.write("C:\\RA\\FILES.RA", files);
    w.write(header_dos_path(1024), header_file(3, 33));
    std::string big = header_file(2101, 33).substr(0, 194 * 2100 + 100);
    for (std::size_t k : {0, 2047, 2048, 2099}) big[194 * k + 71] = 32;
    w.write(header_dos_path(1025), big);

    BoardExpectation expect(w);
    expect.letter(1024, 'E');
    expect.online(1024);
    expect.letter(1025, 'E');
    expect.offline(1025);

    const RunResult r = run_to_end(w);
    expect.check(w);
    EXPECT_EQ(r.last().text(10, 20, 41), "Total number of files on CD-Roms :  2104 ") << r.last().picture();
    // Area 1,024's line began at row 11 (" 1024 " from column 13, the name from column 20);
    // name characters 168 to 171 are area 1,025's name, on row 13 from column 28.
    const auto passes = r.of("pass");
    ASSERT_EQ(passes.size(), 1u);
    EXPECT_EQ(passes[0].text(13, 28, 4), "Next") << passes[0].picture();
}

TEST(BoardFileShapes, ARerunWithTheSameDiskWritesNoFile) {
    World w;
    Board b;
    b.areas = {{5, "Five"}, {7, "Seven"}, {5, "Five again"}};
    b.records = {3, 40, 2};
    lay_out_one_drive(w, b);
    run_to_end(w);

    const auto long_ago = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
    const std::vector<std::string> board_files = {"C:\\RA\\FILES.RA", header_dos_path(1), header_dos_path(2),
                                                  header_dos_path(3)};
    for (const auto& f : board_files) fs::last_write_time(w.host(f), long_ago);
    BoardExpectation unchanged(w);
    run_to_end(w);
    unchanged.check(w);
    for (const auto& f : board_files) EXPECT_EQ(fs::last_write_time(w.host(f)), long_ago) << f;
}

}  // namespace
}  // namespace e2e
