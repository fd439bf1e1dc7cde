#pragma once
// An ISO 9660 disk read from its 2048-byte logical blocks: the volume descriptors and the
// records of a directory, with the names DOS sees (the plain ISO 9660 names of the primary
// tree) and the long ones beside them (Rock Ridge names in the primary tree, or the Joliet
// tree's names). Everything read from the disk is bounded: a damaged disk gives a directory
// that cannot be read or an entry that is not there, never a read past what it holds.

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace iso {

inline constexpr std::size_t block_size = 2048;

// Reads `count` blocks from block `first` into `into` (count * 2048 bytes); returns how many
// whole blocks it read.
using ReadBlocks = std::function<std::size_t(std::uint64_t first, std::size_t count, std::uint8_t* into)>;

// Where a file's or a directory's bytes are.
struct Extent {
    std::uint32_t block = 0;
    std::uint32_t size = 0;
    friend bool operator==(const Extent&, const Extent&) = default;
};

struct Volume {
    Extent primary_root;
    std::optional<Extent> joliet_root;
    // Rock Ridge (the root announces the System Use Sharing Protocol): how many bytes of each
    // record's system use area come before its entries.
    std::optional<std::uint8_t> susp_skip;
    std::optional<std::string> label;
    std::uint32_t serial = 0;
};

// Nothing when block 16 is no primary volume descriptor or its root cannot be read.
[[nodiscard]] std::optional<Volume> read_volume(const ReadBlocks&);

// The volume identifier as libcdio has always given it for an image: the first Joliet
// descriptor's (`joliet` empty when there is none), unless that is blank, cannot be decoded or
// begins the primary descriptor's (Joliet keeps only 16 characters); else the primary's.
// Trailing blanks cut; nothing when blank. Both are whole 2048-byte descriptors.
std::optional<std::string> volume_label(std::span<const std::uint8_t> primary, std::span<const std::uint8_t> joliet);

enum class Tree { primary, joliet };

struct Record {
    // The name in its tree without version suffix or the dot of an empty extension: the plain
    // ISO 9660 name in the primary tree ("INDEX.TXT"), the Joliet name in the Joliet tree.
    std::string name;
    std::string long_name;  // the Rock Ridge name (primary tree), "" when there is none
    bool directory = false;
    Extent data;
    std::time_t modified = 0;
};

// Visits the records of the directory at `directory` in the order it keeps them, "." and ".."
// left out, as is a record whose name cannot be a name (empty, a NUL in it, undecodable
// Joliet) and an associated file. A record that does not fit its block ends that block's
// records. False when the directory cannot be read (or is implausibly large).
[[nodiscard]] bool for_each_record(const ReadBlocks&, const Volume&, Extent directory, Tree,
                                   const std::function<void(const Record&)>& visit);

// The pieces of a record, for the tests: one record's bytes (its length byte first), decoded.
// Nothing for "." and ".." and the records for_each_record leaves out.
std::optional<Record> decode_record(std::span<const std::uint8_t> record, Tree, std::optional<std::uint8_t> susp_skip,
                                    const ReadBlocks& read);

// A Joliet name (UCS-2, big-endian, as UTF-16) in UTF-8; nothing when it holds a NUL or an
// unpaired surrogate.
std::optional<std::string> joliet_name(std::span<const std::uint8_t> ucs2);

}  // namespace iso
