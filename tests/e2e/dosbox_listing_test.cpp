// The drives of a dosbox configuration as a DOS program under Debian's dosbox lists them, and
// as volswp finds them through that same configuration: for a directory drive and for a Joliet
// image, the same names, directories and sizes in every directory. The emulator runs headless
// with a batch file that lists each directory into a file on C:; volswp's side is its host
// layer (the names its paths match, and its built-in DIR), so this test has a binary of its own.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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
#include "platform/dos/host_impl.h"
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
constexpr Listed all_listed[] = {board_directory, directory_root, directory_sub, image_root, image_sub};

// C: and D: are host directories, E: a Joliet image whose long names differ from its plain
// ISO 9660 ones (CollectionIndex.txt is COLLECTI.TXT, LongDirectoryName is LONGDIRE).
class DosboxListing : public ::testing::Test {
protected:
    fs::path root;
    fs::path conf;
    std::string emulator_messages;

    void SetUp() override {
        const char* tmp = std::getenv("TMPDIR");
        std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/volswp-dosbox-XXXXXX";
        ASSERT_NE(::mkdtemp(templ.data()), nullptr);
        root = templ;
        const std::string dosbox = find_on_path("dosbox");
        ASSERT_FALSE(dosbox.empty())
            << "dosbox not found on PATH: install Debian's package dosbox (tools/install-deps installs what the "
               "tests need)";
        ASSERT_NO_FATAL_FAILURE(lay_out_drives());
        write_configuration();

        fs::create_directories(root / "home");
        const EmulatorRun run = run_headless(dosbox, conf, root / "home", std::chrono::seconds(30));
        ASSERT_TRUE(run.finished) << "dosbox did not exit within 30 s; its messages:\n" << run.messages;
        ASSERT_EQ(run.exit_code, 0) << "dosbox failed; its messages:\n" << run.messages;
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
        ASSERT_EQ(media::make_iso_image(root / "tree", root / "disk.iso", "LISTED", media::IsoNames::joliet), "");
    }

    void write_configuration() {
        std::string batch = "@echo off\r\n";
        for (const Listed& d : all_listed)
            batch += std::string("dir ") + d.dos_path + " > C:\\" + d.listing_file + "\r\n";
        write_file(root / "c/LISTALL.BAT", batch);
        conf = root / "dosbox.conf";
        const auto quoted = [](const fs::path& p) { return "\"" + p.string() + "\""; };
        std::string text = "[mixer]\nnosound=true\n\n[autoexec]\n";
        text += "mount c " + quoted(root / "c") + "\n";
        text += "mount d " + quoted(root / "d") + "\n";
        text += "imgmount e " + quoted(root / "disk.iso") + " -t iso\n";
        text += "c:\ncall LISTALL.BAT\nexit\n";
        write_file(conf, text);
    }

    dos::Host volswp_host() const {
        return dos::Host::from_parts({"VOLSWP_DOSBOX_CONF=" + conf.string()}, (root / "c").string());
    }

    // The names volswp's paths match in the directory (`shown_by_dos_as` turns the host names
    // that DOS legitimately shows otherwise into what it shows), and the listing of volswp's
    // built-in DIR there, are what the emulator listed.
    void expect_listed_alike(const Listed& d, const std::map<std::string, std::string>& shown_by_dos_as = {}) {
        SCOPED_TRACE(d.dos_path);
        const std::string emulator_text = read_file(root / "c" / d.listing_file);
        ASSERT_NE(emulator_text.find(std::string("Directory of ") + d.dos_path), std::string::npos)
            << "dosbox listed no " << d.dos_path << ":\n"
            << emulator_text << "\ndosbox's messages:\n"
            << emulator_messages;
        const Listing emulator = parse_dir_output(emulator_text);
        ASSERT_FALSE(emulator.empty()) << emulator_text;

        dos::Host host = volswp_host();
        try {
            const dos::ResolvedPath directory = dos::resolve(host, d.dos_path);
            ASSERT_EQ(directory.kind, dos::EntryKind::directory) << "volswp finds no directory " << d.dos_path;
            Listing found;
            for (const dos::DriveEntry& e : directory.drive->list(directory.names)) {
                const auto shown = shown_by_dos_as.find(e.name);
                found.push_back(entry_text(shown == shown_by_dos_as.end() ? e.name : shown->second, e.directory,
                                           e.directory ? 0 : e.size));
            }
            std::sort(found.begin(), found.end());
            EXPECT_EQ(found, emulator) << "the entries volswp's paths find, against dosbox's DIR";
        } catch (const dos::DosError& e) {
            ADD_FAILURE() << "volswp cannot list " << d.dos_path << ": error " << e.number;
        }

        fs::remove(root / "c/VOLSWP.LST");
        host.hold_messages();
        dos::run_command(host, std::string("DIR ") + d.dos_path + ">VOLSWP.LST");
        const std::string messages = host.release_messages();
        const std::string own_text = read_file(root / "c/VOLSWP.LST");
        EXPECT_EQ(parse_dir_output(own_text), emulator) << "volswp's built-in DIR, against dosbox's:\n"
                                                        << own_text << messages;
    }
};

TEST_F(DosboxListing, ADirectoryDriveHoldsTheFilesTheEmulatorListsThere) {
    // DOS shows every host name upper case, and a long one as a short form that volswp's DIR
    // gives too; volswp's paths match the host's own names, in any case.
    const std::map<std::string, std::string> shown_by_dos_as = {{"notes.txt", "NOTES.TXT"},
                                                                {"Collection-Index.txt", "COLLEC~1.TXT"}};
    expect_listed_alike(board_directory);
    expect_listed_alike(directory_root, shown_by_dos_as);
    expect_listed_alike(directory_sub);
}

TEST_F(DosboxListing, AJolietImageHoldsThePlainNamesTheEmulatorListsThere) {
    expect_listed_alike(image_root);
    expect_listed_alike(image_sub);
}

}  // namespace
