#pragma once
// The file tree of an ISO 9660 disk as DOS programs and the host both name it. A name matches
// an entry by its long name (Joliet, or Rock Ridge) and equally by its plain ISO 9660 name; a
// long name wins over another entry's plain name. Listings give the plain names, as DOS shows
// the disk.
//
// A Joliet disk holds two trees of directories over one set of files: the primary tree with the
// plain names and the Joliet tree with the long ones. So that one path may mix both kinds of
// name, each directory of one tree is paired with its counterpart in the other, below a pair
// of directories already paired (the two roots to begin with):
//   1. by the files beneath them, which both trees share: the extents of the files at the
//      shallowest level below the directory that has any (a directory of subdirectories alone
//      is known by the files of those), when no other directory beside it has the same;
//   2. else by a Joliet name that is the plain name in another case ("share" and SHARE);
//   3. else, when one directory of each tree is left unpaired, by each other.
// A directory left without a counterpart is reached only by the names of its own tree, and is
// listed with them.

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/iso/iso9660.h"
#include "platform/names/emulator_kind.h"

namespace iso {

struct DirectoryPair {
    std::optional<Extent> primary;
    std::optional<Extent> joliet;
};

// A name found in a directory: its record in the tree it was found in.
struct Entry {
    Record record;
    Tree tree = Tree::primary;
    DirectoryPair parent;
};

// A path followed from the root: its last entry, nothing for the root itself.
struct Located {
    std::optional<Entry> entry;
    bool directory() const { return !entry || entry->record.directory; }
};

class DiskTree {
public:
    // A long plain name is also found in the form the board's emulator shows it: with
    // DOSBox-X's long names on, its short name numbered by its place in the directory.
    DiskTree(ReadBlocks read, Volume volume, names::Emulator emulator = names::Emulator::dosbox_074,
             bool emulator_long_names = false)
        : read_(std::move(read)), volume_(std::move(volume)), emulator_(emulator),
          indexed_short_names_(emulator == names::Emulator::dosbox_x && emulator_long_names) {}

    const Volume& volume() const { return volume_; }
    DirectoryPair root() const { return {volume_.primary_root, volume_.joliet_root}; }

    // The entry a name opens in the directory (case, a version suffix and the dot of an empty
    // extension do not matter); nothing when none. A directory that cannot be read throws
    // DosError 57.
    std::optional<Entry> find(const DirectoryPair& directory, const std::string& wanted) const;
    // The directory an entry that is one stands for, in both trees where it can be paired.
    DirectoryPair inside(const Entry& directory) const;
    // Follows the names from the root with find and inside; nothing when a name is missing or
    // one on the way is a file. A DOS path is followed one name longer at each step, so the
    // names of the last path followed are kept and the part of it that a path begins with is
    // not looked up again: a path costs its own steps, not the square of its depth.
    std::optional<Located> locate(const std::vector<std::string>& path) const;
    // The entries as DOS lists them, in the order the directory keeps them: the primary
    // tree's, or the Joliet tree's for a directory that has no counterpart there. Throws
    // DosError 57 when the directory cannot be read.
    void for_each(const DirectoryPair& directory, const std::function<void(const Record&)>& visit) const;

    // Reads blocks of the disk, for its files.
    std::size_t read(std::uint64_t first, std::size_t count, std::uint8_t* into) const {
        return read_(first, count, into);
    }

private:
    using Pairs = std::vector<std::pair<Extent, Extent>>;  // (primary, Joliet)

    // for_each_record, throwing DosError 57 when the directory cannot be read.
    void stream(Extent directory, Tree tree, const std::function<void(const Record&)>& visit) const;
    std::vector<std::uint32_t> signature(Extent directory, Tree tree, std::uint64_t& blocks_left) const;
    const Pairs& pairs_below(Extent primary, Extent joliet) const;

    // One name of the last path followed: its entry and, once asked for, the directory it is.
    struct Step {
        std::string name;
        Entry entry;
        std::optional<DirectoryPair> inside;
    };

    ReadBlocks read_;
    Volume volume_;
    names::Emulator emulator_;
    bool indexed_short_names_;
    mutable std::vector<Step> last_path_;
    // Pairings already made, by the primary and Joliet blocks of their parent. Pairing reads
    // every subdirectory once, and each DOS operation follows its path from the root afresh.
    mutable std::map<std::pair<std::uint32_t, std::uint32_t>, Pairs> pairings_;
};

}  // namespace iso
