// The ISO 9660 reader on disks built block by block: damaged and hostile records, Rock Ridge
// names in continuation areas, the pairing of a Joliet disk's two trees where the files beneath
// do not tell, the volume label, and CUE sheets.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>

#include "platform/iso/cue_sheet.h"
#include "platform/iso/iso9660_tree.h"
#include "platform/os/error_numbers.h"

namespace {

using namespace iso;
using namespace std::string_literals;
using Bytes = std::string;

void put32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
}

// One directory record: its length byte first, the extent and size little-endian (the
// big-endian halves are not read), the name padded to an even length, then the system use area.
Bytes record(std::string_view name, std::uint32_t extent, std::uint32_t size, bool directory,
             std::string_view system_use = "") {
    const std::size_t pad = name.size() % 2 == 0 ? 1 : 0;
    Bytes r(33 + name.size() + pad + system_use.size(), '\0');
    r[0] = static_cast<char>(r.size());
    put32(r, 2, extent);
    put32(r, 10, size);
    r[18] = 99;  // 1999-01-02 03:04:05 GMT
    r[19] = 1;
    r[20] = 2;
    r[21] = 3;
    r[22] = 4;
    r[23] = 5;
    r[25] = directory ? 2 : 0;
    r[32] = static_cast<char>(name.size());
    r.replace(33, name.size(), name);
    r.replace(33 + name.size() + pad, system_use.size(), system_use);
    return r;
}

Bytes dots(std::uint32_t self, std::string_view system_use = "") {
    return record(std::string(1, '\0'), self, 2048, true, system_use) + record("\x01", 16, 2048, true);
}

Bytes nm(std::string_view name, bool continues = false) {
    return Bytes("NM") + static_cast<char>(5 + name.size()) + '\x01' + (continues ? '\x01' : '\0') + Bytes(name);
}

Bytes ce(std::uint32_t block, std::uint32_t offset, std::uint32_t length) {
    Bytes e(28, '\0');
    e.replace(0, 4, "CE\x1C\x01");
    put32(e, 4, block);
    put32(e, 12, offset);
    put32(e, 20, length);
    return e;
}

const Bytes sp = Bytes("SP\x07\x01\xBE\xEF", 6) + '\0';

Bytes ucs2(std::string_view ascii) {
    Bytes out;
    for (char c : ascii) out += Bytes(1, '\0') + c;
    return out;
}

// A disk of whole blocks; a block not put is past its end. The primary root is at block 20.
struct TestDisk {
    std::map<std::uint64_t, Bytes> blocks;
    mutable std::size_t reads = 0;  // blocks read so far

    void put(std::uint64_t block, const Bytes& bytes) {
        for (std::size_t at = 0; at < bytes.size() || at == 0; at += 2048, ++block) {
            Bytes b = bytes.substr(at, 2048);
            b.resize(2048, '\0');
            blocks[block] = b;
        }
    }

    // The volume descriptors: primary (root at 20, `root_size` bytes), then a Joliet one with
    // its root at 30 when `joliet` (of the same size), then the terminator.
    void descriptors(std::uint32_t root_size = 2048, bool joliet = false) {
        Bytes pvd(2048, '\0');
        pvd.replace(0, 6,
                    "\x01"
                    "CD001");
        pvd.replace(40, 32, "DISK" + Bytes(28, ' '));
        pvd.replace(156, 34, record(std::string(1, '\0'), 20, root_size, true));
        put(16, pvd);
        Bytes svd = pvd;
        svd[0] = 2;
        svd.replace(88, 3, "%/E");
        svd.replace(156, 34, record(std::string(1, '\0'), 30, root_size, true));
        if (joliet) put(17, svd);
        put(joliet ? 18 : 17, Bytes("\xFF"
                                    "CD001",
                                    6));
    }

    ReadBlocks reader() const {
        return [this](std::uint64_t first, std::size_t count, std::uint8_t* into) {
            std::size_t n = 0;
            for (; n < count; ++n) {
                const auto b = blocks.find(first + n);
                if (b == blocks.end()) break;
                std::memcpy(into + n * 2048, b->second.data(), 2048);
                if (++reads > 1'000'000) throw std::runtime_error("the disk is read over and over");
            }
            return n;
        };
    }

