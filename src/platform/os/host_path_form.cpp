/*
 * Answers questions about the form of slash-separated host paths from their text alone, without a
 * look at the file system.
 */
#include "platform/os/host_path_form.h"

namespace os {

bool is_host_separator(char c) { return c == '/'; }

std::size_t last_host_separator(std::string_view path) { return path.rfind('/'); }

bool is_whole_host_path(std::string_view path) { return path.starts_with('/'); }

std::string host_parent(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    // A slash at index 0 is the root itself: "/x" gives "/", while "/a/b" gives "/a".
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string host_join(const std::string& directory, const std::string& name) { return directory + "/" + name; }

char host_path_list_separator() { return ':'; }

std::string default_c_drive_path() { return "/"; }

}  // namespace os
