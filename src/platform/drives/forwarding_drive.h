#pragma once
// A drive letter whose files are those of another drive, found afresh for each use (the drive
// a host path names at the moment, the mount of an optical disk). Only drives/ includes this.

#include <memory>

#include "platform/drives/drive.h"

namespace drives {

class ForwardingDrive : public Drive {
public:
    // The letter is the forwarding drive's own: telling it looks at no medium.
    explicit ForwardingDrive(char letter) : Drive(letter) {}

    void check_ready() const override;
    std::optional<std::string> label() const override;
    std::uint32_t serial_number() const override;
    std::uint64_t bytes_free() const override;
    std::optional<std::string> host_directory() const override;
    EntryKind kind(const rules::Names& path) const override;
    void for_each_entry(const rules::Names& directory,
                        const std::function<void(const DriveEntry&)>& visit) const override;
    void for_each_entry_as_needed(const rules::Names& directory, const EntryNeeds& needs,
                                  const std::function<void(const DriveEntry&)>& visit) const override;
    std::optional<std::string> name_ignoring_case(const rules::Names& directory,
                                                  std::string_view wanted) const override;
    bool walks_pass_over(const rules::Names& directory) const override;
    std::optional<DirectoryIdentity> directory_identity(const rules::Names& directory) const override;
    std::unique_ptr<DriveFile> open(const rules::Names& path, OpenFor purpose) override;
    void remove(const rules::Names& path) override;
    std::unique_ptr<DriveReplacement> begin_replace(const rules::Names& path, Readers readers) override;

protected:
    // The drive to use now. Each call holds it for its whole duration, so one made afresh
    // meanwhile frees the old only after the call that used it.
    virtual std::shared_ptr<Drive> medium() const = 0;
};

}  // namespace drives
