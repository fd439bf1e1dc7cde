#pragma once
// How host paths are written on this system: what separates their parts, which of them stand
// alone rather than from a directory, and what separates paths in a list.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace os {

// '/'; on Windows '\' too.
bool is_host_separator(char);
// Where the last separator stands; npos when there is none.
std::size_t last_host_separator(std::string_view path);
// Whether the path stands alone, not from a directory: "/..."; on Windows also "\...", "C:\...",
// "\\server\share\..." and the drive-relative "C:BBS", which Windows takes from that drive's
// own current directory.
bool is_whole_host_path(std::string_view path);
// The directory the path's last part is in: "." when it has no separator, the root for a part
// right below it ("/" of "/x"; on Windows "C:\" of "C:\x").
std::string host_parent(const std::string& path);
// The path of `name` (a relative path) in `directory`, joined by the system's separator: "/" on
// Linux, '\' on Windows, where none is added after a directory that ends in one ("C:\").
std::string host_join(const std::string& directory, const std::string& name);
// What separates the paths of a list in one variable (VOLSWP_DOSBOX_CONF): ':'; ';' on Windows,
// whose paths hold colons.
char host_path_list_separator();
// The host path drive C: stands for when nothing names it: the root "/"; "C:\" on Windows.
std::string default_c_drive_path();

// A host path (UTF-8) as a std::filesystem path and back, by the UTF-8 forms: a narrow string
// alone would be taken in the code page on Windows.
inline std::filesystem::path host_path_object(const std::string& path) {
    return std::filesystem::path(std::u8string(path.begin(), path.end()));
}
inline std::string host_path_text(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace os
