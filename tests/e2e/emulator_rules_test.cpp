// What each emulator of the DOSBox family makes of a mount line, judged by the emulator itself:
// a table of line forms with, for dosbox 0.74, dosbox-staging 0.82 and DOSBox-X, whether the
// line gives a drive, checked against what each one's DIR lists, and the names each shows for
// the same host names. These are the facts volswp's rules for each emulator rest on. One emulator run takes every form
// of a table: each form mounts E:, the batch lists E: into a file on C:, unmounts it and lists it again (so that a form
// never sees the drive of the one before).
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dosbox_run.h"
#include "iso_authoring.h"

namespace {

namespace fs = std::filesystem;
using namespace dosbox_run;

// The emulators as the columns of the tables.
enum Column { dosbox_074, staging_082, dosbox_x };

struct LineForm {
    std::string line;  // ROOT stands for the test's directory
    bool drive[3];     // whether the emulator of each column gives E: for it
};

std::string rooted(const fs::path& root, std::string text) {
    for (std::size_t at = text.find("ROOT"); at != std::string::npos; at = text.find("ROOT", at))
        text.replace(at, 4, root.string());
    return text;
}

struct Judge {
    names::Emulator kind;
    Column column;
};

const char* judge_name_of(Column column) {
    constexpr const char* column_names[] = {"dosbox_074", "dosbox_staging_082", "dosbox_x"};
    return column_names[column];
}

class EmulatorRules : public ::testing::TestWithParam<Judge> {
protected:
    fs::path root;
    Emulator emulator;

    void SetUp() override {
        root = make_test_root("volswp-rules");
        ASSERT_FALSE(root.empty()) << "no temporary directory";
        fs::create_directories(root / "home");
        emulator = find_emulator(GetParam().kind, root / "home");
        if (!runnable(emulator)) return;
        // The directory drive holds ONE.TXT, the image A.TXT: a listing tells which it is.
        write_file(root / "dirs/one/ONE.TXT", "1");
        write_file(root / "tree_a/A.TXT", "a");
        fs::create_directories(root / "c");
        ASSERT_EQ(media::make_iso_image(root / "tree_a", root / "a.iso", "DISK_A", media::IsoNames::plain), "");
    }

    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    // Runs the emulator on a configuration whose [autoexec] holds these lines, after C:.
    void run(const std::string& autoexec) {
        const fs::path conf = root / "dosbox.conf";
        write_file(conf, emulator.conf_head + "[mixer]\nnosound=true\n\n[autoexec]\nmount c " + (root / "c").string() +
                             "\n" + autoexec + "exit\n");
        const EmulatorRun run = run_headless(emulator, conf, root / "home", root);
        ASSERT_TRUE(run.finished) << emulator_hung(run.messages);
        RecordProperty("emulator_seconds", std::to_string(run.seconds));
    }

