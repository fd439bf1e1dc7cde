#include "platform/names/medium_names.h"

#include <charconv>
#include <vector>

#include "rules/text_rules.h"

namespace names {

namespace {

// mountinfo writes a blank, tab, line feed and backslash in a path as \040, \011, \012, \134.
std::string unescaped(std::string_view field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // All three digits must lie inside the field; a backslash with fewer characters after it
        // is copied as it stands.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string_view code = field.substr(i + 1, 3);
            if (code[0] >= '0' && code[0] <= '3' && code[1] >= '0' && code[1] <= '7' && code[2] >= '0' &&
                code[2] <= '7') {
                // The first digit is at most 3, so the value fits a byte: \040 gives 0 * 64 + 4 *
                // 8 + 0 = 32, a blank.
                out += static_cast<char>((code[0] - '0') * 64 + (code[1] - '0') * 8 + (code[2] - '0'));
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

// The fields are views into the line, valid only as long as its text. A run of blanks separates
// once and gives no empty field.
std::vector<std::string_view> fields_of(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ') ++i;
        if (i > start) fields.push_back(line.substr(start, i - start));
    }
    return fields;
}

// Both numbers must fill their side of the colon: from_chars stops quietly at the first character
// that is no digit, so the end pointers are compared too. "11:0" gives 11 and 0, "11:0x" nothing.
std::optional<std::pair<unsigned, unsigned>> device_numbers(std::string_view field) {
    const std::size_t colon = field.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    unsigned major = 0;
    unsigned minor = 0;
    const auto [m_end, m_err] = std::from_chars(field.data(), field.data() + colon, major);
    const auto [n_end, n_err] = std::from_chars(field.data() + colon + 1, field.data() + field.size(), minor);
    if (m_err != std::errc{} || n_err != std::errc{}) return std::nullopt;
    if (m_end != field.data() + colon || n_end != field.data() + field.size()) return std::nullopt;
    return std::pair{major, minor};
}

}  // namespace

std::string iso_plain_name(std::string_view name) {
    std::size_t end = name.size();
    if (const std::size_t semicolon = name.rfind(';'); semicolon != std::string_view::npos) {
        bool version = semicolon + 1 < name.size();
        for (std::size_t i = semicolon + 1; i < name.size(); ++i) version = version && rules::is_digit(name[i]);
        if (version) end = semicolon;
    }
    std::size_t kept = end;
    while (kept > 0 && name[kept - 1] == '.') --kept;
    if (kept == 0) kept = end;  // ".", ".." and the like
    return std::string(name.substr(0, kept));
}

// Each line: mount id, parent id, major:minor, the root of the mount within its file system,
// the mount point, then options. A bind mount of a directory inside the medium has a root
// other than "/" and does not show the whole medium.
std::optional<std::string> mount_point_of(std::string_view mountinfo, unsigned major, unsigned minor) {
    while (!mountinfo.empty()) {
        const std::size_t end = mountinfo.find('\n');
        const std::string_view line = mountinfo.substr(0, end);
        // The last line may lack a line feed; the whole rest is then taken, which ends the loop.
        mountinfo.remove_prefix(end == std::string_view::npos ? mountinfo.size() : end + 1);
        const auto fields = fields_of(line);
        if (fields.size() < 5) continue;
        const auto numbers = device_numbers(fields[2]);
        if (!numbers || numbers->first != major || numbers->second != minor) continue;
        if (unescaped(fields[3]) != "/") continue;
        return unescaped(fields[4]);
    }
    return std::nullopt;
}

}  // namespace names
