// Random boards: a seed makes a board (one to nine CD drives, disk entries, areas, header files,
// a disks.vsw, /FAST or not); on each, --plan must write nothing, and the run that follows,
// with no key to read, must change exactly the areas the plan names, as the plan says, and end
// with the plan's exit status. The checks rest on what the plan prints and on the bytes of the
// board before and after, never on a model of the run's rules.
//
// The suite runs a fixed list of seeds. By hand, many more:
//   VOLSWP_RANDOM_BOARDS=300 VOLSWP_RANDOM_FIRST_SEED=1000 build/tests/volswp_e2e --gtest_filter='RandomBoardsByHand.*'
// prints every difference found, seed by seed, and a count of each kind.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "board_support.h"
#include "iso_authoring.h"
#include "world.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// The checker reads the raw bytes at these offsets, so they must agree with what area_record and
// header_record write. Area 2's letter, for example, is byte 168 + 47 = 215 of FILES.RA, and the
// second file record's attribute is byte 194 + 71 = 265 of its header file.
constexpr std::size_t area_length = 168;
constexpr std::size_t letter_offset = 47;
constexpr std::size_t header_length = 194;
constexpr std::size_t attribute_offset = 71;
constexpr std::uint8_t offline_bit = 0x20;

// ---------------------------------------------------------------------------------------------
// The generator.

struct EntryPlan {
    bool group_keyword = false;  // GROUP<n> instead of AREA<n>
    // Ten times the entry's number, or the group of an earlier entry, so that two disks can claim
    // the same areas.
    int group = 0;
    std::string probe;
    std::string description;
};

// A known disk holds at least one entry's probe file, an unknown one holds a file that no entry
// names, and an empty drive is mapped to a directory that does not exist.
enum class DriveKind { known, unknown, empty };

struct DrivePlan {
    char letter = 0;
    DriveKind kind = DriveKind::known;
    std::vector<int> entries_held;  // entries (from 1) whose probe files the disk holds
    // Counted from 1 like entries_held; 0 means that there is no such directory.
    int directory_named_as = 0;     // an entry whose probe path names a directory on the disk
    bool iso_image = false;         // the disk is a CD image, not a host directory
};

struct AreaPlan {
    int group = 0;
    char letter = 'B';
    bool header_missing = false;
    std::vector<std::uint8_t> attributes;  // one a file record
    int partial_record = 0;                // bytes of one more, cut, record at the header file's end
};

struct BoardPlan {
    unsigned seed = 0;
    std::vector<EntryPlan> entries;
    std::vector<DrivePlan> drives;
    std::vector<AreaPlan> areas;
    int headers_beyond_areas = 0;  // FDB<n>.HDR files of areas FILES.RA does not list
    int partial_area = 0;          // bytes of one more, cut, area record at FILES.RA's end
    int partial_area_group = 0;
    int drive_number_gap = 0;  // drive lines from this one on are numbered one higher
    bool config_missing = false;
    // At most one of recorded and odd_disk_state is set. With neither, the board starts without a
    // disks.vsw.
    std::optional<std::vector<int>> recorded;   // disks.vsw; none: no file
    std::optional<std::string> odd_disk_state;  // disks.vsw as a sysop's editor may leave it
    bool unfinished_mark = false;
    bool fast = false;
    std::string summary;  // for failure messages
};

// Attribute bytes with other bits than the offline bit: the sysop's flags.
constexpr std::uint8_t flagged_attributes[] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x12, 0x21,
                                               0x2A, 0x30, 0x3F, 0x40, 0x61, 0xFF};
// B and C are left out because areas that are not on a CD use them, and C is the drive the board
// itself lives on.
constexpr std::string_view drive_letter_pool = "DEFGHIJKLMNOPQRSTUVWXYZ";
constexpr int local_groups[] = {0, 1, 5, 999};  // groups no entry has (entries have 10, 20, ...)

// A seed stands for one fixed sequence of draws, so adding, removing or moving a draw changes
// whatever is drawn after it on each seed's board. The standard fixes the numbers of std::mt19937
// but not those of the distributions, so another standard library can make other boards from the
// same seeds.
class Dice {
public:
    explicit Dice(unsigned seed) : engine_(seed) {}
    // Both bounds can be drawn, and low must not be above high.
    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(engine_); }
    bool chance(double p) { return std::bernoulli_distribution(p)(engine_); }
    template <class T>
    const T& pick(const std::vector<T>& from) {
        // The list must not be empty, or the range would run from 0 to -1.
        return from[static_cast<std::size_t>(between(0, static_cast<int>(from.size()) - 1))];
    }
    // For std::shuffle, which draws from the same sequence as the other methods.
    std::mt19937& engine() { return engine_; }

private:
    std::mt19937 engine_;
};

// The entry a drive's probe finds: the first whose probe file the disk holds.
int first_entry_held(const BoardPlan& b, const DrivePlan& d) {
    // An unknown or empty drive answers 0, the same as a disk on which nothing is found.
    if (d.kind != DriveKind::known) return 0;
    // Probe paths are compared, not entry numbers, because entries can share a path. If entries 2
    // and 5 both have README.TXT and the disk was given entry 5's file, the answer is 2.
    for (std::size_t e = 0; e < b.entries.size(); ++e)
        for (int held : d.entries_held)
            if (b.entries[static_cast<std::size_t>(held - 1)].probe == b.entries[e].probe)
                return static_cast<int>(e) + 1;
    return 0;
}

