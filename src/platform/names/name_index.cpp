/*
 * Answers whether a directory holds a name, in any case, from a sorted array of 64-bit keys. While
 * the limit allows, each key comes with the name's own bytes and the answers are exact; past it
 * the names are dropped for good and only keys remain, so a match is no more than a maybe. Names
 * are added first and then sealed, which sorts them; lookups and erasures search by halves and
 * need that order, and later insertions keep it.
 */
#include "platform/names/name_index.h"

#include <algorithm>

#include "rules/name_rules.h"

namespace names {

namespace {

constexpr std::uint64_t key_start = 14695981039346656037ull;
constexpr std::uint64_t key_prime = 1099511628211ull;
constexpr std::size_t least_spare_names = 256;
constexpr std::size_t spare_share = 32;  // room for 1/32 more names than the directory had

// The room set aside for insertions after sealing, which never grow the arrays: 1,000 names get
// 1,256 places, 20,000 get 20,625.
std::size_t with_spare(std::size_t n) { return n + std::max(least_spare_names, n / spare_share); }

}  // namespace

// Letters are folded before hashing, so names differing only in case share a key. Unrelated names
// may share one too, so equal keys alone prove nothing.
std::uint64_t name_key(std::string_view name) {
    std::uint64_t h = key_start;
    for (const char c : name) {
        h ^= static_cast<std::uint8_t>(rules::upper(c));
        h *= key_prime;
    }
    return h;
}

// The expected counts only choose the starting form and the room reserved; a directory that turns
// out larger is caught by the limit check in add.
NameIndex::NameIndex(std::size_t names, std::size_t name_bytes, std::size_t limit)
    : limit_(limit), keeps_names_(names * sizeof(Slot) + name_bytes <= limit) {
    if (keeps_names_) {
        slots_.reserve(with_spare(names));
        text_.reserve(with_spare(name_bytes));
    } else {
        keys_.reserve(with_spare(names));
    }
}

// Ties between keys are settled by the names' bytes, which gives spellings such as README and
// readme a fixed order whatever order they were added in.
bool NameIndex::slot_before(const Slot& a, const Slot& b) const {
    if (a.key != b.key) return a.key < b.key;
    return name_of(a) < name_of(b);
}

void NameIndex::keep_only_hashes() {
    std::vector<std::uint64_t> keys;
    keys.reserve(with_spare(slots_.size()));
    for (const Slot& s : slots_) keys.push_back(s.key);  // in order once sealed, as slots_ is
    keys_ = std::move(keys);
    // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
    std::vector<Slot>().swap(slots_);
    std::string().swap(text_);
    keeps_names_ = false;
}

void NameIndex::add(std::string_view name) {
    if (keeps_names_ && bytes_kept() + sizeof(Slot) + name.size() > limit_) keep_only_hashes();
    if (!keeps_names_) {
        keys_.push_back(name_key(name));
        return;
    }
    // The slot records where its name will start, so it is made before the bytes are appended.
    slots_.push_back(
        {name_key(name), static_cast<std::uint32_t>(text_.size()), static_cast<std::uint32_t>(name.size())});
    text_ += name;
}

void NameIndex::seal() {
    if (keeps_names_)
        std::sort(slots_.begin(), slots_.end(), [this](const Slot& a, const Slot& b) { return slot_before(a, b); });
    else std::sort(keys_.begin(), keys_.end());
    sealed_ = true;
}

// False means the spare room is used up and the name was not taken in. Before sealing it is a
// plain add, which may grow the arrays.
bool NameIndex::insert(std::string_view name) {
    if (!sealed_) {
        add(name);
        return true;
    }
    if (keeps_names_ && bytes_kept() + sizeof(Slot) + name.size() > limit_) keep_only_hashes();
    const std::uint64_t key = name_key(name);
    if (!keeps_names_) {
        if (keys_.size() == keys_.capacity()) return false;
        keys_.insert(std::upper_bound(keys_.begin(), keys_.end(), key), key);
        return true;
    }
    // Both arrays are checked before either changes, so a refusal leaves no bytes without a slot.
    if (slots_.size() == slots_.capacity() || text_.size() + name.size() > text_.capacity()) return false;
    const Slot slot{key, static_cast<std::uint32_t>(text_.size()), static_cast<std::uint32_t>(name.size())};
    text_ += name;  // the bytes of names erased stay in text_ and count against the limit
    // The name's bytes must be in text_ by now, because the comparison reads them when keys are
    // equal.
    slots_.insert(std::upper_bound(slots_.begin(), slots_.end(), slot,
                                   [this](const Slot& a, const Slot& b) { return slot_before(a, b); }),
                  slot);
    return true;
}

// With names kept, only the exact spelling is removed, and an absent name changes nothing. With
// keys alone, any spelling removes one key.
void NameIndex::erase(std::string_view name) {
    const std::uint64_t key = name_key(name);
    if (!keeps_names_) {
        const auto at = std::lower_bound(keys_.begin(), keys_.end(), key);
        if (at != keys_.end() && *at == key) keys_.erase(at);  // one name's share of the key
        return;
    }
    const auto first =
        std::lower_bound(slots_.begin(), slots_.end(), key, [](const Slot& s, std::uint64_t k) { return s.key < k; });
    for (auto at = first; at != slots_.end() && at->key == key; ++at) {
        if (name_of(*at) != name) continue;
        slots_.erase(at);
        return;
    }
}

IndexAnswer NameIndex::find(std::string_view wanted) const {
    const std::uint64_t key = name_key(wanted);
    if (!keeps_names_) {
        const auto [first, last] = std::equal_range(keys_.begin(), keys_.end(), key);
        if (first == last) return {};
        // The last value tells whether a single name has this key; with A.TXT and a.txt both
        // present it is false.
        return {IndexAnswer::Kind::maybe, {}, last - first == 1};
    }
    const auto first =
        std::lower_bound(slots_.begin(), slots_.end(), key, [](const Slot& s, std::uint64_t k) { return s.key < k; });
    // One key's names are in byte order, so the first that differs only in case is the one
    // chosen, unless the exact name is among them.
    const Slot* other_case = nullptr;
    for (auto at = first; at != slots_.end() && at->key == key; ++at) {
        const std::string_view name = name_of(*at);
        if (name == wanted) return {IndexAnswer::Kind::found, std::string(name)};
        if (!other_case && rules::same_name_ignoring_case(name, wanted)) other_case = &*at;
    }
    if (!other_case) return {};
    return {IndexAnswer::Kind::found, std::string(name_of(*other_case))};
}

std::optional<bool> NameIndex::has(std::string_view name) const {
    if (!keeps_names_) return std::nullopt;
    // The lookup may settle for another case, so the spelling is compared again: with only A.TXT
    // present, a.txt gives false.
    const IndexAnswer answer = find(name);
    return answer.kind == IndexAnswer::Kind::found && answer.name == name;
}

}  // namespace names
