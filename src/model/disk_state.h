#pragma once
// disks.vsw: which disk entry was in each drive when the last run finished. Set-up reads it
// for the previous disks, the closing report for the recorded ones and then writes it anew.
// Beside it disks.id says what those entry numbers were written for.

#include <string>
#include <string_view>

#include "model/per_drive.h"
#include "platform/dos/host.h"

namespace model {

// disks.vsw in the home directory; with an empty home directory, in the current directory.
std::string disk_state_path(std::string_view home_directory);

struct DiskState {
    PerDrive<int> recorded;  // from the first line
    // A run changed the board and did not finish: the board may be out of step with the
    // recorded disks, so the next run updates every area.
    bool unfinished = false;
};

// One number per drive, all 0 when the file is missing or empty (an empty one is deleted). The
// first two numbers may stand anywhere (a file that ends before the second fails with input
// past the end); those of drives 3 to 9 are the further numbers on the second one's line, a
// drive without one 0. A number that is no entry number 1 to 40 counts as no disk. A line
// "unfinished" after the numbers marks a run that stopped.
DiskState read_disk_state(dos::Host&, const std::string& path);

// The same, for a look that writes nothing: a missing or empty file gives no disks and is
// left as it is.
DiskState read_disk_state_without_changes(dos::Host&, const std::string& path);

// Replaces the file whole with the line for the disks now in drives 1 to `drives`.
void write_disk_state(dos::Host&, const std::string& path, const PerDrive<int>& disks, int drives);

// Replaces the file whole with the recorded disks' line and the line "unfinished", before a
// run's first change of the board; the closing report's line replaces it when the run ends.
void write_unfinished_mark(dos::Host&, const std::string& path, const PerDrive<int>& recorded, int drives);

// The file's text for the disk numbers of drives 1 to `drives`, each beginning a 14-column print
// zone: " 3", zone padding, " 12", zone padding, " 10 ", CR LF.
std::string disk_state_text(const PerDrive<int>& disks, int drives);

// disks.id, beside disks.vsw: an entry number means a disk only with the control file's disk
// entries and drives it was written for. A deleted or inserted disk line renumbers the entries
// after it, and a drive taken out leaves its disk recorded.
std::string disks_id_path(std::string_view home_directory);

// The file's text, CR LF lines a sysop can read against the control file: the line
// "volswp disks.id 1", the served drives' letters ("drives E: F:"), then one line for each disk
// entry in order, as the control file gives it ("GROUP10 SIMTEL\INDEX.TXT@SIMTEL MSDOS 1995",
// upper case). A probe path never holds "@", so no two control files give the same text.
std::string disks_id_text(const ControlFile&);

// Replaces the file whole with the text for the control file.
void write_disks_id(dos::Host&, const std::string& path, const ControlFile&);

// How disks.id stands against a control file.
struct DisksIdCheck {
    enum class Outcome {
        missing,  // written by hand or by an earlier version: disks.vsw is trusted as it is
        matches,
        differs,     // `why` says how: "its entry 2 is ..., the control file's ..."
        unreadable,  // `why` says why: "cannot be read (error 5)", "is no disks.id this program wrote"
    };
    Outcome outcome = Outcome::missing;
    std::string why;
};
DisksIdCheck check_disks_id(dos::Host&, const std::string& path, const ControlFile&);

// What a disks.id text says against the text the control file gives, as check_disks_id does.
DisksIdCheck compare_disks_id(std::string_view stored, std::string_view wanted);

}  // namespace model