// Each not-changed drive costs its run a real 4-second pause: at most `max_pauses` drives of a
// board are left not changed, the later ones get another recorded disk.
void limit_pauses(BoardPlan& b, int max_pauses) {
    // A drive counts as not changed just under /FAST, with a recorded state that is not marked
    // unfinished, so other boards need no limit.
    if (!b.fast || !b.recorded || b.unfinished_mark) return;
    int pauses = 0;
    for (std::size_t d = 0; d < b.drives.size() && d < b.recorded->size(); ++d) {
        if (b.drives[d].kind != DriveKind::known) break;  // the run stops there
        const int found = first_entry_held(b, b.drives[d]);
        // A reference, so that the assignment below changes the board's own record.
        int& recorded = (*b.recorded)[d];
        if (found == 0 || recorded != found) continue;
        const int entries = static_cast<int>(b.entries.size());
        // The replacement differs from the disk found: the next entry, or entry 1 after the last,
        // or 0 when there is one entry. With 5 entries, one pause allowed, and both found and
        // recorded disks 2 and 5, the first drive keeps its 2 and the second drive's record
        // becomes 1.
        if (++pauses > max_pauses) recorded = found < entries ? found + 1 : (entries > 1 ? 1 : 0);
    }
}

BoardPlan random_board(unsigned seed, int max_pauses) {
    Dice dice(seed);
    BoardPlan b;
    b.seed = seed;

    // A few boards get 38 to 41 entries, which puts the count just below, at and just above 40.
    const int entries = dice.chance(0.03) ? dice.between(38, 41) : dice.between(1, 12);
    for (int i = 1; i <= entries; ++i) {
        EntryPlan e;
        e.group_keyword = dice.chance(0.3);
        // Entry i takes its group from one of the i - 1 before it: entry 4 draws index 0 to 2. The
        // test for i > 1 comes first because entry 1 has no earlier one to draw from.
        e.group =
            i > 1 && dice.chance(0.25) ? b.entries[static_cast<std::size_t>(dice.between(0, i - 2))].group : 10 * i;
        // README.TXT can belong to several entries, which makes the first of them win on any disk
        // that holds it. The other forms carry the entry's number and so are unique.
        if (dice.chance(0.1)) e.probe = "README.TXT";  // a file several disks hold
        else if (dice.chance(0.2)) e.probe = "CD" + std::to_string(i) + "\\INDEX.TXT";
        else e.probe = "D" + std::to_string(i) + ".ID";
        e.description = "DISK " + std::to_string(i);
        b.entries.push_back(e);
    }

    const int drives = dice.between(1, 9);
    std::string letters(drive_letter_pool);
    // Shuffling the whole pool and keeping its start gives distinct letters. Half of the boards
    // then put them in alphabetical order, while the others have drive 1 on a later letter than
    // drive 2 at times.
    std::shuffle(letters.begin(), letters.end(), dice.engine());
    letters.resize(static_cast<std::size_t>(drives));
    if (dice.chance(0.5)) std::sort(letters.begin(), letters.end());
    for (char letter : letters) {
        DrivePlan d;
        d.letter = letter;
        const int roll = dice.between(1, 100);
        // Out of 100 rolls 95 make a known disk, 3 an unknown one and 2 an empty drive. These odds
        // are low because such a drive ends the run, and there can be nine drives.
        d.kind = roll <= 95 ? DriveKind::known : roll <= 98 ? DriveKind::unknown : DriveKind::empty;
        if (d.kind == DriveKind::known) {
            d.entries_held.push_back(dice.between(1, entries));
            // The second entry can be the same as the first, and the directory drawn next can name
            // a path that is already a file. The layout allows for both.
            if (dice.chance(0.15)) d.entries_held.push_back(dice.between(1, entries));
            if (dice.chance(0.05)) d.directory_named_as = dice.between(1, entries);
        }
        b.drives.push_back(d);
    }
    if (dice.chance(0.3)) {  // one drive where the run stops
        DrivePlan& d = b.drives[static_cast<std::size_t>(dice.between(0, drives - 1))];
        d.kind = dice.chance(0.5) ? DriveKind::unknown : DriveKind::empty;
        // The lists must be emptied with the change of kind, or the summary would still show disks
        // for this drive.
        d.entries_held.clear();
        d.directory_named_as = 0;
    }
    // The gap needs two drives to leave a number out between lines, or before the last one. With
    // at most 8 drives, the highest number after the shift is 9.
    if (drives >= 2 && drives <= 8 && dice.chance(0.04)) b.drive_number_gap = dice.between(2, drives);
    // The last drive becomes a copy of an earlier one, letter included, so two drive lines name
    // the same letter. The letter it had stays in the list from which the areas draw.
    if (drives >= 2 && dice.chance(0.04))
        b.drives.back() = b.drives[static_cast<std::size_t>(dice.between(0, drives - 2))];
    // From a stream of its own, so that the rest of each seed's board stays as it was before
    // images were made.
    Dice media(seed ^ 0x5bd1e995U);
    // The kind is tested before the draw, so unknown and empty drives use up no number of this
    // stream. It runs after the changes above because they can still alter a drive's kind.
    for (DrivePlan& d : b.drives) d.iso_image = d.kind == DriveKind::known && media.chance(0.1);

    const int areas = dice.between(3, 18);
    const bool first_header_missing = dice.chance(0.08);
    // Three boards in ten can have flagged areas, and on those each area has a chance of 0.3. On
    // the others the chance is 0 and the attributes are plain.
    const double flagged_areas = dice.chance(0.3) ? 0.3 : 0;
    for (int n = 1; n <= areas; ++n) {
        AreaPlan a;
        // Seven areas in ten get a group that some entry has, so a pass can bring them online; the
        // rest get a group that belongs to no disk.
        a.group = dice.chance(0.7) ? dice.pick(b.entries).group : local_groups[dice.between(0, 3)];
        const int where = dice.between(1, 10);
        // Half of the areas start on a CD drive's letter, three in ten on B and two in ten on C.
        a.letter = where <= 5 ? letters[static_cast<std::size_t>(dice.between(0, drives - 1))] : where <= 8 ? 'B' : 'C';
        a.header_missing = n == 1 ? first_header_missing : dice.chance(0.08);
        // No record at all is possible and gives an empty header file, which is a different case
        // from a missing one.
        const int records = dice.between(0, 5);
        const bool flagged = dice.chance(flagged_areas);
        const int mode = dice.between(1, 3);  // online, offline, mixed
        for (int k = 0; k < records; ++k) {
            std::uint8_t value = mode == 1 ? 0 : mode == 2 ? offline_bit : dice.chance(0.5) ? 0 : offline_bit;
            // Replaces the plain value in about seven of ten records of a flagged area. The values
            // include both settings of the offline bit, so a flagged area can end up mixed
            // whatever its mode.
            if (flagged && dice.chance(0.7))
                value = flagged_attributes[dice.between(0, static_cast<int>(std::size(flagged_attributes)) - 1)];
            a.attributes.push_back(value);
        }
        if (dice.chance(0.08)) a.partial_record = dice.between(1, static_cast<int>(header_length) - 1);
        b.areas.push_back(a);
    }
    b.headers_beyond_areas = dice.chance(0.2) ? dice.between(1, 2) : 0;
    if (dice.chance(0.05)) {
        // From 1 to 167 bytes, so the cut record holds a letter byte when 48 or more are kept. Its
        // group is one that an entry has, which gives a pass a reason to take it.
        b.partial_area = dice.between(1, static_cast<int>(area_length) - 1);
        b.partial_area_group = dice.pick(b.entries).group;
    }
    b.config_missing = dice.chance(0.02);

    // Of the 20 outcomes, 1 to 5 leave no disks.vsw, 6 to 12 record the disks that are in the
    // drives, 13 to 19 record a partly different state, and 20 writes one of the odd texts.
    const int state = dice.between(1, 20);
    if (state == 20) {
        const std::vector<std::string> odd = {"",
                                              "\r\n",
                                              "garbage\r\n",
                                              " 2.5 ,  1.5 \r\n",
                                              "-1 3 7\r\n",
                                              " 1 \r\n 2 \r\nunfinished\r\n",
                                              "1,2,3,4,5,6,7,8,9,10\r\n",
                                              "unfinished\r\n"};
        b.odd_disk_state = dice.pick(odd);
    } else if (state > 5) {
        std::vector<int> recorded;
        const bool matching = state <= 12;
        // A state that does not match can also have one number too many or too few, but keeps at
        // least one.
        const int count = matching ? drives : std::max(1, drives + dice.between(-1, 1));
        for (int d = 0; d < count; ++d) {
            const int found = d < drives ? first_entry_held(b, b.drives[static_cast<std::size_t>(d)]) : 0;
            // The random numbers run from 0, which is no entry, to one beyond the last entry, so a
            // record can name a disk that the control file does not list.
            recorded.push_back(matching || dice.chance(0.4) ? found : dice.between(0, entries + 1));
        }
        b.recorded = recorded;
        b.unfinished_mark = dice.chance(0.15);
    }
    b.fast = dice.chance(0.5);
    // Must follow the draws of the fast flag, the recorded disks and the unfinished mark, because
    // limit_pauses reads all three. The summary is written after it and so shows the state that is
    // laid out.
    limit_pauses(b, max_pauses);

    std::ostringstream s;
    s << "seed " << seed << ": " << entries << " entries, drives";
    for (const DrivePlan& d : b.drives) {
        s << ' ' << d.letter << ':';
        if (d.kind == DriveKind::unknown) s << "unknown";
        if (d.kind == DriveKind::empty) s << "empty";
        for (int e : d.entries_held) s << '#' << e;
        if (d.directory_named_as != 0) s << "dir#" << d.directory_named_as;
        if (d.iso_image) s << "(iso)";
    }
    if (b.drive_number_gap != 0) s << ", no drive line " << b.drive_number_gap;
    if (b.partial_area != 0) s << ", FILES.RA ends in " << b.partial_area << " bytes of a record";
    s << ", " << areas << " areas, disks.vsw ";
    // An odd state is shown up to its first line end, so the summary stays on one line.
    if (b.odd_disk_state) s << '"' << b.odd_disk_state->substr(0, b.odd_disk_state->find('\r')) << '"';
    else if (!b.recorded) s << "missing";
    else {
        for (int r : *b.recorded) s << r << ' ';
        if (b.unfinished_mark) s << "unfinished";
    }
    s << (b.fast ? ", /FAST" : "") << (b.config_missing ? ", no CONFIG.RA" : "");
    b.summary = s.str();
    return b;
}