    DiskTree tree(names::Emulator emulator = names::Emulator::dosbox_074, bool long_names = false) const {
        auto volume = read_volume(reader());
        if (!volume) throw std::runtime_error("no volume");
        return DiskTree(reader(), *volume, emulator, long_names);
    }
};

// "NAME" or "NAME=long name" for each record the root lists.
std::vector<std::string> listed(const DiskTree& tree, const DirectoryPair& directory) {
    std::vector<std::string> out;
    tree.for_each(directory,
                  [&](const Record& r) { out.push_back(r.long_name.empty() ? r.name : r.name + "=" + r.long_name); });
    return out;
}

// What follows "." and ".." in the root: the records, then blanks to the end of the block.
Bytes to_block_end(const Bytes& records) { return records + Bytes(2048 - 68 - records.size() % 2048, '\0'); }

TEST(Iso9660Records, DamagedRecordsAreLeftOutWithoutReadingPastTheirBlock) {
    const Bytes good = record("GOOD.TXT;1", 40, 5, false);
    const Bytes next_block = record("NEXT.TXT;1", 40, 5, false);
    Bytes fillers;  // seven records of 255 bytes, so that the next one begins 195 bytes before the block's end
    for (char i = '0'; i < '7'; ++i) fillers += record(Bytes("F") + i + ".TXT;1", 40, 5, false, Bytes(213, 'x'));
    Bytes past_block = record("PAST.TXT;1", 40, 5, false);
    past_block[0] = static_cast<char>(255);
    Bytes name_past_record = record("NAME.TXT;1", 40, 5, false);
    name_past_record[32] = 100;
    Bytes associated = record("GOOD.TXT;1", 41, 5, false);
    associated[25] = 4;
    const std::vector<std::string> filler_names = {"F0.TXT", "F1.TXT", "F2.TXT", "F3.TXT",
                                                   "F4.TXT", "F5.TXT", "F6.TXT"};
    auto with_next = [](std::vector<std::string> names) {
        names.push_back("NEXT.TXT");
        return names;
    };
    const struct {
        const char* what;
        Bytes root;  // after "." and ".."
        std::vector<std::string> names;
    } cases[] = {
        {"a record of length 0 pads the rest of its block",
         to_block_end(good + Bytes(1, '\0') + record("LOST.TXT;1", 40, 5, false)) + next_block,
         {"GOOD.TXT", "NEXT.TXT"}},
        {"a record longer than what is left of its block", to_block_end(fillers + past_block) + next_block,
         with_next(filler_names)},
        {"a record shorter than its fixed part",
         to_block_end(Bytes(1, '\x10') + Bytes(15, 'x') + good) + next_block,
         {"NEXT.TXT"}},
        {"a name longer than its record", to_block_end(name_past_record + good) + next_block, {"GOOD.TXT", "NEXT.TXT"}},
        {"a NUL in a name",
         to_block_end(record(Bytes("BAD\0.TXT;1", 10), 40, 5, false) + good) + next_block,
         {"GOOD.TXT", "NEXT.TXT"}},
        {"a name of nothing but its version",
         to_block_end(record(";1", 40, 5, false) + good) + next_block,
         {"GOOD.TXT", "NEXT.TXT"}},
        {"an associated file", to_block_end(associated + good) + next_block, {"GOOD.TXT", "NEXT.TXT"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestDisk disk;
        disk.descriptors(4096);
        disk.put(20, dots(20) + c.root);
        EXPECT_EQ(listed(disk.tree(), disk.tree().root()), c.names);
    }
}

TEST(Iso9660Records, ADirectoryThatIsTooLargeOrPastTheDiskCannotBeRead) {
    for (const std::uint32_t size : {0xFFFFF800u, 3u * 2048}) {  // blocks 20 and 21 only are there
        SCOPED_TRACE(size);
        TestDisk disk;
        disk.descriptors(size);
        disk.put(20, dots(20) + record("A.TXT;1", 40, 5, false));
        disk.put(21, "");
        try {
            listed(disk.tree(), disk.tree().root());
            ADD_FAILURE() << "listed";
        } catch (const os::DosError& e) {
            EXPECT_EQ(e.number, os::error::device_error);
        }
    }
    TestDisk no_root;
    no_root.descriptors();
    EXPECT_FALSE(read_volume(no_root.reader()));
}

TEST(Iso9660Records, RockRidgeNamesAreFollowedIntoContinuationAreasAndLoopsEnd) {
    const struct {
        const char* what;
        Bytes system_use;
        Bytes block_50;
        std::string listed;
    } cases[] = {
        {"one NM entry", nm("Index-1995.txt"), "", "INDEX.TXT=Index-1995.txt"},
        {"split over two", nm("Index-", true) + nm("1995.txt"), "", "INDEX.TXT=Index-1995.txt"},
        {"continued in a CE area", nm("Index-", true) + ce(50, 100, 13), Bytes(100, 'x') + nm("1995.txt"),
         "INDEX.TXT=Index-1995.txt"},
        {"a CE area that names itself", nm("Index-", true) + ce(50, 0, 28), ce(50, 0, 28), "INDEX.TXT"},
        {"a CE area past its block", nm("Index-", true) + ce(50, 2000, 100), "", "INDEX.TXT"},
        {"a CE area past the disk", nm("Index-", true) + ce(90, 0, 100), "", "INDEX.TXT"},
        {"an entry longer than the area",
         Bytes("NM\x40\x01\x00"
               "abc",
               8),
         "", "INDEX.TXT"},
        {"a NUL in the name", nm(Bytes("Ind\0ex", 6)), "", "INDEX.TXT"},
        {"a name of 2003 bytes", ce(50, 0, 2048),
         [] {
             Bytes parts;
             for (int i = 0; i < 8; ++i) parts += nm(Bytes(250, 'n'), true);
             return parts + nm("end");
         }(),
         "INDEX.TXT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestDisk disk;
        disk.descriptors();
        disk.put(20, dots(20, sp) + record("INDEX.TXT;1", 40, 5, false, c.system_use));
        if (!c.block_50.empty()) disk.put(50, c.block_50);
        EXPECT_EQ(listed(disk.tree(), disk.tree().root()), std::vector<std::string>{c.listed});
    }
    // Without the root's SP entry a disk has no Rock Ridge names to read.
    TestDisk plain;
    plain.descriptors();
    plain.put(20, dots(20) + record("INDEX.TXT;1", 40, 5, false, nm("Index-1995.txt")));
    EXPECT_EQ(listed(plain.tree(), plain.tree().root()), std::vector<std::string>{"INDEX.TXT"});
}

// A Joliet disk whose directories hold no files with bytes, so that only their names or their
// being the last ones left can pair them; the first holds the directory EMPTY ("Empty Box").
TEST(Iso9660Tree, DirectoriesWithoutFilesArePairedByNameOrAsTheLastLeft) {
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> directories;  // plain, Joliet
        bool paired;  // the first directory's file is reached by its Joliet directory's name
    } cases[] = {
        {"the same name in another case", {{"SHARE", "share"}, {"OTHER", "Other Things"}}, true},
        {"the only one left", {{"LONGDIRE", "Long Directory"}}, true},
        {"two left with other names", {{"LONGDIRE", "Long Directory"}, {"OTHERDIR", "Other Directory"}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestDisk disk;
        disk.descriptors(2048, true);
        Bytes primary_root = dots(20);
        Bytes joliet_root = dots(30);
        for (std::uint32_t i = 0; i < c.directories.size(); ++i) {
            primary_root += record(c.directories[i].first, 21 + i, 2048, true);
            joliet_root += record(ucs2(c.directories[i].second), 31 + i, 2048, true);
            disk.put(21 + i, dots(21 + i) + (i == 0 ? record("EMPTY", 25, 2048, true) : ""));
            disk.put(31 + i, dots(31 + i) + (i == 0 ? record(ucs2("Empty Box"), 35, 2048, true) : ""));
        }
        disk.put(20, primary_root);
        disk.put(30, joliet_root);
        disk.put(25, dots(25) + record("A.TXT;1", 40, 0, false));  // no bytes: no help in pairing
        disk.put(35, dots(35) + record(ucs2("A.TXT;1"), 40, 0, false));
        const DiskTree tree = disk.tree();
        const auto first = tree.find(tree.root(), c.directories[0].second);
        ASSERT_TRUE(first);
        const DirectoryPair inside = tree.inside(*first);
        EXPECT_EQ(inside.primary.has_value(), c.paired);
        // The plain name of the directory below is on the primary side, known once paired.
        EXPECT_EQ(tree.find(inside, "EMPTY").has_value(), c.paired);
        EXPECT_EQ(tree.find(inside, "empty box").has_value(), true);
        EXPECT_EQ(listed(tree, inside), std::vector<std::string>{c.paired ? "EMPTY" : "Empty Box"});
    }
}

// The name a lookup opens, chosen as the records pass: the very name, else the least in byte
// order of those in another case, whatever their order in the directory; a long name before
// a plain one.
TEST(Iso9660Tree, ALookupChoosesTheNameAsAListSortedInByteOrderWould) {
    TestDisk disk;
    disk.descriptors(2048, true);
    disk.put(20, dots(20) + record("READ_ME.TXT;1", 40, 1, false) + record("NOTES.TXT;1", 41, 2, false));
    disk.put(30, dots(30) + record(ucs2("Read_Me.txt"), 42, 3, false) + record(ucs2("READ_ME.txt"), 43, 4, false) +
                     record(ucs2("read_me.TXT"), 44, 5, false) + record(ucs2("Notes.txt"), 45, 6, false));
    const DiskTree tree = disk.tree();
    const struct {
        std::string wanted;
        std::uint32_t block;  // of the entry found
    } cases[] = {{"read_me.TXT", 44}, {"read_me.txt", 43}, {"READ_ME.TXT", 43}, {"notes.txt", 45}, {"NOTES.TXT", 45}};
    for (const auto& c : cases) {
        const auto found = tree.find(tree.root(), c.wanted);
        ASSERT_TRUE(found) << c.wanted;
        EXPECT_EQ(found->record.data.block, c.block) << c.wanted;
    }
    EXPECT_FALSE(tree.find(tree.root(), "README.TXT"));
}

// A long plain name opens in the form the board's emulator shows it, and not in another's.
TEST(Iso9660Tree, ALongPlainNameOpensAsTheBoardsEmulatorShowsIt) {
    TestDisk disk;
    disk.descriptors();
    disk.put(20, dots(20) + record("README.FIRST.TXT;1", 40, 1, false) + record("NOEXTENSION;1", 41, 2, false));
    using names::Emulator;
    const struct {
        Emulator emulator;
        std::vector<std::string> opening, missing;
    } cases[] = {
        {Emulator::dosbox_074, {"readme.first", "NOEXTENSION", "README.FIRST.TXT"}, {"README.FIR", "NOEXTENS"}},
        {Emulator::dosbox_staging_082, {"readme.fir", "noextens", "README.FIRST.TXT"}, {"README.FIRST"}},
        {Emulator::dosbox_staging, {"README.FIR", "NOEXTENS"}, {"README.FIRST"}},
        {Emulator::dosbox_x, {"README.FIR", "NOEXTENS", "NOEXTENSION"}, {"README.FIRST", "README.FI"}},
    };
    for (const auto& c : cases) {
        const DiskTree tree = disk.tree(c.emulator);
        for (const std::string& name : c.opening) EXPECT_TRUE(tree.find(tree.root(), name)) << name;
        for (const std::string& name : c.missing) EXPECT_FALSE(tree.find(tree.root(), name)) << name;
    }
    // DOSBox-X with its long names on numbers them by their place after "." and "..".
    const DiskTree tree = disk.tree(Emulator::dosbox_x, true);
    for (const std::string name : {"readme~3.txt", "NOEXTE~4", "NOEXTENSION", "README.FIRST.TXT"})
        EXPECT_TRUE(tree.find(tree.root(), name)) << name;
    for (const std::string name : {"README.FIR", "NOEXTENS", "README~4.TXT", "NOEXTE~3"})
        EXPECT_FALSE(tree.find(tree.root(), name)) << name;
    const DiskTree staging = disk.tree(Emulator::dosbox_staging, true);
    EXPECT_FALSE(staging.find(staging.root(), "README~3.TXT"));
}

// A hostile Joliet disk: each root fills 256 blocks with some 13,000 directories that are each
// that root again, the Joliet names the plain ones in small letters. Looking for the files
// beneath them once read 64 directories below each (hundreds of millions of blocks in all), and
// pairing them tried each against each.
TEST(Iso9660Tree, ADirectoryOfDirectoriesLeadingBackToItIsPairedWithoutReadingTheDiskOverAndOver) {
    constexpr std::uint32_t root_blocks = 256;
    constexpr std::uint32_t root_size = root_blocks * 2048;
    TestDisk disk;
    disk.descriptors(root_size, true);
    for (const auto& [self, joliet] : {std::pair{20u, false}, std::pair{30u, true}}) {
        Bytes root = dots(self);
        for (int i = 0;; ++i) {
            const std::string name = (joliet ? "d" : "D") + std::to_string(i);
            const Bytes r = record(joliet ? ucs2(name) : name, self, root_size, true);
            if (root.size() % 2048 + r.size() > 2048) root.resize((root.size() / 2048 + 1) * 2048, '\0');
            if (root.size() + r.size() > root_size) break;
            root += r;
        }
        disk.put(self, root);
    }
    const DiskTree tree = disk.tree();
    const auto entry = tree.find(tree.root(), "D7000");
    ASSERT_TRUE(entry);
    disk.reads = 0;
    const DirectoryPair inside = tree.inside(*entry);
    EXPECT_EQ(inside.primary, Extent({20, root_size}));
    EXPECT_EQ(inside.joliet, Extent({30, root_size}));
    EXPECT_LT(disk.reads, 40'000u);
}

// A directory "A" that is its own parent, with a file beside it: A\A\...\A\P.TXT is there at
// any depth. DOS follows a path one name longer at each step, each time from the root; the
// disk is read for each new name only, so the blocks read grow with the depth, not its square.
TEST(Iso9660Tree, APathFollowedOneNameLongerAtEachStepIsReadOnceForEachName) {
    TestDisk disk;
    disk.descriptors();
    disk.put(20, dots(20) + record("A", 20, 2048, true) + record("P.TXT;1", 40, 5, false));
    disk.put(40, "hello");
    const DiskTree tree = disk.tree();
    for (const std::size_t depth : {100u, 1000u}) {
        SCOPED_TRACE(depth);
        disk.reads = 0;
        std::vector<std::string> path;
        for (std::size_t i = 0; i < depth; ++i) {
            path.emplace_back(i % 2 ? "a" : "A");  // the name as written, in either case
            const auto located = tree.locate(path);
            ASSERT_TRUE(located && located->directory());
        }
        path.emplace_back("P.TXT");
        const auto file = tree.locate(path);
        ASSERT_TRUE(file && file->entry);
        EXPECT_EQ(file->entry->record.data, Extent({40, 5}));
        EXPECT_LE(disk.reads, depth + 1);  // the root's one block for each name
    }
    // Another path, or a shorter one, is followed afresh from where it leaves the last.
    EXPECT_FALSE(tree.locate({"A", "P.TXT", "A"}));
    EXPECT_FALSE(tree.locate({"A", "B"}));
    const auto back = tree.locate({"A", "P.TXT"});
    ASSERT_TRUE(back && back->entry);
    EXPECT_FALSE(back->directory());
    EXPECT_TRUE(tree.locate({}) && !tree.locate({})->entry);
}

TEST(Iso9660Label, TheJolietIdentifierUnlessItIsBlankOrBeginsThePrimaryOne) {
    const auto descriptor = [](const Bytes& id) {
        Bytes d(2048, '\0');
        d.replace(40, 32, (id + Bytes(32, ' ')).substr(0, 32));
        return d;
    };
    const auto svd = [&](const Bytes& units) { return descriptor(units + ucs2(Bytes(16, ' '))); };
    const auto label = [](const Bytes& pvd, const Bytes& joliet) {
        const auto bytes = [](const Bytes& b) {
            return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(b.data()), b.size());
        };
        return volume_label(bytes(pvd), bytes(joliet)).value_or("(none)");
    };
    const struct {
        const char* what;
        Bytes primary;
        Bytes joliet;  // its 16 units, blanks added; "" for no Joliet descriptor
        std::string label;
    } cases[] = {
        {"no Joliet", "CD ONE", "", "CD ONE"},
        {"Joliet's 16 characters begin the primary's", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", ucs2("ABCDEFGHIJKLMNOP"),
         "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
        {"a shorter Joliet identifier", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", ucs2("ABCDEF"), "ABCDEF"},
        {"Joliet in lower case", "ABCDEF", ucs2("abcdef"), "abcdef"},
        {"a blank Joliet identifier", "PVD", ucs2(""), "PVD"},
        {"a Joliet identifier beside a blank primary one", "", ucs2("JOL"), "JOL"},
        {"a surrogate in Joliet", "PVDNAME", Bytes("\x00J\xD8\x00\x00L", 6), "PVDNAME"},
        {"a NUL ends Joliet's", "PVD", Bytes("\x00J\x00\x00\x00L", 6), "J"},
        {"a NUL ends the primary's", Bytes("AB \0CD", 6), "", "AB"},
        {"both blank", "", ucs2(""), "(none)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(label(descriptor(c.primary), c.joliet.empty() ? Bytes() : svd(c.joliet)), c.label) << c.what;
}

TEST(CueSheet, TheFirstTrackItsFileModeAndSectors) {
    const struct {
        const char* what;
        std::string sheet;
        std::optional<iso::CueTrack> track;
    } cases[] = {
        {"one data track", "FILE \"Disk One.bin\" BINARY\r\n  TRACK 01 MODE1/2352\r\n    INDEX 01 00:00:00\r\n",
         iso::CueTrack{"Disk One.bin", iso::CueTrack::Mode::mode1_2352, 0, std::nullopt}},
        {"lower case, an unquoted name, a pregap in the file and audio after it",
         "\xEF\xBB\xBFrem made by hand\nfile disk.bin binary\ntrack 1 mode1/2048\nindex 00 00:00:00\nindex 01 "
         "00:02:00\n"
         "TRACK 02 AUDIO\nINDEX 00 01:00:00\nINDEX 01 01:02:00\n",
         iso::CueTrack{"disk.bin", iso::CueTrack::Mode::mode1_2048, 150, 4500}},
        {"the next track in a file of its own",
         "FILE a.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n"
         "FILE b.bin BINARY\nTRACK 02 AUDIO\nINDEX 01 00:00:00\n",
         iso::CueTrack{"a.bin", iso::CueTrack::Mode::mode1_2352, 0, std::nullopt}},
        {"an audio disk", "FILE a.wav WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n",
         iso::CueTrack{"a.wav", iso::CueTrack::Mode::other, 0, std::nullopt}},
        {"MODE2", "FILE a.bin BINARY\nTRACK 01 MODE2/2352\nINDEX 01 00:00:00\n",
         iso::CueTrack{"a.bin", iso::CueTrack::Mode::other, 0, std::nullopt}},
        {"no INDEX 01", "FILE a.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 00 00:00:00\n", std::nullopt},
        {"a track before any file", "TRACK 01 MODE1/2352\nFILE a.bin BINARY\nINDEX 01 00:00:00\n", std::nullopt},
        {"a bad time", "FILE a.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:60:00\n", std::nullopt},
        {"a quote never closed", "FILE \"a.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n", std::nullopt},
        {"no sheet at all", std::string(3000, '\0'), std::nullopt},
        // The host would open the name cut at the NUL: "a.bin".
        {"a NUL in a quoted name",
         std::string("FILE \"a.bin\0.iso\" BINARY\nTRACK 01 MODE1/2048\nINDEX 01 00:00:00\n"s), std::nullopt},
        {"a NUL in a name", "FILE a.bin\0x BINARY\nTRACK 01 MODE1/2048\nINDEX 01 00:00:00\n"s, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto got = iso::first_track(c.sheet);
        ASSERT_EQ(got.has_value(), c.track.has_value());
        if (!got) continue;
        EXPECT_EQ(got->file, c.track->file);
        EXPECT_EQ(got->mode, c.track->mode);
        EXPECT_EQ(got->start, c.track->start);
        EXPECT_EQ(got->end, c.track->end);
    }
}

}  // namespace
