#include "platform/names/emulator_names.h"

#include <algorithm>
#include <cstring>

#include "rules/name_rules.h"

namespace names {

namespace {

constexpr std::size_t base_length = 8;
constexpr std::size_t extension_with_dot = 4;
constexpr std::size_t dos_name_length = 12;

// strncmp's answer for the two names as C strings.
int compare_prefix(std::string_view a, std::string_view b, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
        const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
        if (x != y) return x < y ? -1 : 1;
        if (x == 0) return 0;
    }
    return 0;
}

// Whether `name` is alike to the earlier short name: the emulator compares as many characters
// as come before the short name's "~", or as many as the name's part before its dot (at most
// 8) leaves beside the short name's number, whichever is more.
int compare_with_short(std::string_view name, std::string_view short_name) {
    const std::size_t tilde = short_name.find('~');
    if (tilde == std::string_view::npos)
        return compare_prefix(name, short_name, std::max(name.size(), short_name.size()) + 1);
    const std::size_t number_end = short_name.find('.', tilde);
    const auto number_size =
        static_cast<long>((number_end == std::string_view::npos ? short_name.size() : number_end) - tilde);
    const auto base = static_cast<long>(
        std::min(name.find('.') == std::string_view::npos ? name.size() : name.find('.'), base_length));
    const long count = std::max(static_cast<long>(tilde), base - number_size);
    return compare_prefix(name, short_name, static_cast<std::size_t>(count));
}

void drop_trailing_dot(std::string& name) {
    if (!name.empty() && name.back() == '.') name.pop_back();
}

template <class Packed>
Packed packed(std::string_view name) {
    Packed p{};
    name.copy(p.data(), std::min(name.size(), p.size()));
    return p;
}

}  // namespace

// The emulator's binary search among the long names so far, sorted by their short forms, and
// from the alike one it lands on forward while they stay alike: one more than the last one's.
int EmulatorShortNames::number_for(const std::string& name) const {
    long low = 0;
    long high = static_cast<long>(long_names_.size()) - 1;
    int found = 0;
    while (low <= high) {
        long mid = (low + high) / 2;
        const int order = compare_with_short(name, long_names_[static_cast<std::size_t>(mid)].short_name);
        if (order > 0) {
            low = mid + 1;
        } else if (order < 0) {
            high = mid - 1;
        } else {
            do {
                found = long_names_[static_cast<std::size_t>(mid)].number;
                ++mid;
            } while (static_cast<std::size_t>(mid) < long_names_.size() &&
                     compare_with_short(name, long_names_[static_cast<std::size_t>(mid)].short_name) == 0);
            break;
        }
    }
    return found + 1;
}

// The emulator looks for the name among the entries so far by a binary search of them in the
// directory's order, which is not sorted: it finds what that search finds.
bool EmulatorShortNames::shown_before(const std::string& name) const {
    long low = 0;
    long high = static_cast<long>(shown_.size()) - 1;
    const ShownName wanted = packed<ShownName>(name);
    while (low <= high) {
        const long mid = (low + high) / 2;
        const int order = std::memcmp(wanted.data(), shown_[static_cast<std::size_t>(mid)].data(), wanted.size());
        if (order > 0) low = mid + 1;
        else if (order < 0) high = mid - 1;
        else return true;
    }
    return false;
}

std::string EmulatorShortNames::next(std::string_view host_name) {
    std::string name = rules::upper_case(host_name);
    const std::size_t before = name.size();
    std::erase(name, ' ');
    bool long_name = name.size() != before;
    std::size_t dot = name.find('.');
    if (dot != std::string::npos && name.size() - dot > extension_with_dot) {
        name.erase(0, name.find_first_not_of('.') == std::string::npos ? name.size() : name.find_first_not_of('.'));
        long_name = true;
        dot = name.find('.');
    }
    const std::size_t base = dot == std::string::npos ? name.size() : dot;
    long_name = long_name || base > base_length;
    if (!long_name) {
        std::string plain = name;
        drop_trailing_dot(plain);
        long_name = shown_before(plain);
    }
    std::string shown = name;
    if (long_name) {
        const int number = number_for(name);
        const std::string digits = std::to_string(number);
        const std::size_t kept = base + digits.size() + 1 > base_length ? base_length - digits.size() - 1 : base;
        shown = name.substr(0, kept) + "~" + digits;
        if (dot != std::string::npos) {
            shown += name.substr(name.rfind('.'), extension_with_dot);
            if (shown.size() > dos_name_length) shown.resize(dos_name_length);
        }
        if (long_names_.size() < most_long_names) {
            const auto at = std::upper_bound(long_names_.begin(), long_names_.end(), shown,
                                             [](const std::string& s, const Numbered& n) { return s < n.short_name; });
            long_names_.insert(at, Numbered{shown, number});
        }
    }
    drop_trailing_dot(shown);
    if (shown_.size() < most_long_names * 10) shown_.push_back(packed<ShownName>(shown));
    return shown;
}

std::string emulator_iso_name(std::string_view plain_name, Emulator emulator) {
    std::string name(plain_name);
    const std::size_t dot = name.find('.');
    if (emulator != Emulator::dosbox_074) {
        if (dot == std::string::npos && name.size() > base_length) name.resize(base_length);
        if (dot != std::string::npos && name.size() - dot > extension_with_dot) name.resize(dot + extension_with_dot);
    }
    if (dot != std::string::npos && dot > base_length) name.erase(base_length, dot - base_length);
    if (name.size() > dos_name_length) name.resize(dos_name_length);
    return name;
}

std::optional<std::string> indexed_iso_short_name(std::string_view plain_name, std::size_t index) {
    constexpr std::string_view unshown = "\"+=,;:<>[]|\\?* ";
    const std::size_t dot = plain_name.find('.');
    const std::size_t base = dot == std::string_view::npos ? plain_name.size() : dot;
    const bool long_name =
        base > base_length ||
        (dot != std::string_view::npos &&
         (plain_name.size() - dot > extension_with_dot || plain_name.find('.', dot + 1) != std::string_view::npos)) ||
        plain_name.find_first_of(unshown) != std::string_view::npos;
    if (!long_name) return std::nullopt;
    // The part before the last dot, without its dots, before the number: A.B.C is AB~3.C.
    const std::string digits = "~" + std::to_string(index);
    std::string shown = rules::upper_case(plain_name.substr(0, plain_name.rfind('.')));
    std::erase(shown, '.');
    shown.resize(std::min(shown.size(), base_length - std::min(digits.size(), base_length)));
    for (char& c : shown)
        if (unshown.find(c) != std::string_view::npos) c = '_';
    shown += digits;
    if (dot != std::string_view::npos) {
        std::string extension = rules::upper_case(plain_name.substr(plain_name.rfind('.') + 1, 3));
        for (char& c : extension)
            if (unshown.find(c) != std::string_view::npos) c = '_';
        if (!extension.empty()) shown += "." + extension;
    }
    return shown;
}

}  // namespace names