std::string zones(const std::vector<int>& disks) {
    std::string text;
    for (int n : disks) {
        // Pads to the next multiple of 14, so numbers start in columns 0, 14, 28 and so on. For
        // disks 3 and 12, " 3 " is 3 long and (3 + 13) / 14 * 14 = 14 is where " 12 " goes. An
        // empty text stays at 0. The place before a number holds a blank or its minus sign.
        text.resize((text.size() + 13) / 14 * 14, ' ');
        text += (n < 0 ? "" : " ") + std::to_string(n) + " ";
    }
    return text + "\r\n";
}

std::string header_path(int area) { return "C:\\RA\\FILES\\HDR\\FDB" + std::to_string(area) + ".HDR"; }

// The drive's files on a CD image (ISO 9660, plain names) that the drive serves.
void insert_image(World& w, const BoardPlan& b, const DrivePlan& d) {
    const std::string letter(1, d.letter);
    // The tree and the image both lie under the world's root, so the snapshots include them and a
    // run that altered either would be reported.
    const fs::path tree = w.root / ("tree_" + letter);
    // Probe paths are written with backslashes as in the control file; the host's file system
    // needs slashes.
    auto host_path = [&](const std::string& probe) {
        std::string relative = probe;
        std::replace(relative.begin(), relative.end(), '\\', '/');
        return tree / relative;
    };
    fs::create_directories(tree);
    for (int e : d.entries_held) {
        const fs::path file = host_path(b.entries[static_cast<std::size_t>(e - 1)].probe);
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << "probe\r\n";
    }
    if (d.directory_named_as != 0) {
        const fs::path directory = host_path(b.entries[static_cast<std::size_t>(d.directory_named_as - 1)].probe);
        // The path may already be a file, when the entry's probe path is the same as that of an
        // entry the disk holds. That file then stays.
        if (!fs::exists(directory)) fs::create_directories(directory);
    }
    const fs::path image = w.root / ("cd_" + letter + ".iso");
    const std::string failed = media::make_iso_image(tree, image, "CD_" + letter, media::IsoNames::plain);
    // The failure is recorded against the test without ending it, so the drive is still mapped and
    // the comparison still runs.
    if (!failed.empty()) ADD_FAILURE() << failed;
    w.map_drive(d.letter, image);
}

