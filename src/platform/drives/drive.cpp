#include "platform/drives/drive.h"

#include <algorithm>

namespace dos {

std::vector<DriveEntry> Drive::list(const Names& directory) const {
    std::vector<DriveEntry> out;
    for_each_entry(directory, [&](const DriveEntry& entry) { out.push_back(entry); });
    std::sort(out.begin(), out.end(), [](const DriveEntry& a, const DriveEntry& b) { return a.name < b.name; });
    return out;
}

void Drive::replace(const Names& path, std::string_view bytes) {
    const auto replacement = begin_replace(path);
    replacement->write(bytes);
    replacement->commit();
}

}  // namespace dos
