/*
 * Builds disc and file-system images for tests, partly by running external tools and partly by
 * writing the bytes directly. The ISO and ext2 makers only assemble an argument list; a shared
 * runner finds the program, starts it in a child process, waits for it and turns its exit status
 * and captured messages into a result. The cue sheet and raw track are written here without a
 * tool, the raw track from an ISO image that must already exist. Each maker returns an empty
 * string on success and an error text otherwise.
 */
#include "iso_authoring.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>
#include <vector>

namespace media {

namespace {

namespace fs = std::filesystem;

// PATH first, then the system directories that a user's PATH often leaves out (mke2fs is in
// /sbin); "" when the program is nowhere.
std::string find_program(const std::string& name) {
    std::string directories = std::getenv("PATH") ? std::getenv("PATH") : "";
    directories += ":/usr/sbin:/sbin";
    for (std::size_t start = 0; start <= directories.size();) {
        std::size_t end = directories.find(':', start);
        if (end == std::string::npos) end = directories.size();
        const std::string_view directory(directories.data() + start, end - start);
        // An empty entry, as between two colons, stands for the current directory.
        const fs::path candidate = fs::path(directory.empty() ? "." : directory) / name;
        // Directories usually carry execute permission too, so access alone would accept a
        // directory of that name.
        if (::access(candidate.c_str(), X_OK) == 0 && !fs::is_directory(candidate)) return candidate.string();
        start = end + 1;
    }
    return "";
}

// Runs the tool with its messages caught in a file beside `output`. Returns "" when it ends
// with status 0, else what went wrong.
std::string run_tool(const std::string& package, std::vector<std::string> args, const fs::path& output) {
    const std::string program = find_program(args[0]);
    if (program.empty())
        return args[0] + " not found (on PATH, /usr/sbin or /sbin): install Debian's package " + package +
               " (tools/install-deps installs what the tests need)";

    // The name is derived from the output, so two runs at once need different output paths.
    const fs::path messages = output.string() + ".messages";
    const pid_t pid = ::fork();
    if (pid < 0) return "fork failed";
    if (pid == 0) {
        const int fd = ::open(messages.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            ::dup2(fd, STDOUT_FILENO);
            ::dup2(fd, STDERR_FILENO);
        }
        // execv wants mutable, null-terminated pointers; these point into args, which must stay
        // unchanged until the call.
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::ifstream in(messages);
    std::ostringstream text;
    text << in.rdbuf();
    std::error_code ec;
    fs::remove(messages, ec);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return "";
    // 127 with no messages is the child's own exit after a failed execv; a tool that printed
    // something before ending with 127 is reported below with its text.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127 && text.str().empty()) return program + " could not be started";
    return args[0] + " failed: " + text.str();
}

}  // namespace

std::string make_iso_image(const fs::path& tree, const fs::path& image, const std::string& volume_id, IsoNames names) {
    std::vector<std::string> args = {"genisoimage", "-quiet", "-V", volume_id, "-o", image.string()};
    if (names == IsoNames::rock_ridge) args.push_back("-R");
    if (names == IsoNames::joliet) args.push_back("-J");
    if (names == IsoNames::long_plain) args.insert(args.end(), {"-iso-level", "4"});
    args.push_back(tree.string());
    return run_tool("genisoimage", args, image);
}

std::string make_cue_sheet(const fs::path& cue, const std::string& bin_name, TrackMode mode) {
    std::ofstream out(cue, std::ios::binary);
    out << "FILE \"" << bin_name << "\" BINARY\r\n"
        << "  TRACK 01 " << (mode == TrackMode::mode1_2048 ? "MODE1/2048" : "MODE1/2352") << "\r\n"
        << "    INDEX 01 00:00:00\r\n";
    out.close();
    // Closing flushes the buffer, so testing the stream afterwards also catches a late write
    // error.
    return out ? "" : "cannot write " + cue.string();
}

std::string make_raw_bin(const fs::path& iso, const fs::path& bin) {
    constexpr std::size_t block = 2048;
    constexpr int frames_per_second = 75;
    constexpr int lead_in_frames = 150;
    std::ifstream in(iso, std::ios::binary);
    std::ofstream out(bin, std::ios::binary);
    // Packs two decimal digits into one byte, 59 becoming 0x59; n must be 0 to 99.
    const auto bcd = [](int n) { return static_cast<char>((n / 10) << 4 | n % 10); };
    std::string data(block, '\0');
    for (int lba = 0; in.read(data.data(), block); ++lba) {
        // Block 0 gets address 150, stored as 00:02:00; block 4350 gets 4500, stored as 01:00:00.
        const int address = lba + lead_in_frames;
        std::string sector = std::string(1, '\0') + std::string(10, '\xFF') + std::string(1, '\0');
        sector += bcd(address / (frames_per_second * 60));
        sector += bcd(address / frames_per_second % 60);
        sector += bcd(address % frames_per_second);
        sector += '\x01';
        // 12 sync bytes, 3 address bytes, 1 mode byte, 2048 data bytes and 288 zeros make 2352.
        out << sector << data << std::string(288, '\0');
    }
    out.close();
    // The input must end exactly on a block boundary: 5000 bytes would give two sectors, leave 904
    // bytes over and return the error. An unopened input never reaches end of file, so it fails
    // here too.
    return in.eof() && in.gcount() == 0 && out ? "" : "cannot wrap " + iso.string() + " into " + bin.string();
}

std::string make_ext2_medium(const fs::path& tree, const fs::path& medium) {
    return run_tool("e2fsprogs", {"mke2fs", "-q", "-t", "ext2", "-d", tree.string(), medium.string(), "1M"}, medium);
}

}  // namespace media