// The files written here are the state that the first snapshot records, so anything the board
// needs must be in place when this returns.
void lay_out(World& w, const BoardPlan& b) {
    w.env["RA"] = "C:\\RA";
    w.env["VOLSWP"] = "C:\\VOLSWP";
    if (!b.config_missing) w.write("C:\\RA\\CONFIG.RA", config_ra({}));
    std::string files;
    for (std::size_t i = 0; i < b.areas.size(); ++i) {
        const AreaPlan& a = b.areas[i];
        const int number = static_cast<int>(i) + 1;
        files += area_record(number, {static_cast<std::int16_t>(a.group), "Area " + std::to_string(number),
                                      std::string(1, a.letter) + ":\\AREA" + std::to_string(number) + "\\"});
    }
    if (b.partial_area != 0) {
        const int number = static_cast<int>(b.areas.size()) + 1;
        // A full record is made and then cut, so the bytes that remain are those a real record
        // would have at the same places.
        files += area_record(number, {static_cast<std::int16_t>(b.partial_area_group), "Cut", "B:\\CUT\\"})
                     .substr(0, static_cast<std::size_t>(b.partial_area));
    }
    w.write("C:\\RA\\FILES.RA", files);
    w.mkdir("C:\\RA\\TXT");
    w.mkdir("C:\\RA\\FILES\\HDR");
    for (std::size_t i = 0; i < b.areas.size(); ++i) {
        const AreaPlan& a = b.areas[i];
        if (a.header_missing) continue;
        std::string bytes;
        for (std::size_t k = 0; k < a.attributes.size(); ++k)
            bytes += header_record(static_cast<int>(k) + 1, a.attributes[k]);
        // A cut record is the start of an offline one. With partial_record at 0 the cut is empty
        // and the file ends on a record boundary.
        bytes += header_record(static_cast<int>(a.attributes.size()) + 1, offline_bit)
                     .substr(0, static_cast<std::size_t>(a.partial_record));
        w.write(header_path(static_cast<int>(i) + 1), bytes);
    }
    // Numbered on from the last whole area. On a board whose FILES.RA ends in a cut record, the
    // first of these files carries that record's number.
    for (int n = 1; n <= b.headers_beyond_areas; ++n)
        w.write(header_path(static_cast<int>(b.areas.size()) + n), header_file(2, offline_bit));

    std::vector<std::string> lines{"; CD drives"};
    // With three drives and a gap at 2, the lines are DRIVEPATH1, DRIVEPATH3 and DRIVEPATH4: the
    // second and third drives move up by one and number 2 is missing.
    for (std::size_t d = 0; d < b.drives.size(); ++d)
        lines.push_back(
            "DRIVEPATH" +
            std::to_string(d + 1 + (b.drive_number_gap != 0 && d + 1 >= static_cast<std::size_t>(b.drive_number_gap))) +
            " " + b.drives[d].letter + ":");
    lines.push_back("; disks");
    for (const EntryPlan& e : b.entries)
        lines.push_back((e.group_keyword ? "GROUP" : "AREA") + std::to_string(e.group) + " " + e.probe + "@" +
                        e.description);
    w.write("C:\\VOLSWP\\VOLSWP.CTL", dos_lines(lines));

    for (const DrivePlan& d : b.drives) {
        const std::string root = std::string(1, d.letter) + ":\\";
        switch (d.kind) {
        // The directory is named but not created, which is what makes the drive empty.
        case DriveKind::empty: w.map_drive(d.letter, w.root / ("no_disk_" + std::string(1, d.letter))); break;
        case DriveKind::unknown:
            w.drive(d.letter);
            w.write(root + "OTHER\\NOTHING.TXT", "another disk\r\n");
            break;
        case DriveKind::known:
            if (d.iso_image) {
                insert_image(w, b, d);
                break;
            }
            w.drive(d.letter);
            for (int e : d.entries_held) w.write(root + b.entries[static_cast<std::size_t>(e - 1)].probe, "probe\r\n");
            if (d.directory_named_as != 0) {
                const std::string path = root + b.entries[static_cast<std::size_t>(d.directory_named_as - 1)].probe;
                // Leaves an existing file or directory in place, as when the disk holds an entry
                // with the same probe path.
                if (!fs::exists(w.host(path))) w.mkdir(path);
            }
            break;
        }
    }
    // The mark goes on a line of its own after the numbers. When neither state is set, no file is
    // written.
    if (b.recorded) w.write("C:\\VOLSWP\\disks.vsw", zones(*b.recorded) + (b.unfinished_mark ? "unfinished\r\n" : ""));
    else if (b.odd_disk_state) w.write("C:\\VOLSWP\\disks.vsw", *b.odd_disk_state);
}

