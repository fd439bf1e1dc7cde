#pragma once
// The names of one directory, kept so that a name wanted in another case is found without
// listing and sorting the directory again. Memory is bounded: the names themselves are kept
// while they fit the limit, else only a 64-bit hash of each name upper-cased, which answers a
// miss at once and leaves only a hit to be confirmed from the directory itself.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace names {

// The answer of an index for a name wanted in another case.
struct IndexAnswer {
    enum class Kind {
        none,   // no name differs from the wanted one only in case
        found,  // `name`, by choose_name's rule
        maybe   // some name has the wanted one's hash: only the directory can tell
    } kind = Kind::none;
    std::string name;
    bool alone = false;  // maybe: just one name has that hash, so a name of the wanted one's is it
};

class NameIndex {
public:
    // Ready for about `names` names of `name_bytes` bytes in all: it keeps the names when they
    // take no more than `limit` bytes, else their hashes alone. Its room is allocated here, with
    // some to spare for names the directory gains later.
    NameIndex(std::size_t names, std::size_t name_bytes, std::size_t limit);

    // While the index is filled, names go in as the directory gives them; sealing sorts them.
    void add(std::string_view name);
    void seal();
    // After sealing: a name the directory has gained or lost. A name the index has no room
    // left for is not taken (false): growing in place would hold the old and the new room at
    // once, so such an index is better made again.
    bool insert(std::string_view name);
    void erase(std::string_view name);

    // The exact name when present, else the first name in byte order that differs from
    // `wanted` only in case.
    IndexAnswer find(std::string_view wanted) const;
    // Whether the directory has exactly this name; only the names can tell.
    std::optional<bool> has(std::string_view name) const;
    bool keeps_names() const { return keeps_names_; }

private:
    struct Slot {
        std::uint64_t key;  // hash of the upper-cased name
        std::uint32_t offset;
        std::uint32_t length;
    };
    std::string_view name_of(const Slot& s) const { return std::string_view(text_).substr(s.offset, s.length); }
    bool slot_before(const Slot& a, const Slot& b) const;
    std::size_t bytes_kept() const { return slots_.size() * sizeof(Slot) + text_.size(); }
    void keep_only_hashes();

    std::size_t limit_;
    bool keeps_names_;
    bool sealed_ = false;
    std::vector<Slot> slots_;          // with the names: in order of key, then of the name's bytes
    std::string text_;                 // the names' bytes, one after another
    std::vector<std::uint64_t> keys_;  // without them: every name's key, in order, repeats kept
};

// The key of a name: FNV-1a, 64 bits, over the name upper-cased (letters a to z only).
std::uint64_t name_key(std::string_view name);

}  // namespace names
