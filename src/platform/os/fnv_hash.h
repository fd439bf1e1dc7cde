#pragma once
// FNV-1a, 32 bits: the volume serial numbers and the identities of image directories are made
// with it, so one medium always gives the same number.

#include <cstddef>
#include <cstdint>

namespace os {

inline constexpr std::uint32_t fnv_start = 2166136261u;

inline std::uint32_t fnv_hash(const void* bytes, std::size_t n, std::uint32_t h = fnv_start) {
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    for (std::size_t i = 0; i < n; ++i) {
        h ^= p[i];
        h *= 16777619u;
    }
    return h;
}

}  // namespace os