// ---------------------------------------------------------------------------------------------
// What the plan says: the one place that reads its output, to follow its lines when they change.
// Lines it does not know (notes, the drives' decisions) are left alone.

struct PlannedArea {
    int number = 0;
    char letter_before = 0;
    char letter_after = 0;
    std::string state_before;
    std::string state_after;
    long long records_changed = 0;
    bool header_made_empty = false;
};

// The plan reduced to values that can be compared with bytes. The optional members tell a line
// that was not printed from one that reported zero.
struct PlanSays {
    int exit_status = -1;
    std::map<int, PlannedArea> areas;
    std::optional<std::pair<long long, long long>> total;  // areas, file records
    std::optional<std::string> stop;
    bool makes_first_header = false;  // "a run makes an empty ...\FDB1.HDR"
};

PlanSays read_plan(const RunResult& r) {
    // The patterns must match a whole line, and a line that matches none is skipped without a
    // word. If the wording of the total and stop lines changes, compare_run_with_plan reports that
    // neither was found. The patterns are static so that they are compiled once for the many
    // boards.
    static const std::regex area_line(
        R"(area (\d+) .*, group -?\d+: drive (.): -> (.):, (.+) -> (.+), (\d+) file records change( \(its header file is missing: made empty\))?)");
    static const std::regex total_line(
        R"(total: (\d+) areas and (\d+) file records would change; nothing was written)");
    static const std::regex stop_line(R"(a run would stop: (.*))");
    PlanSays plan;
    plan.exit_status = r.exit_code;
    std::istringstream in(r.out);
    std::smatch m;
    for (std::string line; std::getline(in, line);) {
        if (std::regex_match(line, m, area_line)) {
            PlannedArea a;
            a.number = std::stoi(m[1]);
            a.letter_before = m.str(2)[0];
            a.letter_after = m.str(3)[0];
            a.state_before = m[4];
            a.state_after = m[5];
            a.records_changed = std::stoll(m[6]);
            // The last group is optional, so whether it took part in the match tells if the plan
            // announced an empty header file.
            a.header_made_empty = m[7].matched;
            // Keyed by area number, so the checker can look an area up as it walks FILES.RA, and a
            // second line for one area would replace the first.
            plan.areas[a.number] = a;
        } else if (std::regex_match(line, m, total_line)) {
            plan.total = {std::stoll(m[1]), std::stoll(m[2])};
        } else if (std::regex_match(line, m, stop_line)) {
            plan.stop = m[1];
        } else if (line.find("makes an empty ") != std::string::npos && line.find("\\FDB1.HDR") != std::string::npos) {
            plan.makes_first_header = true;
        }
    }
    return plan;
}

// ---------------------------------------------------------------------------------------------
// The checker.

// Every file (with its bytes) and every directory under the world's root, the screen log aside.
using Tree = std::map<std::string, std::optional<std::string>>;

Tree tree_of(const World& w) {
    Tree tree;
    // Files keep their bytes and directories get no value, so a directory that appears or vanishes
    // is noticed too.
    for (const auto& [key, bytes] : w.files()) tree[key] = bytes;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(w.root, ec); it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_directory(ec)) tree[fs::relative(it->path(), w.root).string()] = std::nullopt;
    return tree;
}

