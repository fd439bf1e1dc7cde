/*
 * Looks up names and lists directories on a disk that may carry two file trees, primary and
 * Joliet. A directory is handled as a pair of extents, one for each tree, and either may be
 * absent. find() searches both sides and returns an entry that remembers its tree and parent pair;
 * inside() turns that entry into the pair for the next level down. For this pairs_below() matches
 * the child directories of both trees and keeps the result in pairings_, so even const calls
 * change shared state.
 */
#include "platform/drives/iso9660_tree.h"

#include <algorithm>

#include "platform/drives/medium_names.h"
#include "platform/drives/names.h"
#include "platform/os/error_numbers.h"

namespace dos::iso9660 {

namespace {

// How deep below a directory its files are looked for, and how many directories that may
// read, when pairing: enough for the layouts of real disks, bounded on a damaged one.
constexpr int signature_depth = 8;
constexpr int signature_directories = 64;
// Reaching this number empties the whole cache, not just its oldest part.
constexpr std::size_t most_pairings_kept = 256;

// A child directory while its parents are being matched. Once paired is set, later passes leave it
// out, both as a candidate and in the counts.
struct Sibling {
    Record record;
    std::vector<std::uint32_t> signature;
    bool paired = false;
};

template <typename T>
std::size_t count_equal(const std::vector<Sibling>& siblings, const T& same) {
    return static_cast<std::size_t>(std::count_if(siblings.begin(), siblings.end(), same));
}

// Pairs a with b when each is the only one of its side left that `same` accepts.
template <typename Same>
void pair_unique(std::vector<Sibling>& primary, std::vector<Sibling>& joliet, const Same& same,
                 std::vector<std::pair<Extent, Extent>>& pairs) {
    for (Sibling& a : primary) {
        if (a.paired) continue;
        // The match must be unique in both directions. If two primary directories and one Joliet
        // directory share a signature, none of the three is paired here, and a later pass with
        // another test may still settle them.
        const auto match_a = [&](const Sibling& b) { return !b.paired && same(a, b); };
        const auto b = std::find_if(joliet.begin(), joliet.end(), match_a);
        if (b == joliet.end() || count_equal(joliet, match_a) != 1) continue;
        if (count_equal(primary, [&](const Sibling& other) { return !other.paired && same(other, *b); }) != 1) continue;
        a.paired = b->paired = true;
        pairs.emplace_back(a.record.data, b->record.data);
    }
}

}  // namespace

std::vector<Record> DiskTree::records(Extent directory, Tree tree) const {
    std::vector<Record> out;
    if (!for_each_record(read_, volume_, directory, tree, [&](const Record& r) { out.push_back(r); }))
        throw DosError{error::device_error};
    return out;
}

// Long names, from Joliet and from the primary records that have one, are tried before plain
// names. An unreadable directory on either side throws instead of counting as empty.
std::optional<Entry> DiskTree::find(const DirectoryPair& directory, const std::string& wanted) const {
    const std::string name = iso_plain_name(wanted);
    const std::vector<Record> primary =
        directory.primary ? records(*directory.primary, Tree::primary) : std::vector<Record>{};
    const std::vector<Record> joliet =
        directory.joliet ? records(*directory.joliet, Tree::joliet) : std::vector<Record>{};
    std::vector<std::string> long_names;
    long_names.reserve(joliet.size() + primary.size());
    for (const Record& r : joliet) long_names.push_back(r.name);
    for (const Record& r : primary)
        if (!r.long_name.empty()) long_names.push_back(r.long_name);
    // Sorting makes the choice independent of the order in which the disk lists its records.
    std::sort(long_names.begin(), long_names.end());
    if (const auto chosen = choose_name(name, long_names)) {
        // When both trees hold the chosen name, the Joliet record wins.
        for (const Record& r : joliet)
            if (r.name == *chosen) return Entry{r, Tree::joliet, directory};
        for (const Record& r : primary)
            if (r.long_name == *chosen) return Entry{r, Tree::primary, directory};
    }
    // Reached only when no long name fits, so a plain name cannot hide a long one.
    std::vector<std::string> plain_names;
    plain_names.reserve(primary.size());
    for (const Record& r : primary) plain_names.push_back(r.name);
    std::sort(plain_names.begin(), plain_names.end());
    if (const auto chosen = choose_name(name, plain_names)) {
        for (const Record& r : primary)
            if (r.name == *chosen) return Entry{r, Tree::primary, directory};
    }
    return std::nullopt;
}

DirectoryPair DiskTree::inside(const Entry& entry) const {
    // The fallback holds only the side the entry was found in. It is returned when the parent
    // lacks a side or the entry has no partner, and lookups below then see a single tree.
    DirectoryPair own;
    (entry.tree == Tree::primary ? own.primary : own.joliet) = entry.record.data;
    if (!entry.parent.primary || !entry.parent.joliet) return own;
    for (const auto& [primary, joliet] : pairs_below(*entry.parent.primary, *entry.parent.joliet)) {
        if ((entry.tree == Tree::primary ? primary : joliet) == entry.record.data) return {primary, joliet};
    }
    return own;
}

void DiskTree::for_each(const DirectoryPair& directory, const std::function<void(const Record&)>& visit) const {
    // Only one tree is listed, the primary if present, so that a directory in both is not shown
    // twice. A pair with neither side throws.
    const bool primary = directory.primary.has_value();
    const std::optional<Extent> listed = primary ? directory.primary : directory.joliet;
    if (!listed || !for_each_record(read_, volume_, *listed, primary ? Tree::primary : Tree::joliet, visit))
        throw DosError{error::device_error};
}

// The files of the shallowest level below the directory that has any, by their first blocks
// (files of no bytes may share one); empty when there are none or they lie too deep.
std::vector<std::uint32_t> DiskTree::signature(Extent directory, Tree tree) const {
    std::vector<Extent> level = {directory};
    int budget = signature_directories;
    for (int depth = 0; depth < signature_depth && !level.empty(); ++depth) {
        std::vector<std::uint32_t> files;
        std::vector<Extent> below;
        for (const Extent& d : level) {
            // The budget is shared by all levels: 64 directories are read, and needing a 65th
            // gives up with an empty signature, which the first pairing pass never accepts.
            if (budget-- == 0) return {};
            const bool readable = for_each_record(read_, volume_, d, tree, [&](const Record& r) {
                if (r.directory) below.push_back(r.data);
                else if (r.data.size > 0) files.push_back(r.data.block);
            });
            if (!readable) return {};
        }
        if (!files.empty()) {
            // The trees may list the same files in different orders, so the blocks are sorted
            // before they are compared.
            std::sort(files.begin(), files.end());
            return files;
        }
        level = std::move(below);
    }
    return {};
}

// The returned reference points into pairings_ and holds only until a later call clears the cache,
// so use it up before asking for another pairing. If reading a parent throws, nothing is stored.
const DiskTree::Pairs& DiskTree::pairs_below(Extent primary, Extent joliet) const {
    const auto key = std::make_pair(primary.block, joliet.block);
    if (const auto kept = pairings_.find(key); kept != pairings_.end()) return kept->second;
    const auto siblings = [&](Extent parent, Tree tree) {
        std::vector<Sibling> out;
        for (Record& r : records(parent, tree))
            if (r.directory) out.push_back({std::move(r), {}, false});
        for (Sibling& s : out) s.signature = signature(s.record.data, tree);
        return out;
    };
    std::vector<Sibling> in_primary = siblings(primary, Tree::primary);
    std::vector<Sibling> in_joliet = siblings(joliet, Tree::joliet);
    Pairs pairs;
    // The passes run from the strongest evidence to the weakest: equal file blocks, then equal
    // names, then elimination. With three directories on each side and two already paired, the
    // last pass joins the remaining two; with two left on each side it joins none.
    pair_unique(
        in_primary, in_joliet,
        [](const Sibling& a, const Sibling& b) { return !a.signature.empty() && a.signature == b.signature; }, pairs);
    pair_unique(
        in_primary, in_joliet,
        [](const Sibling& a, const Sibling& b) { return same_name_ignoring_case(a.record.name, b.record.name); },
        pairs);
    pair_unique(
        in_primary, in_joliet, [](const Sibling&, const Sibling&) { return true; }, pairs);
    if (pairings_.size() >= most_pairings_kept) pairings_.clear();
    return pairings_[key] = std::move(pairs);
}

}  // namespace dos::iso9660
