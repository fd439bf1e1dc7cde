/*
 * Sorts a command tail into a question about the program, a slip, or words left for a run, and
 * builds the text that answers the first two. host_switch splits the tail at blanks, matches each
 * word in capitals through request_of, and settles the outcome only after the last word, so /FAST
 * may stand before or after --plan. slip_text and usage_text share one set of usage lines. The
 * functions keep no state and only return values; printing and the exit status are left to the
 * caller.
 */
#include "run/switches.h"

#include <algorithm>

#include "model/version.h"
#include "platform/os/standard_streams.h"
#include "run/run_sequence.h"

namespace run {

namespace {

// Used both after a slip and at the head of the full help, so a changed switch is edited here once
// for the two.
constexpr const char* usage_lines =
    "Usage: volswp [/FAST | /V]\n"
    "       volswp --plan [/FAST]\n"
    "       volswp --drives | --help | -h | /? | --version\n";

// Expects the word already in capitals: "--help" in small letters would give none. /FAST and /V
// also give none, as they belong to a run; host_switch tells them apart itself.
Switch request_of(const std::string& word) {
    if (word == "--HELP" || word == "-H" || word == "/?") return Switch::help;
    if (word == "--VERSION") return Switch::version;
    if (word == "--DRIVES") return Switch::drives;
    if (word == "--PLAN") return Switch::plan;
    return Switch::none;
}

}  // namespace

Request host_switch(std::string_view tail) {
    Request request;
    std::string request_word;
    bool fast = false;
    std::string other;  // the first word that is neither a request nor /FAST
    std::size_t at = 0;
    while (at < tail.size()) {
        if (tail[at] == ' ' || tail[at] == '\t') {
            ++at;
            continue;
        }
        // The last word has no blank after it, so the search gives npos and min turns that into
        // the tail's length. In "--plan /FAST" the words span 0 to 6 and 7 to 12.
        const std::size_t end = std::min(tail.find_first_of(" \t", at), tail.size());
        std::string word(tail.substr(at, end - at));
        at = end;
        // Only the comparison uses the capitals; the messages quote the word as it was typed.
        const std::string upper = command_line(word);
        const Switch asked = request_of(upper);
        if (asked != Switch::none && request.which == Switch::none) {
            request.which = asked;
            request_word = word;
        } else if (asked != Switch::none && asked != request.which) {
            // The first slip found is the one reported; later ones leave it alone. A repeat of the
            // same request, even by another spelling such as -h after --help, matches no branch
            // and is passed over.
            if (request.slip.empty()) request.slip = word.append(" is a second request after ").append(request_word);
        } else if (asked == Switch::none && word.front() == '-') {
            // This holds with or without a request in the tail, so a mistyped "--fsat" alone stops
            // the run. front() is valid because a word has at least one character.
            if (request.slip.empty()) request.slip = word + " is no switch of volswp";
        } else if (upper == "/FAST") {
            fast = true;
        } else if (asked == Switch::none && other.empty()) {
            // /V lands here too, so "/V --help" ends as "/V does not go with --help".
            other = word;
        }
    }
    // A slip wins over a request found earlier. With neither, the slip returned is empty and the
    // tail is a run's, even when it holds an unknown word.
    if (!request.slip.empty() || request.which == Switch::none) return {Switch::none, request.slip};
    if (!other.empty()) return {Switch::none, other + " does not go with " + request_word};
    // Done after the loop because a repeated --plan is compared with request.which: had it already
    // become plan_fast, "--plan /FAST --plan" would count as two requests. Beside the other
    // requests /FAST is dropped.
    if (request.which == Switch::plan && fast) request.which = Switch::plan_fast;
    return request;
}

std::vector<std::string> slip_text(const std::string& slip) {
    std::vector<std::string> lines = {"volswp: " + slip + "; nothing was run"};
    for (std::string& line : os::lines_of(usage_lines)) lines.push_back(std::move(line));
    return lines;
}

std::string usage_text() {
    // The adjacent literals join into one at compile time, and the std::string in front makes the
    // + possible. The exit statuses and defaults are typed out by hand, so a change to
    // exit_completed and its fellows has to be repeated here.
    return std::string(usage_lines) +
           "\n"
           "Points the RA board's CD-ROM file areas at the drives that hold their disks.\n"
           "\n"
           "  (none)     a full run: every area is walked\n"
           "  /FAST      trust disks.vsw: a drive whose disk has not changed only pauses\n"
           "             (a full update when disks.id says it was written for another\n"
           "             control file or other drives)\n"
           "  /V         the version screen\n"
           "  --plan     what a run (with /FAST: a /FAST run) would do; nothing is written;\n"
           "             its exit status is the run's with no key to read\n"
           "  --drives   the drive map as volswp sees it, checked; nothing is written\n"
           "  --help     this text (also -h and /?)\n"
           "  --version  the version\n"
           "\n"
           "A request (--plan, --drives, --help, --version) counts wherever it stands; two\n"
           "requests, another word beside one, or a word beginning with - that is no switch\n"
           "print the usage and exit 1, running nothing. Any other word is named and a full\n"
           "run follows. A run that reaches its end says what it did in a last line on\n"
           "standard error.\n"
           "\n"
           "Environment:\n"
           "  RA                 the board's system directory, a DOS path (required)\n"
           "  VOLSWP             volswp's home directory (VOLSWP.CTL, disks.vsw, templates)\n"
           "  VOLSWP_DRIVE_<L>   the host path drive L: stands for: a directory, an ISO image,\n"
           "                     a CUE/BIN image (the sheet or its BIN) or an optical device\n"
           "                     (C: is / unless set); on Windows a directory (a CD drive\n"
           "                     of Windows by its letter, E:\\), an ISO or a CUE/BIN image\n"
           "                     (C: is C:\\ unless set)\n"
           "  VOLSWP_LABEL_<L>   the volume label of drive L: when its disk has none\n"
           "  VOLSWP_DOSBOX_CONF the board's DOSBox configuration files (a.conf:b.conf, on\n"
           "                     Windows a.conf;b.conf): the drives their [autoexec] mounts\n"
           "                     give, as the emulator takes them; a VOLSWP_DRIVE_<L> may\n"
           "                     only name the path the configuration mounts at L (else a\n"
           "                     run stops), a VOLSWP_LABEL_<L> wins\n"
           "  VOLSWP_EMULATOR    whose rules read those files and name host directories'\n"
           "                     files as DOS sees them: dosbox-0.74 (default),\n"
           "                     dosbox-staging, dosbox-staging-0.82 or dosbox-x; unset, the\n"
           "                     files' own keys tell staging and DOSBox-X\n"
           "  VOLSWP_SCREEN_LOG  a file every screen is appended to\n"
           "  VOLSWP_LOCK_WAIT   seconds to wait for another run to end (default 600)\n"
           "  COMSPEC            a command interpreter program instead of the built-in one;\n"
           "                     one that fails or is killed fails its command (error 5);\n"
           "                     not on Windows, where COMSPEC names no DOS interpreter:\n"
           "                     the built-in one always runs\n"
           "\n"
           "Exit status: 0 the run reached its end (or a switch answered); 1 it stopped\n"
           "before changing the board, or the command line was a slip; 2 it stopped after\n"
           "changing it (the next run repairs it).\n"
           "\n"
           "The sysop's guide: man volswp.\n";
}

std::string version_line(std::string_view build_version) {
    // The build version is converted because a string_view cannot be added to a std::string
    // directly.
    return std::string("volswp ") + model::version_text + " (build " + std::string(build_version) + ")\n";
}

}  // namespace run