// The kind groups findings for the count by hand, so the same rule should keep the same word
// wherever it is reported.
struct Difference {
    std::string kind;  // what rule it breaks, for the count by hand
    std::string text;
};

class Findings {
public:
    void add(std::string kind, std::string text) { list.push_back({std::move(kind), std::move(text)}); }
    std::vector<Difference> list;
};

void compare_trees(const Tree& before, const Tree& after, const std::string& what, Findings& f) {
    // Walks both snapshots: the first loop finds what is gone or changed, the second what is new.
    // A file that became a directory counts as changed, since its value is then absent.
    for (const auto& [key, bytes] : before) {
        auto it = after.find(key);
        if (it == after.end()) f.add(what, key + " is gone");
        else if (it->second != bytes) f.add(what, key + " changed");
    }
    for (const auto& [key, bytes] : after)
        if (!before.count(key)) f.add(what, key + " is new");
}

// The words must be those the plan prints, because compare_run_with_plan compares them as text.
std::string state_of(const std::vector<std::uint8_t>& attributes) {
    if (attributes.empty()) return "no files";
    bool online = false;
    bool offline = false;
    // The choice picks which of the two flags is set to true. Just the offline bit matters: 0x21
    // counts as offline and 0x01 as online, and the two together give "mixed".
    for (std::uint8_t a : attributes) ((a & offline_bit) != 0 ? offline : online) = true;
    if (online && offline) return "mixed";
    return online ? "online" : "offline";
}

std::vector<std::uint8_t> attributes_of(const std::string& header) {
    std::vector<std::uint8_t> out;
    // Counts a cut record when it reaches its attribute byte. After one full record, 80 further
    // bytes make 274, so offsets 71 and 265 are both read; 60 further bytes make 254, and 71 alone
    // is.
    for (std::size_t p = attribute_offset; p < header.size(); p += header_length)
        out.push_back(static_cast<std::uint8_t>(header[p]));
    return out;
}

// Matched by the end of the name, in whatever directory the file lies. The run may create or
// rewrite these, but the plan may not: compare_trees does not make this exception.
bool is_run_output(const std::string& key) {
    return key.ends_with("disks.vsw") || key.ends_with("disks.id") || key.ends_with(".cd") ||
           key.ends_with("cdin.asc") || key.ends_with("cdin.ans");
}

const std::string files_key = "drive_C/RA/FILES.RA";
std::string header_key_of(int area) { return "drive_C/RA/FILES/HDR/FDB" + std::to_string(area) + ".HDR"; }

const std::string* file_in(const Tree& t, const std::string& key) {
    auto it = t.find(key);
    // A directory gives a null pointer just as a missing name does. The pointer refers into the
    // tree, so the tree must outlive it.
    return it == t.end() || !it->second ? nullptr : &*it->second;
}

