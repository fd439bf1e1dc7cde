// A host directory drive whose lookups of a name in another case are answered from indexes of
// the directories' names (directory_indexes.h), and whose own creates, replacements and
// deletions keep those indexes in step. Everything else is the plain directory drive's.

#include <algorithm>
#include <utility>

#include "platform/directory/directory_indexes.h"
#include "platform/directory/host_paths.h"
#include "platform/directory/host_replacement.h"
#include "platform/drives/forwarding_drive.h"
#include "platform/names/emulator_names.h"

namespace directory {

namespace {

// The first entry, in the directory's order, that the emulator shows by that short name.
std::optional<std::string> name_by_short_name(const drives::Drive& drive, const rules::Names& directory,
                                              std::string_view wanted, names::Emulator emulator) {
    const std::string shown = rules::upper_case(wanted);
    names::EmulatorShortNames short_names(emulator);
    std::optional<std::string> found;
    const drives::EntryNeeds names_only{.read_only = false,
                                        .in_full = [](std::string_view) { return false; },
                                        .dot_entries = true};
    drive.for_each_entry_as_needed(directory, names_only, [&](const drives::DriveEntry& entry) {
        if (!found && short_names.next(entry.name) == shown) found = entry.name;
    });
    return found;
}

// A replacement's hidden file comes at its start, and at its commit takes the target's name;
// dropped uncommitted, it goes.
class IndexedReplacement final : public drives::DriveReplacement {
public:
    IndexedReplacement(std::shared_ptr<DirectoryIndexes> indexes, std::string directory, std::vector<std::string> names,
                       std::unique_ptr<drives::DriveReplacement> plain)
        : indexes_(std::move(indexes)), directory_(std::move(directory)), names_(std::move(names)),
          plain_(std::move(plain)) {}
    IndexedReplacement(const IndexedReplacement&) = delete;
    IndexedReplacement& operator=(const IndexedReplacement&) = delete;

    ~IndexedReplacement() override {
        if (committed_) return;
        indexes_->changing(directory_, names_, [this] { plain_.reset(); });
    }

    void write(std::string_view bytes) override { plain_->write(bytes); }

    void commit() override {
        indexes_->changing(directory_, names_, [this] { plain_->commit(); });
        committed_ = true;
    }

private:
    std::shared_ptr<DirectoryIndexes> indexes_;  // outlives the drive while this is in hand
    std::string directory_;
    std::vector<std::string> names_;  // the target's and the hidden file's
    std::unique_ptr<drives::DriveReplacement> plain_;
    bool committed_ = false;
};

// A directory held open whose creates keep its index in step.
class IndexedDirectory final : public drives::DriveDirectory {
public:
    IndexedDirectory(std::shared_ptr<DirectoryIndexes> indexes, std::string directory,
                     std::unique_ptr<drives::DriveDirectory> plain)
        : indexes_(std::move(indexes)), directory_(std::move(directory)), plain_(std::move(plain)) {}

    std::unique_ptr<drives::DriveFile> open(const std::string& name, drives::OpenFor purpose) override {
        if (purpose == drives::OpenFor::reading) return plain_->open(name, purpose);
        return indexes_->changing(directory_, {name}, [&] { return plain_->open(name, purpose); });
    }

    // Makes nothing, so changes no name.
    std::unique_ptr<drives::DriveFile> open_present(const std::string& name, drives::OpenFor purpose) override {
        return plain_->open_present(name, purpose);
    }

private:
    std::shared_ptr<DirectoryIndexes> indexes_;
    std::string directory_;
    std::unique_ptr<drives::DriveDirectory> plain_;
};

class IndexedDirectoryDrive final : public drives::ForwardingDrive {
public:
    IndexedDirectoryDrive(std::shared_ptr<drives::Drive> plain, std::size_t name_limit, names::Emulator emulator)
        : drives::ForwardingDrive(plain->letter()), plain_(std::move(plain)),
          root_(plain_->host_directory().value_or("/")), indexes_(std::make_shared<DirectoryIndexes>(name_limit)),
          emulator_(emulator) {}

    // Else the host name of the name DOS in the emulator shows for it: without the dot at its
    // end ("trail." as TRAIL), a short name, which has a "~", or a name in code page 437.
    std::optional<std::string> name_ignoring_case(const rules::Names& directory,
                                                  std::string_view wanted) const override {
        const std::string host_directory = host_path(directory);
        if (auto found = indexes_->name_ignoring_case(host_directory, wanted)) return found;
        if (!wanted.ends_with('.')) {
            const std::string dotted = std::string(wanted) + ".";
            if (auto found = indexes_->name_ignoring_case(host_directory, dotted)) return found;
        }
        const bool code_page_437 = names::host_name_rules(emulator_).code_page_437 &&
                                   std::any_of(wanted.begin(), wanted.end(), [](char c) { return (c & 0x80) != 0; });
        if (wanted.find('~') == std::string_view::npos && !code_page_437) return std::nullopt;
        return name_by_short_name(*plain_, directory, wanted, emulator_);
    }

    std::unique_ptr<drives::DriveFile> open(const rules::Names& path, drives::OpenFor purpose) override {
        if (purpose == drives::OpenFor::reading || path.empty()) return plain_->open(path, purpose);
        return indexes_->changing(parent_of(path), {path.back()}, [&] { return plain_->open(path, purpose); });
    }

    std::unique_ptr<drives::DriveDirectory> open_directory(const rules::Names& directory) override {
        return std::make_unique<IndexedDirectory>(indexes_, host_path(directory), plain_->open_directory(directory));
    }

    void remove(const rules::Names& path) override {
        if (path.empty()) return plain_->remove(path);
        indexes_->changing(parent_of(path), {path.back()}, [&] { plain_->remove(path); });
    }

    std::unique_ptr<drives::DriveReplacement> begin_replace(const rules::Names& path,
                                                            drives::Readers readers) override {
        return replacing(path, [&] { return plain_->begin_replace(path, readers); });
    }

protected:
    std::shared_ptr<drives::Drive> medium() const override { return plain_; }

private:
    // A replacement makes its hidden file beside the target and, at its commit, the target.
    template <typename Begin>
    std::unique_ptr<drives::DriveReplacement> replacing(const rules::Names& path, const Begin& begin) {
        if (path.empty()) return begin();
        std::vector<std::string> names = {path.back(), replacement_file_name(path.back())};
        std::string directory = parent_of(path);
        auto plain = indexes_->changing(directory, names, begin);
        return std::make_unique<IndexedReplacement>(indexes_, std::move(directory), std::move(names), std::move(plain));
    }

    std::string host_path(const rules::Names& names) const { return host_path_below(root_, names); }
    std::string parent_of(const rules::Names& path) const {
        return host_path(rules::Names(path.begin(), path.end() - 1));
    }

    std::shared_ptr<drives::Drive> plain_;
    std::string root_;
    std::shared_ptr<DirectoryIndexes> indexes_;
    names::Emulator emulator_;
};

}  // namespace

std::unique_ptr<drives::Drive> with_name_indexes(std::shared_ptr<drives::Drive> plain, std::size_t name_limit,
                                                 names::Emulator emulator) {
    return std::make_unique<IndexedDirectoryDrive>(std::move(plain), name_limit, emulator);
}

}  // namespace directory
