#include "platform/iso/iso9660_tree.h"

#include <algorithm>
#include <type_traits>

#include "platform/names/emulator_names.h"
#include "platform/names/medium_names.h"
#include "platform/os/error_numbers.h"
#include "rules/name_rules.h"

namespace iso {

namespace {

// How deep below a directory its files are looked for, and how many directories that may
// read, when pairing: enough for the layouts of real disks, bounded on a damaged one. All the
// signatures of one pairing together read at most `signature_blocks` blocks of each tree (16
// MiB); a directory looked at after that has none, and is paired by its name.
constexpr int signature_depth = 8;
constexpr int signature_directories = 64;
constexpr std::uint64_t signature_blocks = 8192;
constexpr std::size_t most_pairings_kept = 256;

struct Sibling {
    Record record;
    std::vector<std::uint32_t> signature;
    bool paired = false;
};

// Pairs each directory of the primary tree with the Joliet one of the same key, where that key
// is the only one of its kind among the directories of each side not yet paired. Keys are
// compared as values, so the pairs do not depend on the order they are tried in, and the cost
// stays near linear on a disk of thousands of directories.
template <typename KeyOf>
void pair_by_key(std::vector<Sibling>& primary, std::vector<Sibling>& joliet, const KeyOf& key_of,
                 std::vector<std::pair<Extent, Extent>>& pairs) {
    using Key = typename std::invoke_result_t<KeyOf, const Sibling&>::value_type;
    struct Seen {
        std::size_t primary = 0, joliet = 0;  // how many of each side have the key
        std::size_t joliet_at = 0;            // the last Joliet one
    };
    std::map<Key, Seen> seen;
    std::vector<std::optional<Key>> primary_keys;
    primary_keys.reserve(primary.size());
    for (const Sibling& a : primary) {
        primary_keys.push_back(a.paired ? std::nullopt : key_of(a));
        if (primary_keys.back()) ++seen[*primary_keys.back()].primary;
    }
    for (std::size_t i = 0; i < joliet.size(); ++i) {
        if (joliet[i].paired) continue;
        const auto key = key_of(joliet[i]);
        if (!key) continue;
        Seen& s = seen[*key];
        ++s.joliet;
        s.joliet_at = i;
    }
    for (std::size_t i = 0; i < primary.size(); ++i) {
        if (!primary_keys[i]) continue;
        const Seen& s = seen.at(*primary_keys[i]);
        if (s.primary != 1 || s.joliet != 1) continue;
        Sibling& b = joliet[s.joliet_at];
        primary[i].paired = b.paired = true;
        pairs.emplace_back(primary[i].record.data, b.record.data);
    }
}

}  // namespace

void DiskTree::stream(Extent directory, Tree tree, const std::function<void(const Record&)>& visit) const {
    if (!for_each_record(read_, volume_, directory, tree, visit)) throw os::DosError{os::error::device_error};
}

namespace {

// The entry a name chooses among names met one at a time: the first with the very name, else
// the first of the least name in byte order that differs from it only in case, as choose_name
// picks from a sorted list. Only the best so far is kept, whatever the directory's size.
class NameChoice {
public:
    explicit NameChoice(const std::string& wanted) : wanted_(wanted) {}

