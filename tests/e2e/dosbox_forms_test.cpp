// The mount and imgmount lines of a dosbox configuration, form by form: volswp's drive map,
// by the rules of the emulator VOLSWP_EMULATOR names, has a drive at a letter exactly when that
// emulator (Debian's dosbox 0.74, dosbox-staging 0.82 or DOSBox-X), run headless on the same
// configuration, has one there, and it is the same drive (the same names at its root); a line
// that gives no drive is named in volswp's notes. Each emulator run takes many forms at once,
// one letter each, and its batch lists every letter with DIR into a file on C: (a letter DIR
// cannot list is no drive).
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dosbox_run.h"
#include "iso_authoring.h"
#include "platform/dos/drive_map.h"
#include "platform/dos/host.h"
#include "platform/dos/inside/host_impl.h"
#include "platform/os/error_numbers.h"

namespace {

namespace fs = std::filesystem;
using namespace dosbox_run;

// A line of the configuration's [autoexec] and the letter it is about; ROOT stands for the
// test's directory. Relative paths are from the configuration's directory, ROOT/conf, where
// the emulator is started.
struct Form {
    // Upper case even where the line says "mount d": this letter is looked up in a map keyed by
    // volswp's own letters, which index its drives from 'A'.
    char letter;
    // Exactly one line of text, because notes are matched by line number and a line break here
    // would shift the forms after it.
    std::string line;
    // The text after "<conf> line N: ", compared whole and without replacing ROOT. Left empty, the
    // wording is not checked.
    std::string note = {};  // what volswp's note of the line says, when it matters
};

// Replaces the placeholder wherever it stands, so ROOT/dirs/one becomes a full path under the
// test's directory. The search goes on from the start of the inserted path, so that path must not
// contain ROOT itself.
std::string rooted(const fs::path& root, std::string text) {
    for (std::size_t at = text.find("ROOT"); at != std::string::npos; at = text.find("ROOT", at))
        text.replace(at, 4, root.string());
    return text;
}

// Changes ASCII letters alone, whatever the locale. It brings volswp's names to the upper case of
// the emulator's listing before the two sets are compared.
std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

class DosboxForms : public ::testing::TestWithParam<names::Emulator> {
protected:
    fs::path root;
    Emulator emulator;

    void SetUp() override {
        root = make_test_root("volswp-forms");
        ASSERT_FALSE(root.empty()) << "no temporary directory";
        fs::create_directories(root / "home");
        emulator = find_emulator(GetParam(), root / "home");
        if (!runnable(emulator)) return;
        // Every drive holds a file named after it, so that a listing tells which drive it is.
        write_file(root / "dirs/one/ONE.TXT", "1");
        write_file(root / "dirs/two words/TWO.TXT", "2");
        write_file(root / "conf/rel/REL.TXT", "r");
        write_file(root / "tree_a/A.TXT", "a");
        write_file(root / "tree_b/B.TXT", "b");
        fs::create_directories(root / "c");
        fs::create_directories(root / "isos");
        fs::create_directories(root / "home");
        ASSERT_EQ(media::make_iso_image(root / "tree_a", root / "isos/a.iso", "DISK_A", media::IsoNames::plain), "");
        ASSERT_EQ(media::make_iso_image(root / "tree_b", root / "isos/b.iso", "DISK_B", media::IsoNames::plain), "");
        ASSERT_EQ(media::make_iso_image(root / "tree_b", root / "conf/rel.iso", "DISK_R", media::IsoNames::plain), "");
    }

