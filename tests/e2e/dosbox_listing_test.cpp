// The drives of a dosbox configuration as a DOS program under each emulator lists them, and
// as volswp finds them through that same configuration: for a directory drive and for a Joliet
// image, the same names, directories and sizes in every directory. The emulator runs headless
// with a batch file that lists each directory into a file on C:; volswp's side is its host
// layer (the names its paths match, and its built-in DIR), so this test has a binary of its own.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "dosbox_run.h"
#include "iso_authoring.h"
#include "platform/dos/host.h"
#include "platform/dos/inside/host_impl.h"
#include "platform/os/error_numbers.h"
#include "platform/shell/command_interpreter.h"

namespace {

namespace fs = std::filesystem;
using namespace dosbox_run;

// A directory the batch lists, as a DOS program names it, and the file on C: it lists it into.
struct Listed {
    const char* dos_path;
    const char* listing_file;
};

constexpr Listed board_directory = {"C:\\BOARD", "C_BOARD.TXT"};
constexpr Listed directory_root = {"D:\\", "D_ROOT.TXT"};
constexpr Listed directory_sub = {"D:\\SUB", "D_SUB.TXT"};
constexpr Listed image_root = {"E:\\", "E_ROOT.TXT"};
constexpr Listed image_sub = {"E:\\LONGDIRE", "E_LONG.TXT"};
constexpr Listed names_root = {"G:\\", "G_ROOT.TXT"};
constexpr Listed all_listed[] = {board_directory, directory_root, directory_sub, image_root, image_sub, names_root};

// Host names each emulator shows its own way (DOSBox-X's further long names and "_", staging's
// hidden names with a dot first, code page 437 under DOSBox-X, names it cannot show), each
// file of its own size.
const char* const names_each_shows_its_way[] = {"a.b.c",
                                                "x+y.txt",
                                                "a=b.txt",
                                                "a[1].txt",
                                                "semi;c.txt",
                                                "comma,x.txt",
                                                ".hidden",
                                                "..dots.txt",
                                                ".a.b",
                                                "a..b",
                                                "x.y.z.txt",
                                                "x y.txt",
                                                "a]b",
                                                "p|q.txt",
                                                "lt<gt>.x",
                                                "q\"uote",
                                                "col:on.txt",
                                                "notes.txt",
                                                "NOTES.TXT",
                                                "Collection Index 1995.txt",
                                                "Collection \xE2\x82\xAC 1995.txt",
                                                "Collection 1996.txt",
                                                "readme.first.txt",
                                                "caf\xC3\xA9.txt",
                                                "na\xC3\xAFve",
                                                "\xE6\x97\xA5\xE6\x9C\xAC.txt",
                                                "lat\xE9.txt",
                                                "\xC3\xB1",
                                                "\xC2\xBD.txt",
                                                "trail.",
                                                "ab.",
                                                "mixed.Tx",
                                                "semi;colon;long.name"};

// C: and D: are host directories, E: a Joliet image whose long names differ from its plain
// ISO 9660 ones (CollectionIndex.txt is COLLECTI.TXT, LongDirectoryName is LONGDIRE).
// Each emulator of the family lists them alike: dosbox 0.74, dosbox-staging and DOSBox-X.
// G: is a host directory of names each of them shows its own way; volswp reads the
// configuration by the rules of the emulator it runs under (VOLSWP_EMULATOR).
class DosboxListing : public ::testing::TestWithParam<names::Emulator> {
protected:
    fs::path root;
    fs::path conf;
    Emulator emulator;
    std::string emulator_messages;

