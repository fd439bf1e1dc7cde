// The attribute byte of a file header record holds the sysop's flags beside the offline bit
// (32): a run takes files online or offline by that bit alone, leaves a record already in its
// state as it is, and the plan counts exactly the records whose byte changes.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "board_support.h"
#include "world.h"

namespace e2e {
namespace {

const Disk disk_a{5, "DISKA.ID", "DISK A"};
const Disk disk_b{7, "DISKB.ID", "DISK B"};
const Disk disk_c{9, "DISKC.ID", "DISK C"};

// A record's attribute byte before the run, and after it in an area that goes online and in
// one that goes offline: 1 deleted, 2 unlisted, 4 free, 8 not available, 16 locked, 32
// offline, 64 no time limit, 128 the highest bit.
struct Attribute {
    std::uint8_t before, online, offline;
};
const std::vector<Attribute> attributes = {
    {0x00, 0x00, 0x20}, {0x01, 0x01, 0x21}, {0x02, 0x02, 0x22}, {0x04, 0x04, 0x24},
    {0x08, 0x08, 0x28}, {0x10, 0x10, 0x30}, {0x20, 0x00, 0x20}, {0x40, 0x40, 0x60},
    {0x80, 0x80, 0xA0}, {0x21, 0x01, 0x21}, {0x3F, 0x1F, 0x3F}, {0xFF, 0xDF, 0xFF},
};

// A header file with one record for each attribute, each record's attribute as `pick` gives it.
std::string header_of(std::uint8_t Attribute::*pick) {
    std::string s;
    for (std::size_t k = 0; k < attributes.size(); ++k)
        s += header_record(static_cast<int>(k) + 1, attributes[k].*pick);
    return s;
}

// Areas 1 (disk A, in E:) and 4 (disk C, in F:) go online, area 2 (disk B, in no drive)
// offline at E:, area 3 (group 99, no disk) is the sysop's own and is not touched.
void lay_out_flags(World& w) {
    Board b;
    b.areas = {{5, "Disk A files"}, {7, "Disk B files"}, {99, "Local files"}, {9, "Disk C files"}};
    b.control_file = control_for({disk_a, disk_b, disk_c}, 2);
    lay_out(w, b);
    for (int area = 1; area <= 4; ++area) w.write(header_dos_path(area), header_of(&Attribute::before));
    insert_disk(w, 'E', disk_a);
    insert_disk(w, 'F', disk_c);
}

int bytes_that_differ(const std::string& a, const std::string& b) {
    EXPECT_EQ(a.size(), b.size());
    int n = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i] ? 1 : 0;
    return n;
}

TEST(AttributeFlags, ARunChangesOnlyTheOfflineBitAndThePlanCountsTheBytesThatChange) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string disks_before;  // "" for none
    };
    const Case cases[] = {
        {"a full update", {}, ""},
        // Drive 1 held disk B: its areas go offline, disk A's online; drive 2 had none.
        {"change-only passes under /FAST", {"/FAST"}, disk_state(2, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        lay_out_flags(w);
        if (!c.disks_before.empty()) w.write("C:\\VOLSWP\\disks.vsw", c.disks_before);
        const std::map<std::string, std::string> before = w.files();

        BoardExpectation expect(w);
        expect.letter(1, 'E');
        expect.letter(2, 'E');
        expect.letter(4, 'F');
        expect.put_by_test(header_key(1), header_of(&Attribute::online));
        expect.put_by_test(header_key(2), header_of(&Attribute::offline));
        expect.put_by_test(header_key(4), header_of(&Attribute::online));

        // The plan, first: it writes nothing, and names the bytes the run then changes.
        std::vector<std::string> plan_args = {"--plan"};
        plan_args.insert(plan_args.end(), c.args.begin(), c.args.end());
        const RunResult plan = w.run(plan_args);
        EXPECT_EQ(plan.exit_code, 0) << plan.err;
        EXPECT_TRUE(w.files() == before);

        RunOptions run;
        run.args = c.args;
        const RunResult r = run_to_end(w, run);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        expect.check(w);
        EXPECT_EQ(w.read("C:\\VOLSWP\\disks.vsw"), disk_state(1, 3));

        const std::map<std::string, std::string> after = w.files();
        const int area_1 = bytes_that_differ(before.at(header_key(1)), after.at(header_key(1)));
        const int area_2 = bytes_that_differ(before.at(header_key(2)), after.at(header_key(2)));
        const int area_4 = bytes_that_differ(before.at(header_key(4)), after.at(header_key(4)));
        EXPECT_EQ(area_1, 4);  // 0x20, 0x21, 0x3F, 0xFF
        EXPECT_EQ(area_2, 8);  // the others
        EXPECT_EQ(area_4, 4);
        EXPECT_NE(plan.out.find("area 1 Disk A files, group 5: drive B: -> E:, mixed -> online, " +
                                std::to_string(area_1) + " file records change\n"),
                  std::string::npos)
            << plan.out;
        EXPECT_NE(plan.out.find("area 2 Disk B files, group 7: drive B: -> E:, mixed -> offline, " +
                                std::to_string(area_2) + " file records change\n"),
                  std::string::npos)
            << plan.out;
        EXPECT_NE(plan.out.find("area 4 Disk C files, group 9: drive B: -> F:, mixed -> online, " +
                                std::to_string(area_4) + " file records change\n"),
                  std::string::npos)
            << plan.out;
        EXPECT_TRUE(plan.out.ends_with("total: 3 areas and " + std::to_string(area_1 + area_2 + area_4) +
                                       " file records would change; nothing was written\n"))
            << plan.out;
    }
}

// Once every record is in its state, a full run leaves every byte of the board, and its plan
// names nothing; drive 1's areas are not even written (their header files keep their
// modification times: area 4 is not among them, as drive 1's pass takes it offline and drive
// 2's back online on every full run). The totals box still counts every record the walk took,
// changed or not.
TEST(AttributeFlags, RecordsAlreadyInTheirStateAreLeftAndStillCounted) {
    World w;
    lay_out_flags(w);
    const RunResult first = run_to_end(w);
    EXPECT_EQ(first.exit_code, 0) << first.err;
    const BoardExpectation unchanged(w);
    const std::string disks = w.read("C:\\VOLSWP\\disks.vsw");
    std::vector<std::filesystem::file_time_type> written;
    for (int area = 1; area <= 3; ++area)
        written.push_back(std::filesystem::last_write_time(w.host(header_dos_path(area))));

    const RunResult plan = w.run({"--plan"});
    EXPECT_EQ(plan.exit_code, 0) << plan.err;
    EXPECT_TRUE(plan.out.ends_with("total: 0 areas and 0 file records would change; nothing was written\n"))
        << plan.out;

    const RunResult again = run_to_end(w);
    EXPECT_EQ(again.exit_code, 0) << again.err;
    unchanged.check(w);
    EXPECT_EQ(w.read("C:\\VOLSWP\\disks.vsw"), disks);
    for (int area = 1; area <= 3; ++area)
        EXPECT_TRUE(std::filesystem::last_write_time(w.host(header_dos_path(area))) == written[area - 1]) << area;
    for (const RunResult* r : {&first, &again}) {
        EXPECT_EQ(r->last().text(9, 20, 38), "Total number of areas on CD-Roms :  3 ") << r->last().picture();
        EXPECT_EQ(r->last().text(10, 20, 39), "Total number of files on CD-Roms :  36 ") << r->last().picture();
    }
}

}  // namespace
}  // namespace e2e