    void TearDown() override {
        // With an error code, a failed removal doesn't throw out of the teardown.
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    // The names at the root of each letter the emulator can list, upper case.
    std::map<char, std::set<std::string>> emulator_drives(const std::vector<Form>& forms, const fs::path& conf) {
        std::set<char> letters;
        std::string text =
            emulator.conf_head + "[mixer]\nnosound=true\n\n[autoexec]\nmount c " + (root / "c").string() + "\n";
        for (const Form& f : forms) {
            text += rooted(root, f.line) + "\n";
            letters.insert(f.letter);
        }
        text += "c:\n";
        for (const char letter : letters) text += std::string("dir ") + letter + ":\\ > C:\\" + letter + ".TXT\n";
        text += "exit\n";
        write_file(conf, text);
        const EmulatorRun run = run_headless(emulator, conf, root / "home", root / "conf");
        EXPECT_TRUE(run.finished) << emulator_hung(run.messages);
        std::map<char, std::set<std::string>> drives;
        for (const char letter : letters) {
            const std::string listing = read_file(root / "c" / (std::string(1, letter) + ".TXT"));
            if (listing.find("Directory of") == std::string::npos) continue;
            std::set<std::string>& names = drives[letter];
            for (const std::string& entry : parse_dir_output(listing)) names.insert(entry.substr(0, entry.find(' ')));
        }
        return drives;
    }

    // The notes' texts are 0.74's; under another emulator only their places are held. The
    // forms volswp is known to read otherwise than this emulator are left out of its run.
    void expect_same_map(std::vector<Form> forms) {
        const fs::path conf = root / "conf/dosbox.conf";
        const std::size_t first_line = emulator.conf_head.empty() ? 6 : 10;
        const std::map<char, std::set<std::string>> listed = emulator_drives(forms, conf);

        const dos::Host host =
            dos::Host::from_parts({"VOLSWP_DOSBOX_CONF=" + conf.string(), "HOME=" + (root / "home").string(),
                                   "VOLSWP_EMULATOR=" + emulator.variable},
                                  (root / "conf").string());
        ASSERT_EQ(dos::configuration_problem(host), std::nullopt);
        const std::vector<std::string> notes = dos::configuration_notes(host);
        std::map<char, std::set<std::string>> volswp;
        for (const dos::DriveStatus& s : dos::drive_map(host)) {
            if (s.letter == 'C') continue;
            std::set<std::string>& names = volswp[s.letter];
            try {
                for (const std::string& name : host.impl().drive(s.letter)->names({})) names.insert(upper(name));
            } catch (const os::DosError& e) {
                names.insert("(error " + std::to_string(os::to_int(e.number)) + ")");
            }
        }
        for (std::size_t i = 0; i < forms.size(); ++i) {
            if (forms[i].note.empty() || GetParam() != names::Emulator::dosbox_074) continue;
            const std::string note = conf.string() + " line " + std::to_string(i + first_line) + ": " + forms[i].note;
            EXPECT_NE(std::find(notes.begin(), notes.end(), note), notes.end()) << note;
        }
        std::set<char> letters;
        for (const Form& f : forms) letters.insert(f.letter);
        for (const char letter : letters) {
            std::string lines;
            for (std::size_t i = 0; i < forms.size(); ++i)
                if (forms[i].letter == letter)
                    lines += "\n  line " + std::to_string(i + first_line) + ": " + forms[i].line;
            SCOPED_TRACE(emulator.name + ", " + std::string(1, letter) + ":" + lines);
            const auto e = listed.find(letter);
            const auto v = volswp.find(letter);
            ASSERT_EQ(v != volswp.end(), e != listed.end()) << "volswp has a drive here, the emulator has none, or "
                                                               "the other way round";
            if (e != listed.end()) {
                EXPECT_EQ(v->second, e->second) << "another drive than the emulator's";
                continue;
            }
            // A mount that gives no drive is named, with its place, in what --drives says.
            const std::size_t last = [&] {
                std::size_t at = 0;
                for (std::size_t i = 0; i < forms.size(); ++i)
                    if (forms[i].letter == letter) at = i;
                return at;
            }();
            if (forms[last].line.find("-u") != std::string::npos) continue;
            const std::string place = conf.string() + " line " + std::to_string(last + first_line) + ": ";
            bool named = false;
            for (const std::string& note : notes) named = named || note.starts_with(place);
            EXPECT_TRUE(named) << "no note begins \"" << place << "\"";
        }
    }
};

TEST_P(DosboxForms, MountLinesOfDirectories) {
    expect_same_map({
        {'D', "mount d ROOT/dirs/one"},
        {'E', "MOUNT E ROOT/dirs/one"},
        {'F', "mount f: ROOT/dirs/one"},
        {'G', "Mount G: \"ROOT/dirs/two words\""},
        {'H', "mount h rel"},
        {'I', "mount i ../dirs/one"},
        {'J', "mount j ROOT/dirs/one -t floppy"},
        {'K', "mount k ROOT/dirs/one -T dir"},
        {'L', "mount l ROOT/dirs/one -label Disk1 -freesize 100"},
        {'M', "mount m ROOT/dirs/one -t overlay"},
        {'N', "mount n ROOT/dirs/one -t CDROM"},
        {'O', "mount o ROOT/dirs/one extra words"},
        {'P', "mount p ROOT/dirs/one -size 512,127,16383,4031"},
        {'Q', "mount q ROOT/dirs/one -ioctl -usecd 0 -freesize"},
        {'R', "mount r ROOT/dirs/one"},
        {'R', "mount -u r"},
        {'S', "mount s ROOT/dirs/one"},
        {'S', "mount S: \"ROOT/dirs/two words\""},
        {'T', "mount t ROOT/dirs/one -t iso"},
        {'U', "mount u ~/../dirs/one"},
        {'V', "mount v ./rel -t dir"},
        {'W', "@z:\\mount.com w ROOT/dirs/one > nul"},
        {'X', "mount x ROOT/dirs/./one/"},
        {'Y', "mount -u y"},
        {'B', "mount b ROOT/dirs/one -u"},
    });
}

TEST_P(DosboxForms, CdDrivesTakeLettersInARow) {
    expect_same_map({
        {'E', "mount e ROOT/dirs/one -t cdrom -ioctl"},
        {'F', "imgmount f ROOT/isos/a.iso -t iso"},
        {'G', "IMGMOUNT G \"ROOT/isos/b.iso\" -T cdrom"},
        {'H', "imgmount h: ROOT/isos/a.iso -fs iso"},
        {'I', "imgmount i rel.iso -t iso"},
        {'J', "imgmount j ../isos/b.iso ROOT/isos/a.iso -t iso"},
        {'K', "mount k ROOT/dirs/one -t cdrom -usecd 0 -label \"Two Words\""},
        {'M', "imgmount m ROOT/isos/a.iso -t iso",
         "M: the emulator takes at most 7 CD drives (now E: to K:); it refuses this mount"},
        {'D', "imgmount d ROOT/isos/a.iso -t iso -fs none",
         "D: the emulator takes at most 7 CD drives (now E: to K:); it refuses this mount"},
        {'G', "mount -u g"},
        {'K', "imgmount -u k"},
        {'L', "mount l ROOT/dirs/one -t cdrom",
         "L: the CD drives take letters in a row (now E: to J:); the emulator refuses this mount"},
        {'N', "mount n ROOT/dirs/one"},
    });
}

TEST_P(DosboxForms, ImgmountLinesTheEmulatorRefuses) {
    expect_same_map({
        {'E', "imgmount e ROOT/isos/a.iso",
         "imgmount E: taken by the emulator as a hard-disk image: no drive; add -t iso"},
        {'E', "mount e ROOT/dirs/one"},
        {'F', "imgmount f ROOT/isos/a.iso -t iso -label X",
         "imgmount F: imgmount knows no switch -label and takes it for the name of an image, which is not there: the "
         "emulator refuses it; no drive"},
        {'G', "imgmount g ROOT/isos/a.iso -t cdrom -ioctl"},
        {'H', "imgmount h ROOT/isos/a.iso -t iso -usecd 0"},
        {'I', "imgmount i ROOT/isos/a.iso -t ISO"},
        {'J', "imgmount j ROOT/isos/a.iso -t hdd",
         "imgmount J: a CD image, which the emulator does not mount as a hard disk: no drive; use -t iso"},
        {'J', "mount j ROOT/dirs/one"},
        {'K', "imgmount k ROOT/isos/a.iso -t floppy"},
        {'K', "mount k ROOT/dirs/one"},
        {'L', "imgmount l ROOT/dirs/one -t iso"},
        {'M', "imgmount m ROOT/isos/a.iso -t iso -freesize 10"},
        {'N', "imgmount n ROOT/isos/a.iso -t iso"},
        {'N', "imgmount -u n"},
        {'P', "imgmount p ROOT/isos/b.iso -t iso"},
    });
}

// The switches, types and counts the emulators read otherwise: each emulator has its own drives
// for the same lines, and volswp the same as each under its rules.
TEST_P(DosboxForms, LinesTheEmulatorsReadOtherwise) {
    std::vector<Form> forms = {
        {'D', "imgmount d ROOT/isos/a.iso -t ISO"},          {'E', "imgmount e ROOT/isos/a.iso -t iso -ro"},
        {'F', "imgmount f ROOT/isos/b.iso -t iso -ide"},     {'G', "imgmount g ROOT/isos/a.iso"},
        {'H', "imgmount h ROOT/isos/b.iso -t iso -label X"},
    };
    // CD drives past 7, up to DOSBox-X's 15.
    for (char letter = 'I'; letter <= 'R'; ++letter)
        forms.push_back({letter, std::string("imgmount ") + static_cast<char>(letter - 'A' + 'a') + " ROOT/isos/" +
                                     (letter % 2 ? "a" : "b") + ".iso -t iso"});
    forms.insert(forms.end(), {
                                  {'S', "mount s ROOT/dirs/one -ro"},
                                  {'U', "mount u ROOT/dirs/one -pr"},
                                  {'W', "mount w ROOT/dirs/one -u"},
                                  {'X', "mount x \"ROOT/dirs/two words\" -t dir -label Words"},
                              });
    // 0.74 takes the letter for the directory of "mount L -u" and volswp stops on it there, as on
    // an image on a mount line.
    if (GetParam() != names::Emulator::dosbox_074)
        forms.insert(forms.end(),
                     {{'V', "mount v ROOT/dirs/one"}, {'V', "mount v -u"}, {'T', "mount t ROOT/isos/a.iso"}});
    expect_same_map(forms);
}

INSTANTIATE_TEST_SUITE_P(Emulators, DosboxForms,
                         ::testing::Values(names::Emulator::dosbox_074, names::Emulator::dosbox_staging_082,
                                           names::Emulator::dosbox_x),
                         [](const ::testing::TestParamInfo<names::Emulator>& info) {
                             return std::string(names::emulator_test_name(info.param));
                         });

}  // namespace
