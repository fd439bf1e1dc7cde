#include "platform/os/host_log.h"

#include <fcntl.h>

#include <utility>

#include "platform/os/descriptor.h"

namespace os {

struct HostLog::Impl {
    Descriptor fd;
};

HostLog::HostLog(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
HostLog::HostLog(HostLog&&) noexcept = default;
HostLog& HostLog::operator=(HostLog&&) noexcept = default;
HostLog::~HostLog() = default;

std::optional<HostLog> HostLog::open(const std::string& host_path) {
    // Close-on-exec: a command interpreter the run starts must not hold the log open.
    Descriptor fd(::open(host_path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
    if (!fd.is_open()) return std::nullopt;
    auto impl = std::make_unique<Impl>();
    impl->fd = std::move(fd);
    return HostLog(std::move(impl));
}

// Each snapshot goes to the file with write(2) at once; there is no buffer in the process
// that a crash could lose. A log that cannot be written must not stop the run it records.
void HostLog::append(std::string_view text) { static_cast<void>(write_best_effort(impl_->fd.get(), text)); }

}  // namespace os
