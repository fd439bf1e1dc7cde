// The drive report (--drives), the text of outside bytes the program prints most of: whatever
// the DOSBox configuration, a label variable, a drive's host path and RA hold, what reaches
// standard output is UTF-8 without a control character a terminal could obey (C0 but the line
// feed, DEL, C1).

#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fuzz_files.h"
#include "run/drive_report.h"

namespace {

// True when `text` is UTF-8 (no overlong form, no surrogate, nothing past U+10FFFF) whose only
// control character is the line feed.
bool is_visible_text(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b == '\n' || (b >= 0x20 && b < 0x7F)) {
            ++i;
            continue;
        }
        const std::size_t n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
        if (n == 0 || b > 0xF4 || i + n > text.size()) return false;
        std::uint32_t c = b & (0x7F >> n);
        for (std::size_t k = 1; k < n; ++k) {
            const auto t = static_cast<unsigned char>(text[i + k]);
            if ((t & 0xC0) != 0x80) return false;
            c = c << 6 | (t & 0x3F);
        }
        const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (c < least[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) || c < 0xA0) return false;
        i += n;
    }
    return true;
}

// What report_drives writes to standard output, caught in a memory file.
std::string printed_report(dos::Host& host) {
    const int memory = ::memfd_create("report", MFD_CLOEXEC);
    const int saved = ::dup(STDOUT_FILENO);
    fuzz::require(memory >= 0 && saved >= 0 && ::dup2(memory, STDOUT_FILENO) == STDOUT_FILENO);
    run::report_drives(host);
    fuzz::require(::dup2(saved, STDOUT_FILENO) == STDOUT_FILENO);
    ::close(saved);
    std::string text(static_cast<std::size_t>(::lseek(memory, 0, SEEK_END)), '\0');
    fuzz::require(::pread(memory, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size()));
    ::close(memory);
    return text;
}

}  // namespace

// The input: the configuration's text, then after a byte 0 a label (also a host file's name),
// then after another RA.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string_view> parts = fuzz::pieces(fuzz::text(data, size), 2);
    const fuzz::TempFolder& folder = fuzz::temp_folder();
    const std::string conf = folder.write("dosbox.conf", parts[0]);
    const std::string label(parts[1]), system(parts[2]);
    dos::Host host = dos::Host::from_parts({"VOLSWP_DOSBOX_CONF=" + conf, "VOLSWP_DRIVE_E=" + folder.path(),
                                            "VOLSWP_LABEL_E=" + label, "VOLSWP_DRIVE_D=" + folder.path("d" + label),
                                            "RA=" + system, "VOLSWP=" + system},
                                           folder.path());
    fuzz::require(is_visible_text(printed_report(host)));
    return 0;
}
