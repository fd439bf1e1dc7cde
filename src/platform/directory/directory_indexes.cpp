#include "platform/directory/directory_indexes.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "platform/os/host_errors.h"
#include "platform/os/host_path_form.h"
#include "rules/name_rules.h"

namespace directory {

namespace {

struct DirectoryCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};
using DirectoryStream = std::unique_ptr<DIR, DirectoryCloser>;

DirectoryStamp stamp_from(const struct stat& st) {
    return {{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)},
            st.st_mtim.tv_sec,
            st.st_mtim.tv_nsec,
            st.st_ctim.tv_sec,
            st.st_ctim.tv_nsec,
            static_cast<std::uint64_t>(st.st_size),
            static_cast<std::uint64_t>(st.st_nlink)};
}

std::optional<DirectoryStamp> stamp_of(const std::string& directory) {
    struct stat st {};
    if (::stat(directory.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
    return stamp_from(st);
}

bool has_entry(const std::string& directory, const std::string& name) {
    struct stat st {};
    return ::fstatat(AT_FDCWD, os::host_join(directory, name).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

DirectoryStream open_directory(const std::string& directory) {
    DirectoryStream d(::opendir(directory.c_str()));
    if (!d) os::throw_host_error(errno, os::MissingMeans::path);
    return d;
}

// The next name, "." and ".." passed over; nullptr at the end.
const char* next_name(DIR* d) {
    for (;;) {
        errno = 0;
        const dirent* e = ::readdir(d);
        if (!e) {
            if (errno != 0) os::throw_host_error(errno, os::MissingMeans::path);
            return nullptr;
        }
        const char* n = e->d_name;
        if (n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0'))) continue;
        return n;
    }
}

// When only one name of the directory has the wanted one's hash, a name that differs from the
// wanted one only in case and is there is that one: the wanted name as written, all in lower
// case and all in upper case are tried before the directory is read.
std::optional<std::string> one_of_the_usual_cases(const std::string& directory, std::string_view wanted) {
    for (const std::string& name : {std::string(wanted), rules::lower_case(wanted), rules::upper_case(wanted)})
        if (has_entry(directory, name)) return name;
    return std::nullopt;
}

// choose_name's rule by one pass over the directory, holding no more than the best name yet.
std::optional<std::string> scan_for(const std::string& directory, std::string_view wanted) {
    const DirectoryStream d = open_directory(directory);
    std::optional<std::string> first_other_case;
    while (const char* n = next_name(d.get())) {
        const std::string_view name(n);
        if (name == wanted) return std::string(name);
        if (rules::same_name_ignoring_case(name, wanted) && (!first_other_case || name < *first_other_case))
            first_other_case = std::string(name);
    }
    return first_other_case;
}

}  // namespace

DirectoryIndexes::Held* DirectoryIndexes::held(const drives::DirectoryIdentity& identity) {
    const auto at =
        std::find_if(held_.begin(), held_.end(), [&](const Held& h) { return h.stamp.identity == identity; });
    return at == held_.end() ? nullptr : &*at;
}

void DirectoryIndexes::forget(const drives::DirectoryIdentity& identity) noexcept {
    held_.erase(std::remove_if(held_.begin(), held_.end(), [&](const Held& h) { return h.stamp.identity == identity; }),
                held_.end());
}

// The directory is read twice, once to count its names and once to keep them, so that what
// is kept is allocated once at its full size: no growing copy doubles the memory of a huge
// directory's index. The stamp is taken before the reading, so a change meanwhile makes the
// next lookup build the index again.
DirectoryIndexes::Held& DirectoryIndexes::build(const std::string& directory,
                                                const drives::DirectoryIdentity& identity) {
    forget(identity);  // an old index goes before the new one takes its room
    if (held_.size() >= most_directories) {
        const auto oldest = std::min_element(held_.begin(), held_.end(),
                                             [](const Held& a, const Held& b) { return a.last_use < b.last_use; });
        held_.erase(oldest);
    }
    const DirectoryStream d = open_directory(directory);
    struct stat st {};
    if (::fstat(::dirfd(d.get()), &st) != 0) os::throw_host_error(errno, os::MissingMeans::path);
    std::size_t names = 0;
    std::size_t bytes = 0;
    while (const char* n = next_name(d.get())) {
        ++names;
        bytes += std::char_traits<char>::length(n);
    }
    ::rewinddir(d.get());
    names::NameIndex index(names, bytes, name_limit_);
    while (const char* n = next_name(d.get())) index.add(n);
    index.seal();
    held_.push_back({stamp_from(st), std::move(index), 0, directory});
    return held_.back();
}

std::optional<std::string> DirectoryIndexes::name_ignoring_case(const std::string& directory, std::string_view wanted) {
    struct stat st {};
    if (::stat(directory.c_str(), &st) != 0) os::throw_host_error(errno, os::MissingMeans::path);
    if (!S_ISDIR(st.st_mode)) os::throw_host_error(ENOTDIR, os::MissingMeans::path);
    const DirectoryStamp now = stamp_from(st);
    Held* h = held(now.identity);
    if (!h || h->stamp != now) h = &build(directory, now.identity);
    h->last_use = ++uses_;
    names::IndexAnswer answer = h->index.find(wanted);
    switch (answer.kind) {
    case names::IndexAnswer::Kind::none: return std::nullopt;
    case names::IndexAnswer::Kind::found: return std::move(answer.name);
    case names::IndexAnswer::Kind::maybe: break;
    }
    if (answer.alone)
        if (auto name = one_of_the_usual_cases(directory, wanted)) return name;
    return scan_for(directory, wanted);
}

DirectoryIndexes::Change DirectoryIndexes::before_change(const std::string& directory,
                                                         const std::vector<std::string>& names) noexcept {
    try {
        Change change{directory, std::nullopt, {}};
        // Most changes are in directories without an index, and cost no look at the directory.
        // One with an index reached by another path is indexed again at its next lookup.
        if (std::none_of(held_.begin(), held_.end(), [&](const Held& h) { return h.path == directory; })) return change;
        const auto stamp = stamp_of(directory);
        if (!stamp) return change;
        const Held* h = held(stamp->identity);
        if (!h || h->stamp != *stamp) return change;  // none, or one the next lookup builds again
        for (const auto& name : names) {
            const std::optional<bool> known = h->index.has(name);
            change.names.emplace_back(name, known ? *known : has_entry(directory, name));
        }
        change.before = stamp;
        return change;
    } catch (...) {
        held_.clear();  // whatever the change does, no index can be out of step with it
        return {};
    }
}

void DirectoryIndexes::after_change(const Change& change) noexcept {
    if (!change.before) return;
    const drives::DirectoryIdentity identity = change.before->identity;
    try {
        Held* h = held(identity);
        if (!h || h->stamp != *change.before) return;  // built again or given up meanwhile
        const auto now = stamp_of(change.directory);
        if (!now || now->identity != identity) return forget(identity);
        if (*now == *change.before) return;  // nothing changed
        for (const auto& [name, was_there] : change.names) {
            const bool is_there = has_entry(change.directory, name);
            if (was_there && !is_there) h->index.erase(name);
            if (!was_there && is_there && !h->index.insert(name)) return forget(identity);
        }
        h->stamp = *now;
    } catch (...) {
        forget(identity);
    }
}

}  // namespace directory