    // The names at the root of the drive a listing file on C: shows; false when it shows none.
    bool listed(const std::string& file, std::vector<std::string>& names) {
        const std::string text = read_file(root / "c" / file);
        names.clear();
        for (const std::string& entry : parse_dir_output(text)) names.push_back(entry.substr(0, entry.find(' ')));
        return text.find("Directory of") != std::string::npos;
    }
};

TEST_P(EmulatorRules, EachLineFormGivesADriveWhereTheEmulatorMountsIt) {
    const std::vector<LineForm> forms = {
        {"imgmount e ROOT/a.iso -t iso", {true, true, true}},
        {"imgmount e ROOT/a.iso -t iso -ro", {false, true, true}},
        {"imgmount e ROOT/a.iso -t iso -ide", {false, true, true}},
        {"imgmount e ROOT/a.iso -t ISO", {false, false, true}},
        {"imgmount e ROOT/a.iso -t iso -label X", {false, false, true}},
        {"imgmount e ROOT/a.iso", {false, false, true}},
        // 0.82 takes neither a directory as a CD image nor an image on a mount line (later ones do).
        {"imgmount e ROOT/dirs/one -t iso", {false, false, false}},
        {"mount e ROOT/dirs/one -u", {true, true, true}},
        // "mount L -u" unmounts under DOSBox-X only (0.82 keeps the drive).
        {"mount e ROOT/dirs/one\nmount e -u", {true, true, false}},
        {"mount e ROOT/dirs/one -t cdrom", {true, true, true}},
        {"mount e ROOT/dirs/one -ro", {true, true, true}},
        {"mount e ROOT/a.iso", {false, false, false}},
    };
    std::string autoexec;
    for (std::size_t i = 0; i < forms.size(); ++i) {
        const std::string n = std::to_string(i);
        autoexec += rooted(root, forms[i].line) + "\nc:\ndir e:\\ > C:\\F" + n + ".TXT\nmount -u e\nimgmount -u e\n" +
                    "dir e:\\ > C:\\U" + n + ".TXT\n";
    }
    ASSERT_NO_FATAL_FAILURE(run(autoexec));
    for (std::size_t i = 0; i < forms.size(); ++i) {
        SCOPED_TRACE(emulator.name + ": " + forms[i].line);
        std::vector<std::string> names;
        const bool drive = listed("F" + std::to_string(i) + ".TXT", names);
        EXPECT_EQ(drive, forms[i].drive[GetParam().column])
            << "the emulator's DIR lists E: as:\n"
            << read_file(root / "c" / ("F" + std::to_string(i) + ".TXT"));
        if (drive) {
            const bool image = forms[i].line.find(".iso") != std::string::npos;
            EXPECT_EQ(names, std::vector<std::string>{image ? "A.TXT" : "ONE.TXT"}) << "another drive than the line's";
        }
        EXPECT_FALSE(listed("U" + std::to_string(i) + ".TXT", names)) << "E: stayed mounted after mount -u e";
    }
}

// Image after image on the letters from D:, each with -t iso: the CD drives an emulator takes.
TEST_P(EmulatorRules, CdDrivesUpToTheEmulatorsLimit) {
    const std::string letters = "DEFGHIJKLMNOPQRS";
    std::string autoexec;
    for (const char letter : letters)
        autoexec += std::string("imgmount ") + letter + " " + (root / "a.iso").string() + " -t iso\n";
    autoexec += "c:\n";
    for (const char letter : letters) autoexec += std::string("dir ") + letter + ":\\ > C:\\" + letter + ".TXT\n";
    ASSERT_NO_FATAL_FAILURE(run(autoexec));
    const std::size_t limit = GetParam().column == dosbox_x ? 15 : 7;
    for (std::size_t i = 0; i < letters.size(); ++i) {
        std::vector<std::string> names;
        EXPECT_EQ(listed(std::string(1, letters[i]) + ".TXT", names), i < limit)
            << emulator.name << ", CD drive " << i + 1 << " at " << letters[i] << ":";
    }
}

// Host names in one directory, each file of its own size, and the name each emulator's DIR shows
// for it ("" where it shows none).
TEST_P(EmulatorRules, HostNamesAsEachEmulatorShowsThem) {
    const struct {
        std::string host;
        std::string shown[3];
    } names[] = {
        {"NOTES.TXT", {"NOTES.TXT", "NOTES.TXT", "NOTES.TXT"}},
        {"lower.txt", {"LOWER.TXT", "LOWER.TXT", "LOWER.TXT"}},
        {"Collection Index.txt", {"COLLEC~1.TXT", "COLLEC~1.TXT", "COLLEC~1.TXT"}},
        {"longfilename.text", {"LONGFI~1.TEX", "LONGFI~1.TEX", "LONGFI~1.TEX"}},
        {"archive.tar.gz", {"ARCHIV~1.GZ", "ARCHIV~1.GZ", "ARCHIV~1.GZ"}},
        {"a.b.c", {"A.B.C", "A.B.C", "A~1.C"}},
        {"x+y.txt", {"X+Y.TXT", "X+Y.TXT", "X_Y~1.TXT"}},
        {"p=q.txt", {"P=Q.TXT", "P=Q.TXT", "P_Q~1.TXT"}},
        {".profile", {"PROFIL~1", "", "PROFIL~1"}},
        {"trail.", {"TRAIL", "TRAIL", "TRAIL"}},
    };
    std::size_t size = 1;
    for (const auto& n : names) write_file(root / "names" / n.host, std::string(size++, 'x'));
    ASSERT_NO_FATAL_FAILURE(run("mount d " + (root / "names").string() + "\nc:\ndir d:\\ > C:\\D.TXT\n"));
    const std::string listing = read_file(root / "c/D.TXT");
    std::map<std::uint64_t, std::string> by_size;
    for (const std::string& entry : parse_dir_output(listing)) {
        const std::size_t space = entry.rfind(' ');
        by_size[std::stoull(entry.substr(space + 1))] = entry.substr(0, space);
    }
    ASSERT_FALSE(by_size.empty()) << listing;
    size = 1;
    for (const auto& n : names) {
        const auto shown = by_size.find(size++);
        EXPECT_EQ(shown == by_size.end() ? "" : shown->second, n.shown[GetParam().column])
            << emulator.name << ", the host's " << n.host << ":\n"
            << listing;
    }
}

void PrintTo(const Judge& judge, std::ostream* out) { *out << judge_name_of(judge.column); }

std::string judge_name(const ::testing::TestParamInfo<Judge>& info) { return judge_name_of(info.param.column); }

INSTANTIATE_TEST_SUITE_P(Emulators, EmulatorRules,
                         ::testing::Values(Judge{names::Emulator::dosbox_074, dosbox_074},
                                           Judge{names::Emulator::dosbox_staging_082, staging_082},
                                           Judge{names::Emulator::dosbox_x, dosbox_x}),
                         judge_name);

}  // namespace
