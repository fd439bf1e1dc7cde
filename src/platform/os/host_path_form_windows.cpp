/*
 * Takes Windows host paths apart and joins them by their text alone; '/' and '\' both count as
 * separators, and '\' is the one added.
 */
#include "platform/os/host_path_form.h"

namespace os {

namespace {

// ASCII letters alone count as drives, whatever the locale.
bool has_drive_letter(std::string_view path) {
    return path.size() >= 2 && path[1] == ':' &&
           ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

}  // namespace

bool is_host_separator(char c) { return c == '/' || c == '\\'; }

std::size_t last_host_separator(std::string_view path) { return path.find_last_of("/\\"); }

bool is_whole_host_path(std::string_view path) {
    return (!path.empty() && is_host_separator(path.front())) || has_drive_letter(path);
}

std::string host_parent(const std::string& path) {
    const std::size_t slash = last_host_separator(path);
    // A drive-relative "C:x" keeps its drive: its parent is "C:", as "." could be on another
    // drive.
    if (slash == std::string::npos) return has_drive_letter(path) ? path.substr(0, 2) : ".";
    // The root keeps its separator: "C:\", "\".
    if (slash == 0 || (slash == 2 && has_drive_letter(path))) return path.substr(0, slash + 1);
    return path.substr(0, slash);
}

std::string host_join(const std::string& directory, const std::string& name) {
    if (!directory.empty() && is_host_separator(directory.back())) return directory + name;
    return directory + "\\" + name;
}

char host_path_list_separator() { return ';'; }

std::string default_c_drive_path() { return "C:\\"; }

}  // namespace os
