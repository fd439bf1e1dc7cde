#include "platform/iso/iso9660.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "platform/names/medium_names.h"
#include "platform/os/fnv_hash.h"

namespace iso {

namespace {

using Block = std::array<std::uint8_t, block_size>;

constexpr std::uint64_t primary_descriptor_block = 16;
// Real disks have two to four descriptors after the primary one; the set ends at a terminator,
// which a damaged disk may lack.
constexpr std::uint64_t most_descriptors = 64;
constexpr std::size_t root_record_offset = 156;
constexpr std::size_t volume_id_offset = 40;
constexpr std::size_t volume_id_size = 32;
constexpr std::size_t escape_offset = 88;
// A directory of 16 MiB holds some 300,000 entries, more than any CD-ROM's; a larger size is
// damage, and reading it would take the disk's whole size.
constexpr std::uint32_t most_directory_bytes = 16u << 20;
constexpr std::size_t shortest_record = 34;  // 33 fixed bytes and a name of one
constexpr std::size_t name_offset = 33;
constexpr std::uint8_t flag_directory = 0x02;
constexpr std::uint8_t flag_associated = 0x04;
// Rock Ridge: a name may be split over several NM entries and continuation areas; a chain of
// these many areas is a loop, and a name this long is damage (the host's own limit is 255).
constexpr int most_continuation_areas = 16;
constexpr std::size_t longest_long_name = 1024;
constexpr std::uint8_t nm_continues = 0x01;
constexpr std::uint8_t nm_dot_or_dot_dot = 0x06;

std::uint32_t le32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

bool is_standard_id(const std::uint8_t* p) { return std::memcmp(p, "CD001", 5) == 0; }

// The escape sequences %/@, %/C and %/E name Joliet's three levels.
bool is_joliet(const Block& descriptor) {
    const std::uint8_t* e = descriptor.data() + escape_offset;
    return descriptor[0] == 2 && e[0] == 0x25 && e[1] == 0x2F && (e[2] == 0x40 || e[2] == 0x43 || e[2] == 0x45);
}

Extent root_of(const Block& descriptor) {
    const std::uint8_t* r = descriptor.data() + root_record_offset;
    return {le32(r + 2), le32(r + 10)};
}

void append_utf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Big-endian 16-bit units in UTF-8, NULs kept. Surrogate pairs only when `pairs`: UCS-2 proper
// (as iconv reads it for the volume identifier) has none.
std::optional<std::string> utf8_of_units(std::span<const std::uint8_t> bytes, bool pairs) {
    std::string out;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        std::uint32_t c = std::uint32_t{bytes[i]} << 8 | bytes[i + 1];
        if (c >= 0xD800 && c <= 0xDFFF) {
            if (!pairs || c > 0xDBFF || i + 3 >= bytes.size()) return std::nullopt;
            const std::uint32_t low = std::uint32_t{bytes[i + 2]} << 8 | bytes[i + 3];
            if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        }
        append_utf8(out, c);
    }
    return out;
}

std::string without_trailing_blanks(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// Seconds since 1970 of a record's seven bytes: years since 1900, month, day, hour, minute,
// second, and the offset from Greenwich in quarter hours. All zero: not recorded.
std::time_t recorded_time(const std::uint8_t* t) {
    if (std::all_of(t, t + 6, [](std::uint8_t b) { return b == 0; })) return 0;
    std::tm when{};
    when.tm_year = t[0];
    when.tm_mon = t[1] - 1;
    when.tm_mday = t[2];
    when.tm_hour = t[3];
    when.tm_min = t[4];
    when.tm_sec = t[5] - static_cast<std::int8_t>(t[6]) * 15 * 60;
    return ::timegm(&when);
}

struct ContinuationArea {
    std::uint32_t block = 0;
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
};

// The Rock Ridge name from NM entries, following CE entries to their continuation areas.
class RockRidgeName {
public:
    std::string of(std::span<const std::uint8_t> area, const ReadBlocks& read) {
        Block continued{};
        for (int areas = 0; areas <= most_continuation_areas; ++areas) {
            next_ = std::nullopt;
            walk(area);
            if (complete_ || !next_ || next_->offset >= block_size || next_->length > block_size - next_->offset) break;
            if (read(next_->block, 1, continued.data()) != 1) break;
            area = std::span<const std::uint8_t>(continued.data() + next_->offset, next_->length);
        }
        if (!complete_ || broken_ || name_.find('\0') != std::string::npos) return "";
        return names::iso_plain_name(name_);
    }

private:
    void walk(std::span<const std::uint8_t> area) {
        for (std::size_t p = 0; p + 4 <= area.size();) {
            const std::uint8_t* e = area.data() + p;
            const std::size_t length = e[2];
            if (length < 4 || p + length > area.size()) return;
            const std::string_view signature(reinterpret_cast<const char*>(e), 2);
            if (signature == "ST") return;
            if (signature == "NM" && length >= 5 && !complete_ && !(e[4] & nm_dot_or_dot_dot)) {
                name_.append(reinterpret_cast<const char*>(e + 5), length - 5);
                broken_ = broken_ || name_.size() > longest_long_name;
                complete_ = !(e[4] & nm_continues);
            }
            if (signature == "CE" && length >= 28) next_ = ContinuationArea{le32(e + 4), le32(e + 12), le32(e + 20)};
            p += length;
        }
    }

    std::string name_;
    bool complete_ = false;
    bool broken_ = false;
    std::optional<ContinuationArea> next_;
};

// The skip length of the root's SP entry, which says that the disk uses Rock Ridge's protocol.
std::optional<std::uint8_t> susp_skip_of(const Block& root) {
    const std::size_t length = root[0];
    const std::size_t name_length = root[32];
    const std::size_t sp = name_offset + name_length + (name_length % 2 == 0 ? 1 : 0);
    if (length < shortest_record || sp + 7 > length) return std::nullopt;
    const std::uint8_t* e = root.data() + sp;
    if (e[0] != 'S' || e[1] != 'P' || e[2] != 7 || e[4] != 0xBE || e[5] != 0xEF) return std::nullopt;
    return e[6];
}

}  // namespace

std::optional<std::string> joliet_name(std::span<const std::uint8_t> ucs2) {
    auto name = utf8_of_units(ucs2, true);
    if (!name || name->find('\0') != std::string::npos) return std::nullopt;
    return name;
}

std::optional<std::string> volume_label(std::span<const std::uint8_t> primary, std::span<const std::uint8_t> joliet) {
    const std::string_view primary_id(reinterpret_cast<const char*>(primary.data()) + volume_id_offset, volume_id_size);
    if (!joliet.empty()) {
        if (auto decoded = utf8_of_units(joliet.subspan(volume_id_offset, volume_id_size), false)) {
            std::string id = decoded->substr(0, decoded->find('\0'));
            const bool begins_primary = id.size() <= volume_id_size && primary_id.substr(0, id.size()) == id;
            id = without_trailing_blanks(std::move(id));
            if (!begins_primary && !id.empty()) return id;
        }
    }
    std::string id = without_trailing_blanks(std::string(primary_id));
    id = without_trailing_blanks(id.substr(0, id.find('\0')));
    if (id.empty()) return std::nullopt;
    return id;
}

std::optional<Volume> read_volume(const ReadBlocks& read) {
    Block primary{};
    if (read(primary_descriptor_block, 1, primary.data()) != 1) return std::nullopt;
    if (primary[0] != 1 || !is_standard_id(primary.data() + 1)) return std::nullopt;
    Volume volume;
    volume.primary_root = root_of(primary);
    volume.serial = os::fnv_hash(primary.data(), primary.size());

    Block joliet{};
    bool has_joliet = false;
    for (std::uint64_t b = primary_descriptor_block + 1; b <= primary_descriptor_block + most_descriptors; ++b) {
        if (read(b, 1, joliet.data()) != 1 || joliet[0] == 255) break;
        if ((has_joliet = is_joliet(joliet))) break;
    }
    if (has_joliet) volume.joliet_root = root_of(joliet);
    volume.label =
        volume_label(primary, has_joliet ? std::span<const std::uint8_t>(joliet) : std::span<const std::uint8_t>());

    // The root must be readable for the disk to be; its first record tells of Rock Ridge.
    Block root{};
    if (volume.primary_root.size == 0 || read(volume.primary_root.block, 1, root.data()) != 1) return std::nullopt;
    volume.susp_skip = susp_skip_of(root);
    return volume;
}

std::optional<Record> decode_record(std::span<const std::uint8_t> record, Tree tree,
                                    std::optional<std::uint8_t> susp_skip, const ReadBlocks& read) {
    if (record.size() < shortest_record) return std::nullopt;
    const std::size_t name_length = record[32];
    if (name_length == 0 || name_offset + name_length > record.size()) return std::nullopt;
    const std::uint8_t flags = record[25];
    const std::span<const std::uint8_t> raw = record.subspan(name_offset, name_length);
    if ((flags & flag_associated) || (name_length == 1 && raw[0] <= 1)) return std::nullopt;

    Record r;
    r.directory = (flags & flag_directory) != 0;
    const std::uint32_t extent = le32(record.data() + 2);
    const std::uint8_t attribute_blocks = record[1];  // an extended attribute record before the data
    if (extent > UINT32_MAX - attribute_blocks) return std::nullopt;
    r.data = {extent + attribute_blocks, le32(record.data() + 10)};
    r.modified = recorded_time(record.data() + 18);
    if (tree == Tree::joliet) {
        const auto name = joliet_name(raw);
        if (!name) return std::nullopt;
        r.name = names::iso_plain_name(*name);
    } else {
        const std::string name(raw.begin(), raw.end());
        if (name.find('\0') != std::string::npos) return std::nullopt;
        r.name = names::iso_plain_name(name);
    }
    if (r.name.empty()) return std::nullopt;

    const std::size_t system_use = name_offset + name_length + (name_length % 2 == 0 ? 1 : 0) + susp_skip.value_or(0);
    if (tree == Tree::primary && susp_skip && system_use < record.size())
        r.long_name = RockRidgeName().of(record.subspan(system_use), read);
    return r;
}

bool for_each_record(const ReadBlocks& read, const Volume& volume, Extent directory, Tree tree,
                     const std::function<void(const Record&)>& visit) {
    if (directory.size > most_directory_bytes) return false;
    const std::optional<std::uint8_t> skip = tree == Tree::primary ? volume.susp_skip : std::nullopt;
    Block block{};
    for (std::uint32_t done = 0; done < directory.size; done += block_size) {
        if (read(std::uint64_t{directory.block} + done / block_size, 1, block.data()) != 1) return false;
        const std::size_t end = std::min<std::size_t>(block_size, directory.size - done);
        // Records never cross a block: a length of 0 pads the rest of one.
        for (std::size_t p = 0; p < end && block[p] != 0;) {
            const std::size_t length = block[p];
            if (length < shortest_record || p + length > end) break;
            if (auto r = decode_record(std::span<const std::uint8_t>(block.data() + p, length), tree, skip, read))
                visit(*r);
            p += length;
        }
    }
    return true;
}

}  // namespace iso
