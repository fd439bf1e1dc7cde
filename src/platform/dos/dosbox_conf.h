#pragma once
// The drive map a DOS emulator of the DOSBox family gives the board, taken from the `mount`
// and `imgmount` lines of the [autoexec] sections of its configuration files, so that volswp
// sees the board's letters without the sysop writing them out again. The parser is pure (text
// lines in, mount commands with their places out); only read_dosbox_configuration looks at
// the host.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/drive_letters.h"
#include "platform/names/emulator_kind.h"

namespace dos {

// The names VOLSWP_EMULATOR takes: "dosbox-0.74", "dosbox-staging-0.82", "dosbox-staging"
// (0.83 and later), "dosbox-x".
std::string_view emulator_name(names::Emulator);
std::optional<names::Emulator> emulator_named(std::string_view);
// "dosbox-0.74, dosbox-staging, dosbox-staging-0.82, dosbox-x", for a message.
std::string accepted_emulator_names();

// Where a line is, for messages: "dosbox.conf line 3".
struct ConfPlace {
    std::string file;  // as the list of files names it
    int line = 0;
};
std::string place_text(const ConfPlace&);

// What a line is read against: the file's name for messages, the directory a relative path is
// taken from, the home directory "~" stands for (none when HOME is not set), and the emulator
// whose rules read it. With -pr dosbox-staging takes a relative path from the last
// configuration file's directory (the file's own when that is not known). The [autoexec]
// lines of a file are passed over where the emulator keeps only another file's.
struct ConfContext {
    std::string file;
    std::string directory;
    std::optional<std::string> home;
    names::Emulator emulator = names::Emulator::dosbox_074;
    std::string last_directory = {};
    bool autoexec_passed_over = false;
    // Read beside other emulators' readings, to find the lines they read otherwise: a rule no
    // sysop's configuration could have known of is then left out (see DOSBox-X's Z:\MOUNT).
    bool among_readings = false;
};

// One understood mount or imgmount line.
struct ConfCommand {
    enum class Action {
        mount_directory,  // mount L DIR: the directory must exist
        mount_image,      // imgmount L IMAGE... -t iso|cdrom: the first image
        occupy,           // mounts what volswp cannot read there (a hard-disk or floppy image)
        no_drive,         // mounts no letter volswp can use and changes none (an overlay, a disk number)
        refused,          // the emulator refuses the line: no drive, the letter stays as it was
        unmount,          // mount -u L
    };
    Action action = Action::no_drive;
    char letter = 0;  // A to Z; 0 for a no_drive line without a letter
    std::string host_path;
    std::optional<std::string> label;
    std::string note;  // what --drives says of the line, when it says anything
    ConfPlace place;
    bool cd = false;  // a CD drive, whose letter the emulator's CD driver must take in a row
    // DOSBox-X's mount -nl: the next free letter from this one on when this one is taken.
    bool next_free = false;
    // dosbox-staging's mount of a file: the file is mounted as an image of this kind.
    std::string image_if_file = {};
    // dosbox-staging's imgmount of a directory as a CD image: a CD drive of the directory.
    bool directory_as_cd = false;
    // How the emulator takes `*` and `?` in an image's name: as written (0.74), as the matching
    // names in natural order (dosbox-staging, `disk2` before `disk10`), or as the matching
    // files in plain order (DOSBox-X).
    enum class Wildcards { as_written, natural_order, files_in_plain_order };
    Wildcards wildcards = Wildcards::as_written;
    // A hard-disk or floppy image: the note when it is a CD image, which the emulator refuses.
    std::string note_if_cd_image = {};
};

// The reading of one file, a line at a time. A line gives at most one command; the reader of
// a file takes each away as it comes, so that memory does not grow with the file.
struct ConfReading {
    ConfContext context;
    int line = 0;  // the lines taken so far
    bool in_autoexec = false;
    std::vector<ConfCommand> commands;
    std::optional<std::string> error;  // "dosbox.conf line 3: a quote is never closed"
};

// The longest line a configuration may hold; a longer one is refused, not read whole.
inline constexpr std::size_t longest_conf_line = std::size_t{64} * 1024;

// Takes the file's next line (without its line end). Once there is an error, further lines
// change nothing.
void read_conf_line(ConfReading&, std::string_view line);
// The next line is longer than longest_conf_line: the reading ends with that error.
void refuse_long_conf_line(ConfReading&);

// The drives at the end of the autoexec lines.
struct ConfDrive {
    std::string host_path;
    std::optional<std::string> label;
    ConfPlace place;
};
struct ConfDrives {
    std::array<std::optional<ConfDrive>, drive_letters> drives;  // A: to Z:
    std::array<bool, drive_letters> named{};                     // some line mounts or unmounts the letter
    std::vector<std::string> notes;                              // lines that are no drive, and why
    std::optional<std::string> problem;                          // a stop: the configuration is not used
    // Whose rules read the lines and why, for --drives: "dosbox-0.74 (the default: ...)".
    std::string rules;
    // The emulator whose rules were followed, whose forms of names the drives also find.
    names::Emulator emulator = names::Emulator::dosbox_074;
    // DOSBox-X's long names are on: `ver` 7 or more, or `lfn = true`, in the files.
    bool long_names = false;
};

// At most this many notes are kept; past them one more says how many lines were left out.
inline constexpr std::size_t most_conf_notes = 100;

// Runs the commands one at a time, as the emulator runs the joined [autoexec] lines of its
// configuration files: a letter that is mounted keeps its mount until it is unmounted, Z: is
// the emulator's own, and the CD drives, at most 7 (15 under DOSBox-X), take letters in a row
// (a new one just before the first or just after the last; only the first or the last can be
// unmounted).
class ConfMapper {
public:
    explicit ConfMapper(names::Emulator = names::Emulator::dosbox_074);
    void apply(const ConfCommand&);
    ConfDrives finish() &&;
    // The same drives, letters taken and CD drives as the other's; notes and the case of labels
    // (which DOSBox-X keeps as written) apart.
    bool same_map(const ConfMapper&) const;

private:
    enum class Holder { none, emulator, drive, unreadable };
    struct Mounted {
        Holder holder = Holder::none;
        bool cd = false;
        ConfPlace place;
    };
    void note(std::string);
    int most_cd_drives_;
    std::array<Mounted, drive_letters> mounted_;
    char first_cd_ = 0, last_cd_ = 0;  // 0 while there is none
    std::size_t notes_left_out_ = 0;
    ConfDrives out_;
};

}  // namespace dos
