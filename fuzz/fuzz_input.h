#pragma once
// Helpers for the fuzz targets: cutting one input into the pieces a function takes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

inline std::string_view text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Lines as a text file gives them: split at LF, a CR before it dropped.
inline std::vector<std::string> lines(std::string_view t) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= t.size()) {
        std::size_t end = t.find('\n', start);
        if (end == std::string_view::npos) end = t.size();
        std::string line(t.substr(start, end - start));
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (end == t.size() && line.empty()) break;
        out.push_back(std::move(line));
        start = end + 1;
    }
    return out;
}

// The input cut at the first n bytes 0: the pieces in order, the last one the rest.
inline std::vector<std::string_view> pieces(std::string_view t, std::size_t n) {
    std::vector<std::string_view> out;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t cut = t.find('\0');
        if (cut == std::string_view::npos) break;
        out.push_back(t.substr(0, cut));
        t.remove_prefix(cut + 1);
    }
    out.push_back(t);
    while (out.size() < n + 1) out.insert(out.begin(), std::string_view{});
    return out;
}

// A broken promise of the function under test: a crash the fuzzer reports.
inline void require(bool holds) {
    if (!holds) std::abort();
}

}  // namespace fuzz
