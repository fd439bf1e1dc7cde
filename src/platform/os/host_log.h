#pragma once
// The host file a screen log is appended to.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace os {

// A host file that text is appended to and flushed (the screen log).
class HostLog {
public:
    [[nodiscard]] static std::optional<HostLog> open(const std::string& host_path);
    HostLog(HostLog&&) noexcept;
    HostLog& operator=(HostLog&&) noexcept;
    ~HostLog();
    // Appends the text and hands it to the file system at once: a reader of the log sees each
    // event as soon as it happened.
    void append(std::string_view text);

    struct Impl;

private:
    explicit HostLog(std::unique_ptr<Impl>);
    std::unique_ptr<Impl> impl_;
};

}  // namespace os