    void SetUp() override {
        root = make_test_root("volswp-dosbox");
        ASSERT_FALSE(root.empty()) << "no temporary directory";
        fs::create_directories(root / "home");
        emulator = find_emulator(GetParam(), root / "home");
        if (!runnable(emulator)) return;
        ASSERT_NO_FATAL_FAILURE(lay_out_drives());
        write_configuration();

        const EmulatorRun run = run_headless(emulator, conf, root / "home");
        ASSERT_TRUE(run.finished) << emulator_hung(run.messages);
        ASSERT_EQ(run.exit_code, 0) << emulator.name << " failed; its messages:\n" << run.messages;
        emulator_messages = run.messages;
        RecordProperty("dosbox_seconds", std::to_string(run.seconds));
    }

    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    void lay_out_drives() {
        write_file(root / "c/BOARD/RA.BAT", "@echo off\r\nra -n1\r\n");
        write_file(root / "c/BOARD/CONFIG.RA", std::string(1234, 'x'));
        write_file(root / "d/README.TXT", "hello\r\n");
        write_file(root / "d/NOEXT", "no extension");
        write_file(root / "d/notes.txt", "abc");
        write_file(root / "d/Collection-Index.txt", "12345");
        write_file(root / "d/SUB/DEEP.DAT", std::string(2000, 'd'));
        fs::create_directories(root / "d/SUB/EMPTY");

        write_file(root / "tree/README.TXT", "r\r\n");
        write_file(root / "tree/notes.txt", "n");
        write_file(root / "tree/CollectionIndex.txt", std::string(4321, 'i'));
        write_file(root / "tree/LongDirectoryName/InnerFileWithLongName.dat", "inner");
        write_file(root / "tree/LongDirectoryName/Q.TXT", "q");
        fs::create_directories(root / "tree/LongDirectoryName/Nested Directory");
        std::size_t size = 1;
        for (const char* name : names_each_shows_its_way) write_file(root / "names" / name, std::string(size++, 'n'));
        ASSERT_EQ(media::make_iso_image(root / "tree", root / "disk.iso", "LISTED", media::IsoNames::joliet), "");
    }

    void write_configuration() {
        std::string batch = "@echo off\r\n";
        for (const Listed& d : all_listed)
            batch += std::string("dir ") + d.dos_path + " > C:\\" + d.listing_file + "\r\n";
        write_file(root / "c/LISTALL.BAT", batch);
        conf = root / "dosbox.conf";
        const auto quoted = [](const fs::path& p) { return "\"" + p.string() + "\""; };
        std::string text = emulator.conf_head + "[mixer]\nnosound=true\n\n[autoexec]\n";
        text += "mount c " + quoted(root / "c") + "\n";
        text += "mount d " + quoted(root / "d") + "\n";
        text += "imgmount e " + quoted(root / "disk.iso") + " -t iso\n";
        text += "mount g " + quoted(root / "names") + "\n";
        text += "c:\ncall LISTALL.BAT\nexit\n";
        write_file(conf, text);
    }

    dos::Host volswp_host() const {
        return dos::Host::from_parts({"VOLSWP_DOSBOX_CONF=" + conf.string(), "VOLSWP_EMULATOR=" + emulator.variable},
                                     (root / "c").string());
    }

    // The emulator's DIR of the directory, and volswp's built-in DIR there.
    std::pair<std::string, std::string> listings(const Listed& d) {
        const std::string emulator_text = read_file(root / "c" / d.listing_file);
        dos::Host host = volswp_host();
        fs::remove(root / "c/VOLSWP.LST");
        host.hold_messages();
        EXPECT_FALSE(shell::run_command(host, std::string("DIR ") + d.dos_path + ">VOLSWP.LST"));
        return {emulator_text, read_file(root / "c/VOLSWP.LST") + testing::PrintToString(host.release_messages())};
    }

