#pragma once
// The indexes of names that a host directory drive keeps, one for each directory in which a
// name was wanted in another case, so that such lookups cost about what exact ones do. Each
// is known by its directory's identity and trusted while the directory's modification time
// (with nanoseconds), change time, size and link count stay as they were when it was made;
// the run's own changes are put into it as they happen. What another program changes in the
// directory while the run itself changes it there goes unseen until the directory changes
// again; so it would with any listing taken before a change. Only drives/ includes this.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/drives/drive.h"
#include "platform/names/emulator_kind.h"
#include "platform/names/name_index.h"

namespace directory {

// What a host directory looks like from outside at one moment.
struct DirectoryStamp {
    drives::DirectoryIdentity identity;
    std::int64_t modified_seconds = 0;
    std::int64_t modified_nanoseconds = 0;
    std::int64_t changed_seconds = 0;
    std::int64_t changed_nanoseconds = 0;
    std::uint64_t size = 0;
    std::uint64_t links = 0;
    friend bool operator==(const DirectoryStamp&, const DirectoryStamp&) = default;
};

class DirectoryIndexes {
public:
    // Indexes kept at once; past that, the one used longest ago is given up.
    static constexpr std::size_t most_directories = 8;

    explicit DirectoryIndexes(std::size_t name_limit) : name_limit_(name_limit) {}

    // choose_name's answer for `wanted` in the host directory; errors as a listing of it
    // gives them.
    std::optional<std::string> name_ignoring_case(const std::string& directory, std::string_view wanted);

    // A change of some names of a directory that the run makes: what the index needs to know
    // from before it, and the index brought into step after it, whether it succeeded or not.
    struct Change {
        std::string directory;
        std::optional<DirectoryStamp> before;             // none: no index in step to keep so
        std::vector<std::pair<std::string, bool>> names;  // each name, and whether it was there
    };
    Change before_change(const std::string& directory, const std::vector<std::string>& names) noexcept;
    void after_change(const Change&) noexcept;

    // Runs `operation`, which may change the names given and no others, keeping the index of
    // the directory in step.
    template <class Operation>
    decltype(auto) changing(const std::string& directory, const std::vector<std::string>& names,
                            Operation&& operation) {
        struct After {
            DirectoryIndexes& indexes;
            const Change change;
            ~After() { indexes.after_change(change); }
        } after{*this, before_change(directory, names)};
        return operation();
    }

private:
    struct Held {
        DirectoryStamp stamp;
        names::NameIndex index;
        std::uint64_t last_use = 0;
        std::string path;  // the host path it was read by
    };
    Held* held(const drives::DirectoryIdentity&);
    void forget(const drives::DirectoryIdentity&) noexcept;
    Held& build(const std::string& directory, const drives::DirectoryIdentity&);

    std::size_t name_limit_;
    std::uint64_t uses_ = 0;
    std::vector<Held> held_;  // a few at most: looked through in turn
};

// The host directory drive `plain` (make_directory_drive's), answering lookups in another case
// from indexes of at most `name_limit` bytes of names each, and finding a name as DOS under
// `emulator` shows it.
std::unique_ptr<drives::Drive> with_name_indexes(std::shared_ptr<drives::Drive> plain, std::size_t name_limit,
                                                 names::Emulator emulator);

}  // namespace directory
