#pragma once
// The host path of names below a host directory: as the directory drives open it, and as a
// failure names it.

#include <string>

#include "rules/name_rules.h"

namespace directory {

inline std::string host_path_below(const std::string& root, const rules::Names& names) {
    std::string p = root;
    for (const auto& n : names) {
        if (p.empty() || p.back() != '/') p += '/';
        p += n;
    }
    return p;
}

}  // namespace directory
