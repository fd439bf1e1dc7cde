/*
 * Checks how two DOS listings are read: the lines of SET, which give the system and home
 * directories, and those of ATTRIB, which give the path of the control file. Both functions take
 * lines already split, so the tables need no files or drives.
 */
#include "setup/environment.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using setup::control_file_from_listing;
using setup::directories_from_listing;

TEST(EnvironmentListing, DirectoriesFromSetLines) {
    struct Case {
        std::vector<std::string> lines;
        std::string system, home;
    };
    // The variable's name must start the line and be whole, in either case. The last setting wins,
    // the value runs from the first equals sign with its blanks kept, and it comes back in
    // capitals. A case needs at least one line, as the failure message uses the first.
    const std::vector<Case> cases = {
        {{"PATH=C:\\DOS", "RA=C:\\RA", "VOLSWP=C:\\UTIL"}, "C:\\RA", "C:\\UTIL"},
        {{"ra=c:\\bbs"}, "C:\\BBS", ""},
        {{"RAM=c:\\x", " RA=C:\\Y", "XRA=C:\\Z"}, "", ""},
        {{"RA=C:\\A", "RA=C:\\B"}, "C:\\B", ""},
        {{"RA= C:\\RA ", "volswp=c:\\util\\"}, " C:\\RA ", "C:\\UTIL\\"},
        {{"RA=", "VOLSWP="}, "", ""},
        {{"RA=A=B"}, "A=B", ""},
    };
    for (const auto& t : cases) {
        const auto d = directories_from_listing(t.lines);
        EXPECT_EQ(d.system, t.system) << t.lines.front();
        EXPECT_EQ(d.home, t.home) << t.lines.front();
    }
}

TEST(AttribListing, FirstLineEndingInTheFileNameGivesItsPath) {
    struct Case {
        std::vector<std::string> lines;
        std::optional<std::string> path;
    };
    // The first eight characters are dropped, so a bare VOLSWP.CTL leaves TL. The file name
    // matches in either case, but the path keeps its letters as listed.
    const std::vector<Case> cases = {
        {{"  A  R     C:\\BBS\\VOLSWP.CTL"}, "C:\\BBS\\VOLSWP.CTL"},
        {{"A       C:\\BBS\\volswp.ctl"}, "C:\\BBS\\volswp.ctl"},
        {{"A       C:\\ONE\\VOLSWP.CTL", "A       C:\\TWO\\VOLSWP.CTL"}, "C:\\ONE\\VOLSWP.CTL"},
        {{"File not found - C:\\VOLSWP.CTL.BAK", "A       C:\\TWO\\VOLSWP.CTL"}, "C:\\TWO\\VOLSWP.CTL"},
        {{}, std::nullopt},
        {{"A       C:\\BBS\\VOLSWP.CTX"}, std::nullopt},
        {{"VOLSWP.CTL"}, "TL"},
    };
    for (const auto& t : cases) EXPECT_EQ(control_file_from_listing(t.lines), t.path);

    // A path already found empty is passed over for the next one listed.
    const std::vector<std::string> two = {"A       C:\\ONE\\VOLSWP.CTL", "A       C:\\TWO\\VOLSWP.CTL"};
    EXPECT_EQ(control_file_from_listing(two, {"C:\\ONE\\VOLSWP.CTL"}), "C:\\TWO\\VOLSWP.CTL");
    EXPECT_EQ(control_file_from_listing(two, {"C:\\ONE\\VOLSWP.CTL", "C:\\TWO\\VOLSWP.CTL"}), std::nullopt);
}

}  // namespace