    // The names volswp's paths match in the directory (`shown_by_dos_as` turns the host names
    // that DOS legitimately shows otherwise into what it shows), and the listing of volswp's
    // built-in DIR there, are what the emulator listed.
    void expect_listed_alike(const Listed& d, const std::map<std::string, std::string>& shown_by_dos_as = {}) {
        SCOPED_TRACE(d.dos_path);
        const std::string emulator_text = read_file(root / "c" / d.listing_file);
        ASSERT_NE(emulator_text.find(std::string("Directory of ") + d.dos_path), std::string::npos)
            << emulator.name << " listed no " << d.dos_path << ":\n"
            << emulator_text << "\nits messages:\n"
            << emulator_messages;
        const Listing emulator = parse_dir_output(emulator_text);
        ASSERT_FALSE(emulator.empty()) << emulator_text;

        dos::Host host = volswp_host();
        try {
            const dos::ResolvedPath directory = dos::resolve(host, d.dos_path);
            ASSERT_EQ(directory.kind, drives::EntryKind::directory) << "volswp finds no directory " << d.dos_path;
            Listing found;
            for (const drives::DriveEntry& e : directory.drive->list(directory.names)) {
                const auto shown = shown_by_dos_as.find(e.name);
                found.push_back(entry_text(shown == shown_by_dos_as.end() ? e.name : shown->second, e.directory,
                                           e.directory ? 0 : e.size));
            }
            std::sort(found.begin(), found.end());
            EXPECT_EQ(found, emulator) << "the entries volswp's paths find, against the emulator's DIR";
        } catch (const os::DosError& e) {
            ADD_FAILURE() << "volswp cannot list " << d.dos_path << ": error " << os::to_int(e.number);
        }

        fs::remove(root / "c/VOLSWP.LST");
        host.hold_messages();
        EXPECT_FALSE(shell::run_command(host, std::string("DIR ") + d.dos_path + ">VOLSWP.LST"));
        const std::string messages = testing::PrintToString(host.release_messages());
        const std::string own_text = read_file(root / "c/VOLSWP.LST");
        EXPECT_EQ(parse_dir_output(own_text), emulator) << "volswp's built-in DIR, against the emulator's:\n"
                                                        << own_text << messages;
    }
};

TEST_P(DosboxListing, ADirectoryDriveHoldsTheFilesTheEmulatorListsThere) {
    // DOS shows every host name upper case, and a long one as a short form that volswp's DIR
    // gives too; volswp's paths match the host's own names, in any case.
    const std::map<std::string, std::string> shown_by_dos_as = {{"notes.txt", "NOTES.TXT"},
                                                                {"Collection-Index.txt", "COLLEC~1.TXT"}};
    expect_listed_alike(board_directory);
    expect_listed_alike(directory_root, shown_by_dos_as);
    expect_listed_alike(directory_sub);
}

// The names differ from one emulator to the next: volswp's DIR lists the emulator's own, and
// each name it shows that a probe path can hold finds the file of the size it shows.
TEST_P(DosboxListing, HostNamesAreTheOnesThisEmulatorShows) {
    const auto [emulator_text, own_text] = listings(names_root);
    const Listing emulator_listing = parse_dir_output(emulator_text);
    ASSERT_GE(emulator_listing.size(), 20U) << emulator_text << "\nits messages:\n" << emulator_messages;
    EXPECT_EQ(parse_dir_output(own_text), emulator_listing) << emulator_text << "\nvolswp's:\n" << own_text;

    const dos::Host host = volswp_host();
    const auto typed = [](unsigned char c) {
        return std::isalnum(c) || c >= 0x80 ||
               std::string_view("~_.!#$%&'()-@^{}").find(static_cast<char>(c)) != std::string_view::npos;
    };
    std::size_t probed = 0;
    for (const std::string& entry : emulator_listing) {
        const std::string name = entry.substr(0, entry.rfind(' '));
        if (!std::all_of(name.begin(), name.end(), typed)) continue;
        const std::uint64_t size = std::stoull(entry.substr(entry.rfind(' ') + 1));
        try {
            const dos::ResolvedPath found = dos::resolve(host, "G:\\" + name);
            ASSERT_EQ(found.kind, drives::EntryKind::file) << name << " is no file to volswp";
            EXPECT_EQ(found.drive->open(found.names, drives::OpenFor::reading)->size(), size)
                << name << " finds another file than the emulator shows";
            ++probed;
        } catch (const os::DosError& e) {
            ADD_FAILURE() << "G:\\" << name << ": error " << os::to_int(e.number);
        }
    }
    EXPECT_GE(probed, 10U) << emulator_text;
}

TEST_P(DosboxListing, AJolietImageHoldsThePlainNamesTheEmulatorListsThere) {
    expect_listed_alike(image_root);
    expect_listed_alike(image_sub);
}

INSTANTIATE_TEST_SUITE_P(Emulators, DosboxListing,
                         ::testing::Values(names::Emulator::dosbox_074, names::Emulator::dosbox_staging_082,
                                           names::Emulator::dosbox_x),
                         [](const ::testing::TestParamInfo<names::Emulator>& info) {
                             return std::string(names::emulator_test_name(info.param));
                         });

namespace long_names {

// One entry of the emulator's DIR: its DOS name ("COLLEC~1.TXT"), whether it is a directory,
// and its size. A name over 8 characters without a dot (an ISO name the emulator cuts to 12)
// runs into the columns after it, as does a long extension.
struct Shown {
    std::string name;
    bool directory = false;
    std::uint64_t size = 0;
};

std::vector<Shown> entries_of(const std::string& listing) {
    // The emulator writes the hour without a leading zero (" 0:06" after midnight).
    static const std::regex dated(R"(.* [0-9]{2}-[0-9]{2}-[0-9]{4} +[0-9]{1,2}:[0-9]{2}\r?)");
    const auto trimmed = [](std::string s) { return s.erase(s.find_last_not_of(' ') + 1); };
    std::vector<Shown> shown;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        if (!std::regex_match(line, dated) || line.size() < 13) continue;
        std::string name, rest;
        if (line[8] == ' ') {
            // An extension over 3 characters (an ISO name of level 4) runs on too.
            const std::size_t end = std::max<std::size_t>(12, line.find(' ', 9));
            name = trimmed(line.substr(0, 8));
            if (const std::string extension = trimmed(line.substr(9, end - 9)); !extension.empty())
                name += "." + extension;
            rest = line.substr(end);
        } else {
            name = line.substr(0, line.find("  "));
            rest = line.substr(name.size());
        }
        if (name == "." || name == "..") continue;
        std::istringstream fields(rest);
        std::string size;
        fields >> size;
        std::erase(size, ',');
        const bool directory = size == "<DIR>";
        shown.push_back({name, directory, directory ? 0 : std::stoull(size)});
    }
    return shown;
}

// Runs a program to its end; "" when it succeeds, else what failed.
std::string run_program(std::vector<std::string> args) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return args.front() + " failed";
    return "";
}

