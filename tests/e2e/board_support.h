#pragma once
// Helpers for the tests of the disk probe and of the board's update passes: disks with their
// probe files, the control file that lists them, and the expected state of the board's files
// built byte by byte from the records.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "world.h"

namespace e2e {

// One disk entry of the control file, and what identifies the disk on a drive.
struct Disk {
    int group = 0;
    std::string probe;        // path from the drive root, as the control file gives it
    std::string description;  // upper case
};

// VOLSWP.CTL with DRIVEPATH lines for E: (and F: when two drives) and one AREA line a disk.
std::string control_for(const std::vector<Disk>& disks, int drives = 2);

// Boards of many CD drives: drive d is at the letter E: + d - 1 (E: to M: for drives 1 to 9),
// and disk n is group 10 n with the probe file Dn.ID and the description "DISK n".
char numbered_drive_letter(int drive);
Disk numbered_disk(int n);

// The drive lines of drives 1 to `drives`, then the disk lines of disks 1 to `disks`.
std::vector<std::string> numbered_control_lines(int disks, int drives);

// Area n (1 to `disks`) of group 10 n, named "Disk n", then the areas of `more`; area n's header
// file holds n + `records_beyond` records. The control file has the drive lines of drives 1 to
// `drives`, then the disk lines of disks 1 to `disks`; the drives are there, empty.
void lay_out_numbered_disks(World&, int disks, int drives, const std::vector<Area>& more, int records_beyond);

// Puts the disk into the drive: its probe file on the drive's directory (which is created).
void insert_disk(World&, char drive, const Disk&, std::string_view contents = "probe\r\n");

// " 1", blanks to the next print zone, " 2 ", CR LF: what a run leaves for the next one.
std::string disk_state(int drive_1, int drive_2);

std::string files_ra_key();        // key of FILES.RA in World::files()
std::string header_key(int area);  // key of FDB<area>.HDR
std::string header_dos_path(int area);

// The board's files as a run is expected to leave them: the world's files as they were
// before the run, with the bytes the run should change set by hand.
class BoardExpectation {
public:
    explicit BoardExpectation(const World&);

    // Byte 47 of the area's record in FILES.RA.
    void letter(int area, char drive_letter);
    // Byte 71 of every file header record of the area (a partial last record that holds it
    // included): its offline bit (32) cleared or set, its other bits as they were.
    void online(int area);
    void offline(int area);
    // The area's header file was missing and is created empty.
    void created_empty(int area);
    void created_empty_files_ra();
    // A file the test itself puts into the world while the program runs.
    void put_by_test(const std::string& key, const std::string& bytes);

    // Every file of the world must equal the expectation byte for byte; only the run's own
    // outputs (disks.vsw, marker files, display files) are left to their own tests.
    void check(const World&) const;

private:
    std::map<std::string, std::string> files_;
};

// Makes COMSPEC a host script whose "vol" prints exactly `output` (set-up's commands get the
// answers the built-in interpreter gives for a board laid out by lay_out).
void vol_prints(World&, std::string_view output);

// Options for a run with the /FAST switch.
RunOptions fast_run();

// The run's snapshot events, "beep key pass pass exit".
std::string event_names(const RunResult&);

// Row 8 of each pass's found-disk box, from "CD-Rom in drive " to the blank before the frame.
std::vector<std::string> found_disks(const RunResult&);

// A run that must end by itself, normally or at a stop: the exit status of its ending and an
// exit snapshot.
RunResult run_to_end(World&, const RunOptions& = {});

// Row 11 of the area list box between its frames (columns 12 to 69), built from pieces placed
// at their columns.
struct Piece {
    int column;
    std::string text;
};
std::string area_row(const std::vector<Piece>&);

// The column the found-disk box's text starts in: the box is description + 24 wide, centred.
int found_box_text_column(const std::string& description);

// The name padded with blanks to 40.
std::string padded(std::string name);

}  // namespace e2e
