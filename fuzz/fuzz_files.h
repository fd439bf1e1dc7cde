#pragma once
// For the targets whose code under test reads files from the host: a private temporary folder,
// made at the first input and removed with its files when the fuzzer ends, where an input is
// written as the file the code reads.

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "fuzz_input.h"
#include "platform/dos/host.h"

namespace fuzz {

class TempFolder {
public:
    TempFolder() {
        const char* tmp = std::getenv("TMPDIR");
        std::string name = std::string(tmp && *tmp ? tmp : "/tmp") + "/volswp-fuzz-XXXXXX";
        require(::mkdtemp(name.data()) != nullptr);
        path_ = name;
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string path(std::string_view name) const { return path_ + "/" + std::string(name); }

    // The file `name` holds exactly `bytes`, after `offset` bytes 0 (a hole) when bytes are given.
    std::string write(std::string_view name, std::string_view bytes, off_t offset = 0) const {
        const std::string file = path(name);
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        require(fd >= 0);
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, offset + static_cast<off_t>(done));
            require(n > 0);
            done += static_cast<std::size_t>(n);
        }
        ::close(fd);
        return file;
    }

private:
    std::string path_;
};

// The one folder of this fuzzer process.
inline const TempFolder& temp_folder() {
    static const TempFolder folder;
    return folder;
}

// The input as the file `name` of the folder, and a host whose drive C: and working directory
// are the folder, for a reader that takes the file by its DOS path.
inline dos::Host host_with_input_file(std::string_view name, const std::uint8_t* data, std::size_t size) {
    temp_folder().write(name, text(data, size));
    return dos::Host::from_parts({"VOLSWP_DRIVE_C=" + temp_folder().path()}, temp_folder().path());
}

}  // namespace fuzz
