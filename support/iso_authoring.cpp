#include "iso_authoring.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

namespace media {

std::string make_iso_image(const std::filesystem::path& tree, const std::filesystem::path& image,
                           const std::string& volume_id, IsoNames names) {
    std::vector<std::string> args = {"genisoimage", "-quiet", "-V", volume_id, "-o", image.string()};
    if (names == IsoNames::rock_ridge) args.push_back("-R");
    if (names == IsoNames::joliet) args.push_back("-J");
    args.push_back(tree.string());

    const std::filesystem::path messages = image.string() + ".messages";
    const pid_t pid = ::fork();
    if (pid < 0) return "fork failed";
    if (pid == 0) {
        const int fd = ::open(messages.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            ::dup2(fd, STDOUT_FILENO);
            ::dup2(fd, STDERR_FILENO);
        }
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        std::fprintf(stderr, "genisoimage could not be started: install Debian's genisoimage\n");
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::ifstream in(messages);
    std::ostringstream text;
    text << in.rdbuf();
    std::error_code ec;
    std::filesystem::remove(messages, ec);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return "";
    return "genisoimage failed: " + text.str();
}

}  // namespace media
