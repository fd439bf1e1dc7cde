// The walks the updates make over FILES.RA, the decisions of the run that choose them, and the
// passes themselves on a board in memory: which areas each walk takes, the bytes it stores into
// FILES.RA and the header files, what it counts and what it notes.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "board/update_passes.h"
#include "memory_board.h"
#include "platform/os/error_numbers.h"
#include "run/run_sequence.h"
#include "setup/read_control_file.h"

namespace {

using board_test::MemoryBoard;

// Entries 1 to 4: groups 5, 7, 9 and 5 again; three CD drives E:, F:, G:.
const std::vector<std::string> control_lines = {
    "AREA5 DISKA.ID@DISK A", "AREA7 DISKB.ID@DISK B", "AREA9 DISKC.ID@DISK C", "GROUP5 SECOND\\DISKA2.ID@DISK A TWO",
    "DRIVEPATH1 E:",         "DRIVEPATH2 F:",         "DRIVEPATH3 G:",
};

// Groups a walk is asked about: the listed ones, 0 (the local areas, and the group of the disk
// table's empty slots) and 13 (no entry's).
const std::int16_t asked[] = {5, 7, 9, 0, 13};

// What a walk does with each asked group: '+' online, '-' offline, '.' not walked.
std::string walked(const board::Walk& walk) {
    std::string out;
    for (const std::int16_t group : asked) {
        const board::AreaChange change = walk.change(group);
        out += !change.walked ? '.' : change.online ? '+' : '-';
    }
    return out + " " + walk.letter;
}

std::vector<std::string> walked(const std::vector<board::Walk>& walks) {
    std::vector<std::string> out;
    for (const board::Walk& walk : walks) out.push_back(walked(walk));
    return out;
}

TEST(BoardWalks, AFullUpdateTakesEveryListedAreaOnDrive1AndOnlyTheFoundDisksOnALaterDrive) {
    const model::ControlFile control = setup::read_control_file(control_lines);
    const struct {
        int drive, found;
        std::string walk;  // groups 5 7 9 0 13, then the letter
    } cases[] = {
        {1, 1, "+--.. E"},
        {1, 3, "--+.. E"},
        {1, 4, "+--.. E"},  // a second disk of group 5 takes the same areas
        {2, 2, ".+... F"},
        {3, 1, "+.... G"},
        {2, 4, "+.... F"},
        // An entry number outside the table names no group: drive 1 takes every listed area
        // offline, a later drive nothing.
        {1, 41, "---.. E"},
        {2, 0, "..... F"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("drive " + std::to_string(c.drive) + ", disk " + std::to_string(c.found));
        EXPECT_EQ(walked(board::full_update_walks(control, c.drive, c.found)), std::vector<std::string>{c.walk});
    }
}

TEST(BoardWalks, AChangeOnlyUpdateTakesThePreviousDiskOfflineThenTheFoundOneOnline) {
    const model::ControlFile control = setup::read_control_file(control_lines);
    const struct {
        int drive, previous, found;
        bool offline_pass;
        std::vector<std::string> walks;
    } cases[] = {
        {1, 1, 2, true, {"-.... E", ".+... E"}},
        {2, 2, 3, true, {".-... F", "..+.. F"}},
        {2, 2, 3, false, {"..+.. F"}},
        // Both disks of group 5: their areas go offline and come online again at the drive.
        {3, 1, 4, true, {"-.... G", "+.... G"}},
        // A previous disk of no entry takes nothing offline.
        {2, 0, 1, true, {"..... F", "+.... F"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("drive " + std::to_string(c.drive) + ", disk " + std::to_string(c.previous) + " to " +
                     std::to_string(c.found) + (c.offline_pass ? "" : ", no offline pass"));
        EXPECT_EQ(walked(board::change_only_walks(control, c.drive, c.previous, c.found, c.offline_pass)), c.walks);
    }
}

TEST(BoardWalks, GroupsOfEntriesAndListedGroups) {
    const model::ControlFile control = setup::read_control_file(control_lines);
    const struct {
        int entry;
        std::optional<std::int16_t> group;
    } entries[] = {{1, 5}, {4, 5}, {3, 9}, {5, 0}, {40, 0}, {0, std::nullopt}, {41, std::nullopt}, {-1, std::nullopt}};
    for (const auto& c : entries) EXPECT_EQ(board::group_of_entry(control, c.entry), c.group) << "entry " << c.entry;
    // The empty slots after the last entry give group 0, but list no group.
    const struct {
        std::int16_t group;
        bool listed;
    } groups[] = {{5, true}, {7, true}, {9, true}, {0, false}, {13, false}, {-5, false}};
    for (const auto& c : groups) EXPECT_EQ(board::group_is_listed(control, c.group), c.listed) << "group " << c.group;
}

TEST(UpdateDecision, FullWithoutAPreviousDiskPauseForTheSameDiskElseChangeOnly) {
    using run::Update;
    const struct {
        int previous, found;
        Update update;
    } cases[] = {{0, 1, Update::full},
                 {0, 0, Update::full},
                 {3, 3, Update::not_changed},
                 {3, 1, Update::change_only},
                 {1, 3, Update::change_only}};
    for (const auto& c : cases)
        EXPECT_EQ(run::update_for(c.previous, c.found), c.update) << c.previous << " to " << c.found;
}

// A drive's offline pass is left out when an earlier drive of this pass over the drives has just
// found a disk of the group that leaves: the disks moved between the drives.
TEST(UpdateDecision, TheOfflinePassIsLeftOutForAGroupAnEarlierDriveHasJustFound) {
    const model::ControlFile control = setup::read_control_file(control_lines);
    const struct {
        const char* what;
        std::vector<int> found;  // drive 1 first
        int drive, previous;
        bool keeps;
    } cases[] = {
        {"no earlier drive", {2}, 1, 1, true},
        {"an earlier drive found another group", {2, 3}, 2, 1, true},
        {"an earlier drive found the leaving disk", {1, 3}, 2, 1, false},
        {"an earlier drive found another disk of the leaving group", {4, 3}, 2, 1, false},
        {"only a later drive found the leaving disk", {3, 2, 1}, 2, 1, true},
        {"the earlier drive found nothing yet", {0, 3}, 2, 3, true},
        {"drive 3 after drive 1 found it", {1, 2, 3}, 3, 4, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        model::PerDrive<int> found;
        for (std::size_t d = 0; d < c.found.size(); ++d) found[static_cast<int>(d) + 1] = c.found[d];
        EXPECT_EQ(run::keeps_offline_pass(control, found, c.drive, c.previous), c.keeps);
    }
}

// The passes on a board of six areas: 1 and 6 on disk A (group 5), 2 on disk B (7), 3 on disk C
// (9), 4 a local area (group 0) and 5 an area of group 13, which no disk carries. Every drive
// letter is D before the pass; area 6 and area 5 have no header file.
const std::vector<board_test::Area> six_areas = {{5, "Shareware"}, {7, "Games"},        {9, "News"},
                                                 {0, "Local"},     {13, "Other board"}, {5, "More shareware"}};
using Attributes = std::vector<std::uint8_t>;
const std::vector<Attributes> six_headers = {{0x00, 0x20, 0x21}, {0x20, 0x10}, {0x00}, {0x20, 0x00}, {}, {}};

std::vector<board_test::Area> with_letter(std::size_t index, char letter) {
    std::vector<board_test::Area> areas = six_areas;
    areas[index].letter = letter;
    return areas;
}

std::vector<Attributes> with_header(std::size_t index, Attributes attributes) {
    std::vector<Attributes> headers = six_headers;
    headers[index] = std::move(attributes);
    return headers;
}

struct Expected {
    std::string letters;
    std::vector<std::optional<Attributes>> headers;  // areas 1 to 6; nothing: no header file
};

TEST(UpdatePasses, EachPassStoresTheLettersAndOfflineBitsOfTheAreasItWalksAndNothingElse) {
    struct Case {
        const char* what;
        std::function<void(MemoryBoard&)> update;
        Expected expected;
        model::Totals totals;  // from 100 areas and 1000 files before
        board::ChangedCounts changed;
        std::function<void(MemoryBoard&)> arrange = [](MemoryBoard&) {};
    };
    const Attributes none;  // an empty header file
    const Case cases[] = {
        {"drive 1, disk A: every listed area, group 5's online",
         [](MemoryBoard& b) { board::full_update(b.context(), 1, 1); },
         {"EEEDDE", {{{0x00, 0x00, 0x01}}, {{0x20, 0x30}}, {{0x20}}, {{0x20, 0x00}}, std::nullopt, none}},
         {4, 6},
         {4, 4}},
        {"drive 1, disk C",
         [](MemoryBoard& b) { board::full_update(b.context(), 1, 3); },
         {"EEEDDE", {{{0x20, 0x20, 0x21}}, {{0x20, 0x30}}, {{0x00}}, {{0x20, 0x00}}, std::nullopt, none}},
         {4, 6},
         {4, 2}},
        {"drive 2, disk B: its own areas only, the totals kept",
         [](MemoryBoard& b) { board::full_update(b.context(), 2, 2); },
         {"DFDDDD", {{{0x00, 0x20, 0x21}}, {{0x00, 0x10}}, {{0x00}}, {{0x20, 0x00}}, std::nullopt, std::nullopt}},
         {100, 1000},
         {1, 1}},
        {"drive 3, the second disk of group 5",
         [](MemoryBoard& b) { board::full_update(b.context(), 3, 4); },
         {"GDDDDG", {{{0x00, 0x00, 0x01}}, {{0x20, 0x10}}, {{0x00}}, {{0x20, 0x00}}, std::nullopt, none}},
         {100, 1000},
         {2, 2}},
        {"drive 2 from disk A to disk B",
         [](MemoryBoard& b) { board::change_only_update(b.context(), 2, 1, 2); },
         {"FFDDDF", {{{0x20, 0x20, 0x21}}, {{0x00, 0x10}}, {{0x00}}, {{0x20, 0x00}}, std::nullopt, none}},
         {0, 0},
         {3, 2}},
        {"drive 2 from disk A to disk B, without the offline pass",
         [](MemoryBoard& b) { board::change_only_update(b.context(), 2, 1, 2, false); },
         {"DFDDDD", {{{0x00, 0x20, 0x21}}, {{0x00, 0x10}}, {{0x00}}, {{0x20, 0x00}}, std::nullopt, std::nullopt}},
         {0, 0},
         {1, 1}},
        // Offline, then online again: what ends up changed is only what was offline before.
        {"drive 1 from disk A to its second disk",
         [](MemoryBoard& b) { board::change_only_update(b.context(), 1, 1, 4); },
         {"EDDDDE", {{{0x00, 0x00, 0x01}}, {{0x20, 0x10}}, {{0x00}}, {{0x20, 0x00}}, std::nullopt, none}},
         {0, 0},
         {2, 2}},
        {"already as the pass leaves it",
         [](MemoryBoard& b) { board::full_update(b.context(), 2, 2); },
         {"DFDDDD", {{{0x00, 0x20, 0x21}}, {{0x00, 0x10}}, {{0x00}}, {{0x20, 0x00}}, std::nullopt, std::nullopt}},
         {100, 1000},
         {0, 0},
         [](MemoryBoard& b) {
             b.lay_out(with_letter(1, 'F'), with_header(1, {0x00, 0x10}));
         }},
        {"only a header file to change",
         [](MemoryBoard& b) { board::full_update(b.context(), 2, 2); },
         {"DFDDDD", {{{0x00, 0x20, 0x21}}, {{0x00, 0x10}}, {{0x00}}, {{0x20, 0x00}}, std::nullopt, std::nullopt}},
         {100, 1000},
         {1, 1},
         [](MemoryBoard& b) { b.lay_out(with_letter(1, 'F'), six_headers); }},
        {"only a letter to change",
         [](MemoryBoard& b) { board::full_update(b.context(), 2, 2); },
         {"DFDDDD", {{{0x00, 0x20, 0x21}}, {{0x00, 0x10}}, {{0x00}}, {{0x20, 0x00}}, std::nullopt, std::nullopt}},
         {100, 1000},
         {1, 0},
         [](MemoryBoard& b) {
             b.lay_out(six_areas, with_header(1, {0x00, 0x10}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryBoard b(control_lines);
        b.lay_out(six_areas, six_headers);
        c.arrange(b);
        const std::string before = b.files_ra();
        std::vector<std::optional<std::string>> headers_before;
        for (std::size_t area = 1; area <= six_areas.size(); ++area)
            headers_before.push_back(b.c().contents(board_test::area_path(area)));
        b.totals = {100, 1000};
        c.update(b);

        EXPECT_EQ(b.files_ra(), board_test::with_letters(before, c.expected.letters));
        for (std::size_t area = 1; area <= c.expected.headers.size(); ++area) {
            SCOPED_TRACE("area " + std::to_string(area));
            const auto& wanted = c.expected.headers[area - 1];
            EXPECT_EQ(b.c().contents(board_test::area_path(area)),
                      wanted ? std::optional(board_test::header_records(*wanted)) : std::nullopt);
        }
        EXPECT_EQ(b.totals.areas, c.totals.areas);
        EXPECT_EQ(b.totals.files, c.totals.files);
        const board::ChangedCounts changed = board::changed_counts(b.changes);
        EXPECT_EQ(changed.areas, c.changed.areas);
        EXPECT_EQ(changed.records, c.changed.records);
        // The run's mark of an unfinished run comes before the first change, and only then.
        // (An empty header file made for a listed area changes no byte.)
        bool changes_bytes = b.files_ra() != before;
        for (std::size_t area = 1; area <= six_areas.size(); ++area) {
            const auto& was = headers_before[area - 1];
            changes_bytes = changes_bytes || (was && b.c().contents(board_test::area_path(area)) != was);
        }
        EXPECT_EQ(b.before_writing_calls > 0, changes_bytes);
    }
}

// FILES.RA is read in blocks of 1024 records: the areas on either side of a block's end are
// numbered and stored as any other, and a trailing part that holds both group bytes is an area.
TEST(UpdatePasses, TheWalkCrossesBlocksAndTakesATrailingPartWithBothGroupBytes) {
    const struct {
        const char* what;
        std::size_t areas;
        std::size_t cut;  // bytes taken off the end of FILES.RA
        std::vector<std::size_t> disk_b_areas;
        std::vector<std::size_t> walked;  // the areas given drive 2's letter
    } cases[] = {
        {"across the first block's end", 1026, 0, {1, 1024, 1025, 1026}, {1, 1024, 1025, 1026}},
        {"a trailing part that ends with the group's high byte", 3, 168 - 113, {1, 3}, {1, 3}},
        {"a trailing part without it", 3, 168 - 112, {1, 3}, {1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryBoard b(control_lines);
        std::vector<board_test::Area> areas(c.areas, board_test::Area{0, "Local"});
        for (const std::size_t n : c.disk_b_areas) areas[n - 1].group = 7;
        b.c().file("RA/FILES.RA", board_test::area_records(areas));
        b.c().cut("RA/FILES.RA", c.areas * 168 - c.cut);
        for (const std::size_t n : c.disk_b_areas)
            b.c().file(board_test::area_path(n), board_test::header_records({0x20}));
        const std::string before = b.files_ra();

        board::full_update(b.context(), 2, 2);

        std::string letters(c.areas, 'D');
        for (const std::size_t n : c.walked) letters[n - 1] = 'F';
        EXPECT_EQ(b.files_ra(), board_test::with_letters(before, letters).substr(0, before.size()));
        for (const std::size_t n : c.disk_b_areas) {
            const bool was_walked = std::find(c.walked.begin(), c.walked.end(), n) != c.walked.end();
            const auto attribute = static_cast<std::uint8_t>(was_walked ? 0x00 : 0x20);
            EXPECT_EQ(b.c().contents(board_test::area_path(n)), board_test::header_records({attribute}))
                << "area " << n;
        }
        EXPECT_EQ(b.changes.size(), c.walked.size());
    }
}

// A header file the pass cannot open ends it with its error; the letters of the areas done
// before it, and of the area in hand, are stored all the same, those after it are not.
TEST(UpdatePasses, APassCutShortKeepsTheLettersOfTheAreasItReached) {
    MemoryBoard b(control_lines);
    b.lay_out(six_areas, with_header(2, {}));
    b.c().directory(board_test::area_path(3));
    const std::string before = b.files_ra();
    try {
        board::full_update(b.context(), 1, 1);
        ADD_FAILURE() << "the pass went on past a header file it cannot open";
    } catch (const os::DosError& e) {
        EXPECT_EQ(e.number, os::error::path_file_access_error);
    }
    EXPECT_EQ(b.files_ra(), board_test::with_letters(before, "EEEDDD"));
    EXPECT_EQ(b.c().contents(board_test::area_path(1)), board_test::header_records({0x00, 0x00, 0x01}));
    EXPECT_EQ(b.c().contents(board_test::area_path(2)), board_test::header_records({0x20, 0x30}));
    EXPECT_FALSE(b.c().holds(board_test::area_path(6)));
    EXPECT_EQ(b.totals.areas, 3);  // counted as far as it came, for the run after the restart
    EXPECT_EQ(b.totals.files, 5);
}

}  // namespace
