#include "platform/dos/same_file.h"

#include <optional>
#include <string>

#include "platform/dos/inside/host_impl.h"
#include "platform/os/error_numbers.h"

namespace dos {

namespace {

// What makes a file this file: the directory it is in, told apart by the host, and its name
// there as the directory has it.
struct DirectoryAndName {
    drives::DirectoryIdentity directory;
    std::string name;
    friend bool operator==(const DirectoryAndName&, const DirectoryAndName&) = default;
};

std::optional<DirectoryAndName> directory_and_name_of(const Host& host, std::string_view path) {
    return try_resolve(host, path, [](const ResolvedPath& resolved) -> std::optional<DirectoryAndName> {
        if (resolved.kind != drives::EntryKind::file || resolved.names.empty()) return std::nullopt;
        const rules::Names directory(resolved.names.begin(), resolved.names.end() - 1);
        const auto identity = resolved.drive->directory_identity(directory);
        if (!identity) return std::nullopt;
        return DirectoryAndName{*identity, resolved.names.back()};
    });
}

}  // namespace

bool same_file(const Host& host, std::string_view a, std::string_view b) {
    const auto first = directory_and_name_of(host, a);
    const auto second = directory_and_name_of(host, b);
    return first && second && *first == *second;
}

}  // namespace dos