    void offer(const std::string& name, const Record& r, Tree tree, const DirectoryPair& parent) {
        if (exact_) return;
        if (name == wanted_) {
            exact_ = true;
            chosen_ = Entry{r, tree, parent};
            chosen_name_ = name;
        } else if (rules::same_name_ignoring_case(name, wanted_) && (!chosen_ || name < chosen_name_)) {
            chosen_ = Entry{r, tree, parent};
            chosen_name_ = name;
        }
    }
    const std::optional<Entry>& chosen() const { return chosen_; }

private:
    const std::string& wanted_;
    bool exact_ = false;
    std::optional<Entry> chosen_;
    std::string chosen_name_;
};

}  // namespace

std::optional<Entry> DiskTree::find(const DirectoryPair& directory, const std::string& wanted) const {
    // The records are read as they come, never the whole directory: a long name (the Joliet
    // tree's, then Rock Ridge's) wins over a plain one.
    const std::string name = names::iso_plain_name(wanted);
    NameChoice long_name(name);
    NameChoice plain_name(name);
    // A ";1" that a long name keeps after its version is taken off (or a Rock Ridge name's own,
    // which has no version) is part of the name, and the listing shows it so.
    const bool version_given = name != wanted;
    NameChoice long_name_as_written(wanted);
    NameChoice plain_name_as_written(wanted);
    // A long plain name as the emulator shows it: the first such in the directory's order.
    std::optional<Entry> emulator_name;
    std::size_t index = 2;  // "." and ".." are the first two
    if (directory.joliet)
        stream(*directory.joliet, Tree::joliet, [&](const Record& r) {
            long_name.offer(r.name, r, Tree::joliet, directory);
            if (version_given) long_name_as_written.offer(r.name, r, Tree::joliet, directory);
        });
    if (directory.primary)
        stream(*directory.primary, Tree::primary, [&](const Record& r) {
            if (!r.long_name.empty()) {
                long_name.offer(r.long_name, r, Tree::primary, directory);
                if (version_given) long_name_as_written.offer(r.long_name, r, Tree::primary, directory);
            }
            plain_name.offer(r.name, r, Tree::primary, directory);
            if (version_given) plain_name_as_written.offer(r.name, r, Tree::primary, directory);
            ++index;
            if (emulator_name) return;
            const std::optional<std::string> shown =
                indexed_short_names_ ? names::indexed_iso_short_name(r.name, index)
                                     : std::optional<std::string>(names::emulator_iso_name(r.name, emulator_));
            if (shown && rules::same_name_ignoring_case(*shown, name))
                emulator_name = Entry{r, Tree::primary, directory};
        });
    if (long_name_as_written.chosen()) return long_name_as_written.chosen();
    if (long_name.chosen()) return long_name.chosen();
    if (plain_name_as_written.chosen()) return plain_name_as_written.chosen();
    if (plain_name.chosen()) return plain_name.chosen();
    return emulator_name;
}

DirectoryPair DiskTree::inside(const Entry& entry) const {
    DirectoryPair own;
    (entry.tree == Tree::primary ? own.primary : own.joliet) = entry.record.data;
    if (!entry.parent.primary || !entry.parent.joliet) return own;
    for (const auto& [primary, joliet] : pairs_below(*entry.parent.primary, *entry.parent.joliet)) {
        if ((entry.tree == Tree::primary ? primary : joliet) == entry.record.data) return {primary, joliet};
    }
    return own;
}

std::optional<Located> DiskTree::locate(const std::vector<std::string>& path) const {
    std::size_t kept = 0;
    while (kept < last_path_.size() && kept < path.size() && last_path_[kept].name == path[kept]) ++kept;
    last_path_.resize(kept);
    for (std::size_t i = kept; i < path.size(); ++i) {
        DirectoryPair directory = root();
        if (i > 0) {
            Step& parent = last_path_[i - 1];
            if (!parent.entry.record.directory) return std::nullopt;
            if (!parent.inside) parent.inside = inside(parent.entry);
            directory = *parent.inside;
        }
        std::optional<Entry> found = find(directory, path[i]);
        if (!found) return std::nullopt;
        last_path_.push_back({path[i], std::move(*found), std::nullopt});
    }
    if (path.empty()) return Located{};
    return Located{last_path_[path.size() - 1].entry};
}

void DiskTree::for_each(const DirectoryPair& directory, const std::function<void(const Record&)>& visit) const {
    const bool primary = directory.primary.has_value();
    const std::optional<Extent> listed = primary ? directory.primary : directory.joliet;
    if (!listed || !for_each_record(read_, volume_, *listed, primary ? Tree::primary : Tree::joliet, visit))
        throw os::DosError{os::error::device_error};
}

// The files of the shallowest level below the directory that has any, by their first blocks
// (files of no bytes may share one); empty when there are none or they lie too deep. Each
// directory read takes its blocks from `blocks_left`.
std::vector<std::uint32_t> DiskTree::signature(Extent directory, Tree tree, std::uint64_t& blocks_left) const {
    std::vector<Extent> level = {directory};
    int budget = signature_directories;
    for (int depth = 0; depth < signature_depth && !level.empty(); ++depth) {
        std::vector<std::uint32_t> files;
        std::vector<Extent> below;
        for (const Extent& d : level) {
            const std::uint64_t blocks = std::max<std::uint64_t>(1, (std::uint64_t{d.size} + 2047) / 2048);
            if (budget-- == 0 || blocks > blocks_left) return {};
            blocks_left -= blocks;
            const bool readable = for_each_record(read_, volume_, d, tree, [&](const Record& r) {
                if (r.directory) below.push_back(r.data);
                else if (r.data.size > 0) files.push_back(r.data.block);
            });
            if (!readable) return {};
        }
        if (!files.empty()) {
            std::sort(files.begin(), files.end());
            return files;
        }
        level = std::move(below);
    }
    return {};
}

const DiskTree::Pairs& DiskTree::pairs_below(Extent primary, Extent joliet) const {
    const auto key = std::make_pair(primary.block, joliet.block);
    if (const auto kept = pairings_.find(key); kept != pairings_.end()) return kept->second;
    const auto siblings = [&](Extent parent, Tree tree) {
        std::vector<Sibling> out;
        stream(parent, tree, [&](const Record& r) {
            if (r.directory) out.push_back({r, {}, false});
        });
        std::uint64_t blocks_left = signature_blocks;
        for (Sibling& s : out) s.signature = signature(s.record.data, tree, blocks_left);
        return out;
    };
    std::vector<Sibling> in_primary = siblings(primary, Tree::primary);
    std::vector<Sibling> in_joliet = siblings(joliet, Tree::joliet);
    Pairs pairs;
    pair_by_key(
        in_primary, in_joliet,
        [](const Sibling& s) {
            return s.signature.empty() ? std::nullopt : std::optional<std::vector<std::uint32_t>>(s.signature);
        },
        pairs);
    pair_by_key(
        in_primary, in_joliet,
        [](const Sibling& s) { return std::optional<std::string>(rules::upper_case(s.record.name)); }, pairs);
    pair_by_key(
        in_primary, in_joliet, [](const Sibling&) { return std::optional<int>(0); }, pairs);
    if (pairings_.size() >= most_pairings_kept) pairings_.clear();
    return pairings_[key] = std::move(pairs);
}

}  // namespace iso
