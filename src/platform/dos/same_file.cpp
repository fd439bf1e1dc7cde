#include "platform/dos/same_file.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "platform/os/error_numbers.h"
#include "platform/dos/host_impl.h"

namespace dos {

namespace {

struct FilePlace {
    std::pair<std::uint64_t, std::uint64_t> directory;
    std::string name;
};

std::optional<FilePlace> place_of(const Host& host, std::string_view path) {
    try {
        const ResolvedPath resolved = resolve(host, path);
        if (resolved.kind != EntryKind::file || resolved.names.empty()) return std::nullopt;
        const Names directory(resolved.names.begin(), resolved.names.end() - 1);
        const auto identity = resolved.drive->directory_identity(directory);
        if (!identity) return std::nullopt;
        return FilePlace{*identity, resolved.names.back()};
    } catch (const DosError&) {
        return std::nullopt;
    }
}

}  // namespace

bool same_file(const Host& host, std::string_view a, std::string_view b) {
    const auto first = place_of(host, a);
    const auto second = place_of(host, b);
    return first && second && first->directory == second->directory && first->name == second->name;
}

}  // namespace dos
