// The host's own path forms: which paths stand alone, where a path's directory ends, how a
// path in a directory is joined to it, what separates a list of paths, and the drive C: of
// nothing named; each system's table (the Windows build runs its own under Wine).

#include <gtest/gtest.h>

#include <string>

#include "platform/os/host_path_form.h"

namespace {

struct PathCase {
    std::string path;
    bool whole;
    std::string parent;
};

#ifdef _WIN32
const PathCase cases[] = {
    {"C:\\BBS\\RA", true, "C:\\BBS"},
    {"C:\\BBS", true, "C:\\"},
    {"C:/BBS/dosbox.conf", true, "C:/BBS"},
    {"C:BBS", true, "C:"},
    {"\\\\server\\share\\RA", true, "\\\\server\\share"},
    {"\\RA", true, "\\"},
    {"..\\b\\drive_F", false, "..\\b"},
    {"dosbox.conf", false, "."},
    {"d:\\cds\\sim tel.iso", true, "d:\\cds"},
};
// A directory and a relative path in it.
const std::string joins[][3] = {
    {"C:\\BBS", "RA", "C:\\BBS\\RA"},
    {"conf", "..\\b\\drive_F", "conf\\..\\b\\drive_F"},
    {"C:\\", "RA", "C:\\RA"},
    {"C:/BBS/", "sim tel.cue", "C:/BBS/sim tel.cue"},
};
constexpr char list_separator = ';';
const std::string default_c = "C:\\";
#else
const PathCase cases[] = {
    {"/srv/bbs/RA", true, "/srv/bbs"},
    {"/srv", true, "/"},
    {"../b/drive_F", false, "../b"},
    {"dosbox.conf", false, "."},
    // A backslash is a byte of a Linux name, and C: a name like any other.
    {"C:\\BBS", false, "."},
    {"dir\\name/file", false, "dir\\name"},
};
const std::string joins[][3] = {
    {"/srv/bbs", "RA", "/srv/bbs/RA"},
    {"conf", "../b/drive_F", "conf/../b/drive_F"},
    // Byte for byte as written, a separator at the end kept.
    {"/", "RA", "//RA"},
    {"dir\\", "x", "dir\\/x"},
};
constexpr char list_separator = ':';
const std::string default_c = "/";
#endif

TEST(HostPathForm, WholePathsAndTheirDirectories) {
    for (const auto& c : cases) {
        EXPECT_EQ(os::is_whole_host_path(c.path), c.whole) << c.path;
        EXPECT_EQ(os::host_parent(c.path), c.parent) << c.path;
    }
}

TEST(HostPathForm, PathsInADirectoryAreJoinedByTheSystemsSeparator) {
    for (const auto& [directory, name, joined] : joins) EXPECT_EQ(os::host_join(directory, name), joined) << name;
}

TEST(HostPathForm, TheListSeparatorAndDriveC) {
    EXPECT_EQ(os::host_path_list_separator(), list_separator);
    EXPECT_EQ(os::default_c_drive_path(), default_c);
}

TEST(HostPathForm, PathsPassThroughFilesystemPathsByteForByte) {
    for (const std::string path : {"/srv/B\xc3\xb6 \xc3\xa4rd/\xe2\x82\xac.iso", "Bo\xce\xa9\xce\xbc/x"})
        EXPECT_EQ(os::host_path_text(os::host_path_object(path)), path) << path;
}

}  // namespace
