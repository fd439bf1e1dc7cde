#include "run/switches.h"

#include "model/version.h"
#include "run/run_sequence.h"

namespace run {

Switch host_switch(std::string_view tail) {
    const std::string word = command_line(tail);
    if (word == "--HELP" || word == "-H" || word == "/?") return Switch::help;
    if (word == "--VERSION") return Switch::version;
    if (word == "--DRIVES") return Switch::drives;
    if (word == "--PLAN") return Switch::plan;
    if (word == "--PLAN /FAST") return Switch::plan_fast;
    return Switch::none;
}

std::string usage_text() {
    return "Usage: volswp [/FAST | /V]\n"
           "       volswp --plan [/FAST]\n"
           "       volswp --drives | --help | -h | /? | --version\n"
           "\n"
           "Points the RA board's CD-ROM file areas at the drives that hold their disks.\n"
           "\n"
           "  (none)     a full run: every area is walked\n"
           "  /FAST      trust disks.vsw: a drive whose disk has not changed only pauses\n"
           "  /V         the version screen\n"
           "  --plan     what a run (with /FAST: a /FAST run) would do; nothing is written\n"
           "  --drives   the drive map as volswp sees it, checked; nothing is written\n"
           "  --help     this text (also -h and /?)\n"
           "  --version  the version\n"
           "\n"
           "Environment:\n"
           "  RA                 the board's system directory, a DOS path (required)\n"
           "  VOLSWP             volswp's home directory (VOLSWP.CTL, disks.vsw, templates)\n"
           "  VOLSWP_DRIVE_<L>   the host path drive L: stands for: a directory, an ISO image,\n"
           "                     a CUE/BIN image (the sheet or its BIN) or an optical device\n"
           "                     (C: is / unless set)\n"
           "  VOLSWP_LABEL_<L>   the volume label of drive L: when its disk has none\n"
           "  VOLSWP_DOSBOX_CONF the board's DOSBox configuration files (a.conf:b.conf): the\n"
           "                     drives their [autoexec] mounts give, as the emulator takes\n"
           "                     them; a VOLSWP_DRIVE_<L> may only name the path the\n"
           "                     configuration mounts at L (else a run stops), a\n"
           "                     VOLSWP_LABEL_<L> wins\n"
           "  VOLSWP_SCREEN_LOG  a file every screen is appended to\n"
           "  VOLSWP_LOCK_WAIT   seconds to wait for another run to end (default 600)\n"
           "  COMSPEC            a command interpreter program instead of the built-in one\n"
           "\n"
           "Exit status: 0 the run reached its end (or a switch answered); 1 it stopped\n"
           "before changing the board; 2 it stopped after changing it (the next run repairs it).\n"
           "\n"
           "The sysop's guide: man volswp.\n";
}

std::string version_line(std::string_view build_version) {
    return std::string("volswp ") + model::version_text + " (build " + std::string(build_version) + ")\n";
}

}  // namespace run