// The run against the plan: which areas changed, how, and that nothing else did.
void compare_run_with_plan(const PlanSays& plan, const Tree& before, const Tree& after, int run_exit, Findings& f) {
    if (!plan.total && !plan.stop) f.add("plan output", "the plan has neither a total line nor a stop line");
    if (plan.total) {
        // Checks the plan against itself first: the number of areas named and the sum of their
        // changed records must equal the total line.
        long long records = 0;
        for (const auto& [n, a] : plan.areas) records += a.records_changed;
        if (plan.total->first != static_cast<long long>(plan.areas.size()) || plan.total->second != records)
            f.add("plan total", "the total line disagrees with the area lines");
    }
    if (run_exit != plan.exit_status)
        f.add("exit status",
              "the plan exits " + std::to_string(plan.exit_status) + ", the run " + std::to_string(run_exit));

    // Collects the files that are compared byte by byte here, so that the last loops can hold the
    // others to staying as they were.
    std::set<std::string> checked{files_key};
    const std::string* files_before = file_in(before, files_key);
    const std::string* files_after = file_in(after, files_key);
    // Equal lengths are required because the loop below reads both files at the same offsets;
    // without them it would run past the end of the shorter one, so the comparison ends here.
    if (!files_before || !files_after || files_before->size() != files_after->size()) {
        f.add("other bytes", "FILES.RA is gone or changed its length");
        return;
    }
    // Every record, a cut one at the end included: its letter byte, when it has one, may change.
    const std::size_t records = (files_before->size() + area_length - 1) / area_length;
    // The count is rounded up to take in a cut record. Three full records and 50 more bytes make
    // 554, and (554 + 167) / 168 = 4. The fourth starts at 504, and its letter at 551 is still
    // inside the file; with 40 more bytes it would not be.
    for (std::size_t i = 0; i < records; ++i) {
        const int number = static_cast<int>(i) + 1;
        const std::size_t record = i * area_length;
        const std::size_t end = std::min(record + area_length, files_before->size());
        const std::string area = "area " + std::to_string(number);
        for (std::size_t p = record; p < end; ++p)
            if (p != record + letter_offset && (*files_before)[p] != (*files_after)[p])
                f.add("other bytes", area + ": FILES.RA byte " + std::to_string(p - record) + " of its record changed");
        const bool has_letter = record + letter_offset < end;
        const char letter_before = has_letter ? (*files_before)[record + letter_offset] : '\0';
        const char letter_after = has_letter ? (*files_after)[record + letter_offset] : '\0';

        const std::string key = header_key_of(number);
        checked.insert(key);
        const std::string* header_before = file_in(before, key);
        const std::string* header_after = file_in(after, key);
        long long records_changed = 0;
        bool made_empty = false;
        std::vector<std::uint8_t> attributes_before;
        std::vector<std::uint8_t> attributes_after;
        if (header_before && !header_after) f.add("other bytes", area + ": its header file is gone");
        // A header file that was missing may be created, but it must be empty.
        if (!header_before && header_after) {
            made_empty = true;
            if (!header_after->empty()) f.add("other bytes", area + ": its header file was made, not empty");
        }
        if (header_before && header_after) {
            attributes_before = attributes_of(*header_before);
            attributes_after = attributes_of(*header_after);
            if (header_before->size() != header_after->size()) f.add("other bytes", area + ": header length changed");
            for (std::size_t p = 0; p < std::min(header_before->size(), header_after->size()); ++p) {
                const auto was = static_cast<std::uint8_t>((*header_before)[p]);
                const auto now = static_cast<std::uint8_t>((*header_after)[p]);
                if (was == now) continue;
                // In each record just the byte at offset 71 may differ; a change anywhere else is
                // reported and does not count as a changed record.
                if (p % header_length != attribute_offset) {
                    f.add("other bytes", area + ": header byte " + std::to_string(p) + " changed");
                    continue;
                }
                ++records_changed;
                // Exclusive or leaves the bits that differ, and the offline bit must be the one.
                // 0x12 to 0x32 passes, while 0x12 to 0x20 differs in 0x32 and is reported, because
                // the sysop's flags were lost.
                if ((was ^ now) != offline_bit)
                    f.add("flags", area + ": attribute " + std::to_string(was) + " became " + std::to_string(now) +
                                       " (a change beyond the offline bit)");
            }
        }
        // Set-up makes the first header file when it is missing, whether a walk takes area 1 or not.
        const bool made_by_set_up = made_empty && number == 1 && plan.makes_first_header;
        // An area counts as changed through its letter, a file record or a header file made for
        // it.
        const bool changed = letter_before != letter_after || records_changed != 0 || made_empty;

        auto it = plan.areas.find(number);
        if (it == plan.areas.end()) {
            // Area 1 may go unnamed when set-up made its header file and its letter stayed the
            // same. Other changes to an area that the plan leaves out are reported.
            if (changed && !(made_by_set_up && letter_before == letter_after))
                f.add("area not named", area + " changed (letter " + std::string(1, letter_before) + " -> " +
                                            std::string(1, letter_after) + ", " + std::to_string(records_changed) +
                                            " records) but the plan does not name it");
            continue;
        }
        const PlannedArea& p = it->second;
        // The rule also holds the other way: an area that the plan names must really have changed,
        // or its line promised too much.
        if (!changed) {
            f.add("area unchanged", area + " is named by the plan but the run left it as it was");
            continue;
        }
        if (p.letter_before != letter_before || p.letter_after != letter_after)
            f.add("area letter", area + ": the plan says " + std::string(1, p.letter_before) + ": -> " +
                                     std::string(1, p.letter_after) + ":, the run went " +
                                     std::string(1, letter_before) + ": -> " + std::string(1, letter_after) + ":");
        if (p.records_changed != records_changed)
            f.add("area records", area + ": the plan says " + std::to_string(p.records_changed) +
                                      " file records change, the run changed " + std::to_string(records_changed));
        if (p.header_made_empty != made_empty) f.add("area records", area + ": the header file made empty or not");
        // An area without a header file has no attributes and so counts as "no files", before the
        // run or after it.
        if (p.state_before != state_of(attributes_before) || p.state_after != state_of(attributes_after))
            f.add("area state", area + ": the plan says " + p.state_before + " -> " + p.state_after +
                                    ", the bytes went " + state_of(attributes_before) + " -> " +
                                    state_of(attributes_after));
    }
    // Numbers outside FILES.RA were not reached by the loop above, so they are caught here.
    for (const auto& [number, p] : plan.areas)
        if (number < 1 || number > static_cast<int>(records))
            f.add("plan output", "the plan names area " + std::to_string(number) + ", which FILES.RA does not list");

    // Everything else stays as it was; the run's own outputs are left to their own tests.
    const std::string first_header = header_key_of(1);
    for (const auto& [key, bytes] : before) {
        // Header files beyond the listed areas are not among the checked ones, so they fall under
        // this loop and must keep their bytes.
        if (checked.count(key) || is_run_output(key)) continue;
        auto it = after.find(key);
        if (it == after.end()) f.add("other files", key + " is gone");
        else if (it->second != bytes) f.add("other files", key + " changed");
    }
    for (const auto& [key, bytes] : after) {
        if (checked.count(key) || is_run_output(key) || before.count(key)) continue;
        // Allows the empty first header file that the plan announced, for a FILES.RA without a
        // record, where the loop over the areas has not already dealt with it.
        if (key == first_header && plan.makes_first_header && bytes && bytes->empty()) continue;
        f.add("other files", key + (bytes ? " is new" : " is a new directory"));
    }
}

