#pragma once
// Host file descriptors: an owner that closes one on every way out, and the two ways of
// writing all of a text to one, which differ in what a failure means.

#include <cstddef>
#include <string_view>
#include <utility>

namespace os {

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    ~Descriptor() { reset(); }

    int get() const { return fd_; }
    bool is_open() const { return fd_ >= 0; }
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd = -1);

private:
    int fd_;
};

// For files whose contents matter: a failed write throws its DosError.
void write_all_or_throw(int fd, std::string_view bytes);

// For the console and the screen log: a failure has nowhere to be shown and must not stop the
// run, so the rest of the text is dropped. Returns 0, or the errno of the failed write.
[[nodiscard]] int write_best_effort(int fd, std::string_view bytes);

// The most descriptors the process may hold open at once (its soft RLIMIT_NOFILE), SIZE_MAX
// where there is no limit or it cannot be told.
std::size_t open_files_limit();

}  // namespace os