// What a DOS program there lists, DIR into a file on C: each, beside the drive it lists.
struct ListedDrive {
    std::string dos_path;
    std::string listing_file;
};

// D: is a directory of long host names; E: to H: are images of long ISO 9660 names made with
// -l, -l -J, -relaxed-filenames -l and level 4.
class DosboxLongNames : public ::testing::Test {
protected:
    fs::path root;
    // The emulator itself lists nothing inside a directory of a long ISO name.
    std::vector<ListedDrive> listed = {{"D:\\", "D.TXT"}, {"D:\\LONGDI~1", "D_SUB.TXT"},
                                       {"E:\\", "E.TXT"}, {"F:\\", "F.TXT"},
                                       {"G:\\", "G.TXT"}, {"H:\\", "H.TXT"}};

    void SetUp() override {
        root = make_test_root("volswp-long");
        ASSERT_FALSE(root.empty()) << "no temporary directory";
        const std::string dosbox = find_on_path("dosbox");
        ASSERT_FALSE(dosbox.empty()) << "dosbox not found on PATH: install Debian's package dosbox";
        // Each file of its own size, so that a name found is known to be the file shown.
        std::size_t size = 1;
        const auto file = [&](const fs::path& path) { write_file(path, std::string(size++, 'x')); };
        for (const char* name : {"Collection Index 1995.txt", "Collection Index 1996.txt", "readme.first.txt",
                                 "a b.txt", "longfilename.text", "Collectible.txt", "notes.txt", ".profile",
                                 "archive.tar.gz", "Collection.notes", "a.b.c", "x+y.txt", "trail."})
            file(root / "long" / name);
        // Past nine names of one start the emulator's numbers repeat and skip.
        for (int i = 1; i <= 11; ++i) file(root / "long" / ("Volume " + std::to_string(i) + " of the set.txt"));
        file(root / "long/Long Directory Name/Inner File Name.txt");
        file(root / "long/Long Directory Name/short.txt");
        for (const char* name : {"COLLECTION_INDEX_1995.TXT", "LONGFILENAME.TEXT", "README_FIRST.TXT", "SHORT.TXT",
                                 "readme.first.txt", "a b.txt"})
            file(root / "tree" / name);
        file(root / "tree/LONG_DIRECTORY_NAME/INNER_FILE_NAME.DATA");
        const std::vector<std::vector<std::string>> kinds = {
            {"-l"}, {"-l", "-J"}, {"-relaxed-filenames", "-l"}, {"-iso-level", "4"}};
        for (std::size_t i = 0; i < kinds.size(); ++i) {
            std::vector<std::string> args = {"genisoimage", "-quiet", "-V", "LONG"};
            args.insert(args.end(), kinds[i].begin(), kinds[i].end());
            args.insert(args.end(),
                        {"-o", (root / ("image" + std::to_string(i) + ".iso")).string(), (root / "tree").string()});
            ASSERT_EQ(run_program(args), "");
        }

        std::string batch = "@echo off\r\n";
        for (const ListedDrive& d : listed) batch += "dir " + d.dos_path + " > C:\\" + d.listing_file + "\r\n";
        write_file(root / "c/LISTALL.BAT", batch);
        std::string text = "[mixer]\nnosound=true\n\n[autoexec]\n";
        text += "mount c \"" + (root / "c").string() + "\"\n";
        text += "mount d \"" + (root / "long").string() + "\"\n";
        for (std::size_t i = 0; i < kinds.size(); ++i)
            text += std::string("imgmount ") + static_cast<char>('e' + i) + " \"" +
                    (root / ("image" + std::to_string(i) + ".iso")).string() + "\" -t iso\n";
        text += "c:\ncall LISTALL.BAT\nexit\n";
        write_file(root / "dosbox.conf", text);
        fs::create_directories(root / "home");
        const EmulatorRun run = run_headless(dosbox, root / "dosbox.conf", root / "home");
        ASSERT_TRUE(run.finished) << emulator_hung(run.messages);
    }

    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

TEST_F(DosboxLongNames, EveryNameTheEmulatorShowsIsAProbePathToTheSameFile) {
    const dos::Host host =
        dos::Host::from_parts({"VOLSWP_DOSBOX_CONF=" + (root / "dosbox.conf").string()}, (root / "c").string());
    for (const ListedDrive& d : listed) {
        SCOPED_TRACE(d.dos_path);
        const std::string listing = read_file(root / "c" / d.listing_file);
        const std::vector<Shown> shown = entries_of(listing);
        ASSERT_GE(shown.size(), 2U) << "the emulator listed no entries:\n" << listing;
        for (const Shown& s : shown) {
            // Where the emulator shows one name for several entries, its size is one of theirs.
            std::vector<std::uint64_t> sizes;
            for (const Shown& other : shown)
                if (other.name == s.name) sizes.push_back(other.size);
            const std::string path = d.dos_path + (d.dos_path.ends_with('\\') ? "" : "\\") + s.name;
            try {
                const dos::ResolvedPath found = dos::resolve(host, path);
                if (found.kind != (s.directory ? drives::EntryKind::directory : drives::EntryKind::file)) {
                    ADD_FAILURE() << path << " is not found as what the emulator shows";
                    continue;
                }
                if (s.directory) continue;
                const std::uint64_t size = found.drive->open(found.names, drives::OpenFor::reading)->size();
                EXPECT_NE(std::find(sizes.begin(), sizes.end(), size), sizes.end())
                    << path << " finds a file of " << size << " bytes, another than the emulator shows";
            } catch (const os::DosError& e) {
                ADD_FAILURE() << path << ": error " << os::to_int(e.number);
            }
        }
    }
}

TEST_F(DosboxLongNames, TheBuiltInDirListsADirectoryOfLongNamesAsTheEmulatorDoes) {
    dos::Host host =
        dos::Host::from_parts({"VOLSWP_DOSBOX_CONF=" + (root / "dosbox.conf").string()}, (root / "c").string());
    for (const ListedDrive& d : listed) {
        if (!d.dos_path.starts_with("D:")) continue;
        SCOPED_TRACE(d.dos_path);
        host.hold_messages();
        EXPECT_FALSE(shell::run_command(host, "DIR " + d.dos_path + ">C:\\VOLSWP.LST"));
        const std::string messages = testing::PrintToString(host.release_messages());
        const std::string own = read_file(root / "c/VOLSWP.LST");
        const Listing emulator = parse_dir_output(read_file(root / "c" / d.listing_file));
        ASSERT_FALSE(emulator.empty());
        EXPECT_EQ(parse_dir_output(own), emulator) << own << messages;
    }
}

}  // namespace long_names

}  // namespace