// Lays the board out, runs the plan and then the run; every difference from the rules above.
std::vector<Difference> check_board(const BoardPlan& b) {
    World w;
    lay_out(w, b);
    Findings f;
    // Taken once and used for both comparisons, since the plan must leave the board as it was.
    // Anything the plan did write would therefore show up again in the run's comparison.
    const Tree before = tree_of(w);

    RunOptions plan_options;
    plan_options.args = {"--plan"};
    // The plan gets the same /FAST setting as the run, because the two can only agree when they
    // decide under the same rules.
    if (b.fast) plan_options.args.push_back("/FAST");
    const RunResult plan_run = w.run(plan_options);
    if (plan_run.hung) f.add("hang", "the plan hung");
    compare_trees(before, tree_of(w), "plan wrote", f);
    const PlanSays plan = read_plan(plan_run);

    RunOptions run_options;  // no keys: standard input is at its end at the first key wait
    if (b.fast) run_options.args = {"/FAST"};
    const RunResult run = w.run(run_options);
    if (run.hung) f.add("hang", "the run hung");
    compare_run_with_plan(plan, before, tree_of(w), run.exit_code, f);

    // A run that completed leaves nothing for the same run to do: a full update again, or under
    // /FAST every drive's disk not changed.
    if (run.exit_code == 0) {
        // Reuses the world as the run left it. A run that stopped early has work left over, which
        // is why the exit status is tested first.
        const PlanSays again = read_plan(w.run(plan_options));
        if (again.exit_status != 0 || !again.areas.empty())
            f.add("second plan", "after the run, its plan again exits " + std::to_string(again.exit_status) +
                                     " and names " + std::to_string(again.areas.size()) + " areas");
    }
    if (!f.list.empty())
        f.add("context", "plan:\n" + plan_run.out + plan_run.err + "run's standard error:\n" + run.err);
    return f.list;
}

// ---------------------------------------------------------------------------------------------
// The suite's seeds, and the by-hand run.

constexpr int suite_max_pauses = 1;
// Seeds 1 to 40, and two whose disks.vsw is empty (a reader that deletes an empty file would
// make the plan write).
std::vector<unsigned> suite_seeds() {
    std::vector<unsigned> seeds;
    for (unsigned s = 1; s <= 40; ++s) seeds.push_back(s);
    seeds.push_back(268);
    seeds.push_back(592);
    return seeds;
}

class RandomBoard : public ::testing::TestWithParam<unsigned> {};

TEST_P(RandomBoard, ThePlanWritesNothingAndTheRunChangesWhatItNames) {
    const unsigned seed = GetParam();
    const BoardPlan b = random_board(seed, suite_max_pauses);
    SCOPED_TRACE(b.summary);
    // The differences are reported one by one and none ends the test, so a failing seed shows them
    // together.
    for (const Difference& d : check_board(b)) ADD_FAILURE() << d.kind << ": " << d.text;
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomBoard, ::testing::ValuesIn(suite_seeds()),
                         [](const ::testing::TestParamInfo<unsigned>& seed) {
                             // Names the tests by seed and not by position, so seed 268 can be
                             // picked with a filter as seed268.
                             return "seed" + std::to_string(seed.param);
                         });

unsigned from_environment(const char* name, unsigned otherwise) {
    const char* value = std::getenv(name);
    // An unset or empty variable gives the default. Text that does not start with a number gives
    // 0, which for the number of boards means that the test is skipped.
    return value && *value ? static_cast<unsigned>(std::strtoul(value, nullptr, 10)) : otherwise;
}

TEST(RandomBoardsByHand, ManySeeds) {
    const unsigned count = from_environment("VOLSWP_RANDOM_BOARDS", 0);
    if (count == 0) GTEST_SKIP() << "by hand only: VOLSWP_RANDOM_BOARDS=<boards> [VOLSWP_RANDOM_FIRST_SEED=<seed>]";
    const unsigned first = from_environment("VOLSWP_RANDOM_FIRST_SEED", 1000);
    // Sets of seeds, so a board with several differences of one kind is counted once for that
    // kind.
    std::map<std::string, std::set<unsigned>> seeds_of_kind;
    for (unsigned seed = first; seed < first + count; ++seed) {
        const BoardPlan b = random_board(seed, suite_max_pauses);
        const std::vector<Difference> found = check_board(b);
        if (found.empty()) continue;
        std::cout << "=== " << b.summary << "\n";
        for (const Difference& d : found) {
            std::cout << d.kind << ": " << d.text << "\n";
            if (d.kind != "context") seeds_of_kind[d.kind].insert(seed);
        }
    }
    std::cout << "--- " << count << " boards from seed " << first << "\n";
    for (const auto& [kind, seeds] : seeds_of_kind) {
        std::cout << kind << ": " << seeds.size() << " boards:";
        for (unsigned s : seeds) std::cout << ' ' << s;
        std::cout << "\n";
    }
    // Comes after the loop so that one bad board does not hide the later ones; the test fails if
    // any kind was recorded.
    EXPECT_TRUE(seeds_of_kind.empty()) << "differences on " << seeds_of_kind.size() << " kinds of rule";
}

}  // namespace
}  // namespace e2e
