#include "platform/dos/block_files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <exception>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/dos/inside/file_failures.h"
#include "platform/os/descriptor.h"
#include "platform/os/threads.h"

namespace dos {

// --- BlockFile ---

struct BlockFile::Impl {
    std::unique_ptr<drives::DriveFile> file;
    std::optional<char> drive;  // nothing for a name that is no path
    std::string name;           // as a failure names the file
    Host* host = nullptr;       // which keeps the changed files until they are flushed
    ChangedFile changed;        // where the file is, for its flush
    bool changes = false;       // whether anything was written to it

    Impl() = default;
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    // A file left without close() (a failure on the way out, a file moved over) is still
    // flushed at the end, should the run get there: the run's restart point can go on after a
    // failure.
    ~Impl() {
        if (!changes) return;
        try {
            note_changed();
        } catch (...) {
            try {
                host->impl().changed_file_lost = name;
            } catch (...) {
                host->impl().changed_file_lost.emplace();  // unnamed: no memory for the name
            }
        }
    }

    // Each file once: the passes change FILES.RA over and over, and a header file in each
    // pass that walks its area.
    void note_changed() {
        std::vector<ChangedFile>& files = host->impl().changed_files;
        if (std::find(files.rbegin(), files.rend(), changed) == files.rend()) files.push_back(changed);
    }
};

namespace {

// The flush's fsyncs are issued from several threads at once, so that the file system joins
// them in few commits of its journal, and the device's cache flushes overlap: one after
// another, each waits for a commit and a cache flush of its own (on the benchmark's board at
// 3x, about twice the time).
constexpr std::size_t flush_threads = 8;
// A changed file is handed over at its close, still open, to be forced to the disk beside the
// passes, whose time then hides the flush's (on the benchmark's board at 10x, the full update
// about a third faster than with the flush in batches between the files of the passes). So
// many wait at most (descriptors held); the threads wake for a few at a time, so that the
// passes are not interrupted for each file.
constexpr std::size_t handed_over_at_most = 256;
constexpr std::size_t handed_over_batch = 16;
// Descriptors left to the run itself (its locks, a pass's files, the screen log, a command's
// scratch files), which need far fewer: below that many, no file is handed over.
constexpr std::size_t run_descriptors = 128;
// Where no file is handed over (too few descriptors to spare), the changed files are opened
// again and flushed a batch at a time, also during the passes, so that memory does not grow
// with the board; as many at once as the descriptors left to spare allow.
constexpr std::size_t flush_batch = 256;
constexpr std::size_t kept_back_descriptors = 64;

std::size_t opened_at_once() {
    const std::size_t limit = os::open_files_limit();
    if (limit <= kept_back_descriptors + 2) return 1;
    return std::min(flush_batch, (limit - kept_back_descriptors) / 2);
}

// A changed file's flush and close, on a thread beside the run's; a failure is kept with the
// file for the flush that follows to report.
class FlushJob final : public os::Workers::Job {
public:
    FlushJob(ClosedFilesFlush& owner, std::unique_ptr<drives::DriveFile> file, ChangedFile where)
        : owner_(owner), file_(std::move(file)), where_(std::move(where)) {}

    void run() noexcept override {
        try {
            file_->flush();
            file_->close();
        } catch (...) {
            const std::exception_ptr failure = std::current_exception();
            const std::lock_guard<std::mutex> held(owner_.lock);
            try {
                owner_.failed.emplace_back(std::move(where_), failure);
            } catch (...) {
                owner_.failure_unkept = true;
            }
        }
    }

private:
    ClosedFilesFlush& owner_;
    std::unique_ptr<drives::DriveFile> file_;
    ChangedFile where_;
};

// The host's flush beside the run, made at the first changed file closed; nothing where the
// descriptors its files hold could leave the run short of its own.
ClosedFilesFlush* closed_files_flush(Host::Impl& h) {
    if (!h.closed_files) {
        const std::size_t limit = os::open_files_limit();
        if (limit < run_descriptors + flush_threads + handed_over_at_most) return nullptr;
        h.closed_files = std::make_unique<ClosedFilesFlush>(flush_threads, handed_over_at_most, handed_over_batch);
    }
    return h.closed_files.get();
}

ChangedFile where_it_is(const drives::Drive& drive, rules::Names names, std::string name) {
    return {drive.letter(), std::move(names), std::move(name)};
}

}  // namespace

BlockFile::BlockFile(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
BlockFile::BlockFile(BlockFile&&) noexcept = default;
BlockFile& BlockFile::operator=(BlockFile&&) noexcept = default;

BlockFile::~BlockFile() = default;

BlockFile BlockFile::open(Host& host, std::string_view path, Access access) {
    auto impl = std::make_unique<Impl>();
    impl->drive = drive_of_path(host, path);
    const bool update = access == Access::update;
    impl->file = on_drive(impl->drive, doing(host, path, "opening", update ? " for update" : ""), [&] {
        if (!update) return open_present(host, path, impl->name);
        ResolvedPath where = resolve(host, path);
        auto file = where.drive->open(where.names, drives::OpenFor::update);
        impl->name = described(where.drive, where.drive->letter(), where.names);
        impl->changed = where_it_is(*where.drive, where.names, impl->name);
        return file;
    });
    impl->host = &host;
    return BlockFile(std::move(impl));
}

// --- BlockDirectory ---

struct BlockDirectory::Impl {
    // The Host must outlive this object, which keeps a reference and uses it at each open.
    Host& host;
    std::string path;
    std::optional<char> drive;                          // nothing for a name that is no path
    ResolvedPath where;                                 // once opened
    std::unique_ptr<drives::DriveDirectory> directory;  // the same

    // When this throws, directory stays empty, so the next open resolves the path again.
    void open_directory() {
        where = resolve(host, path);
        if (where.kind != drives::EntryKind::directory) throw os::DosError{os::error::path_not_found};
        directory = where.drive->open_directory(where.names);
    }

    // "C:\RA" and "X.HDR" give "C:\RA\X.HDR", but "C:" gives "C:X.HDR": a backslash there would
    // turn the current directory into the root. The result serves only the failure text.
    std::string path_of(std::string_view name) const {
        if (path.empty() || path.back() == ':' || path.back() == '\\' || path.back() == '/')
            return path + std::string(name);
        return path + "\\" + std::string(name);
    }

    // The file by its exact name, else by the one name that differs only in case, else (for
    // update) made with the name as given.
    std::unique_ptr<drives::DriveFile> open_file(const std::string& wanted, drives::OpenFor purpose,
                                                 BlockFile::Impl& opened) {
        std::string actual = wanted;
        std::unique_ptr<drives::DriveFile> file = directory->open_present(actual, purpose);
        if (!file) {
            if (auto other = where.drive->name_ignoring_case(where.names, wanted)) {
                actual = std::move(*other);
                file = directory->open_present(actual, purpose);
            }
        }
        if (!file && purpose == drives::OpenFor::reading) throw os::DosError{os::error::file_not_found};
        if (!file) file = directory->open(actual = wanted, purpose);
        rules::Names names = where.names;
        names.push_back(actual);
        opened.name = described(where.drive, where.drive->letter(), names);
        opened.changed = where_it_is(*where.drive, std::move(names), opened.name);
        return file;
    }
};

// The drive's 0 only holds its place until the body sets it from impl_->path, the directory text
// having been moved there.
BlockDirectory::BlockDirectory(Host& host, std::string directory)
    : impl_(std::make_unique<Impl>(Impl{host, std::move(directory), 0, {}, {}})) {
    impl_->drive = drive_of_path(host, impl_->path);
}
BlockDirectory::BlockDirectory(BlockDirectory&&) noexcept = default;
BlockDirectory& BlockDirectory::operator=(BlockDirectory&&) noexcept = default;
BlockDirectory::~BlockDirectory() = default;

BlockFile BlockDirectory::open(std::string_view name, BlockFile::Access access) {
    Impl& d = *impl_;
    const std::string path = d.path_of(name);
    const bool update = access == BlockFile::Access::update;
    auto file = std::make_unique<BlockFile::Impl>();
    file->drive = d.drive;
    file->host = &d.host;
    file->file = on_drive(d.drive, doing(d.host, path, "opening", update ? " for update" : ""), [&] {
        const DosPath parsed = parse_dos_path(name);
        if (parsed.drive || parsed.rooted || parsed.names.size() != 1 || parsed.names[0] == "." ||
            parsed.names[0] == "..")
            throw os::DosError{os::error::bad_file_name};
        if (!d.directory) d.open_directory();
        return d.open_file(parsed.names[0], update ? drives::OpenFor::update : drives::OpenFor::reading, *file);
    });
    return BlockFile(std::move(file));
}

// This and the calls below name the file by the text stored at the open, so a failure needs no
// second lookup.
std::uint64_t BlockFile::size() const {
    return on_drive(impl_->drive, doing_on(impl_->name, "reading"), [&] { return impl_->file->size(); });
}

std::size_t BlockFile::read(std::uint64_t offset, std::span<std::uint8_t> buffer) {
    return on_drive(impl_->drive, doing_on(impl_->name, "reading"), [&] { return impl_->file->read(offset, buffer); });
}

void BlockFile::write(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
    impl_->changes = true;
    on_drive(impl_->drive, doing_on(impl_->name, "writing"), [&] { impl_->file->write(offset, bytes); });
}

os::SetCount BlockFile::set_bytes(std::span<const os::ByteSetting> settings, const os::BeforeChange& before_change) {
    Impl& f = *impl_;
    try {
        return on_drive(f.drive, doing_on(f.name, "writing"), [&] {
            return f.file->set_bytes(settings, [&] {
                before_change();
                f.changes = true;
            });
        });
    } catch (os::DosError& e) {
        // The bytes are read before they are stored: a read that failed is named as one.
        if (e.failed_read) e.context = "reading " + f.name;
        throw;
    }
}

void BlockFile::close() {
    Impl& f = *impl_;
    // A file nothing was written to has lost nothing, whatever its close says.
    if (!f.changes) return f.file.reset();
    // Handed over, the file's write-back is the flush's own work, off this thread: its start
    // (page after page submitted to the device) would take a good part of the pass's time.
    if (ClosedFilesFlush* flush = closed_files_flush(f.host->impl())) {
        auto job = std::make_unique<FlushJob>(*flush, std::move(f.file), f.changed);
        f.changes = false;
        flush->workers.hand_over(std::move(job));
        return;
    }
    on_drive(f.drive, doing_on(f.name, "flushing"), [&] {
        f.file->start_flush();
        f.file->close();
    });
    f.note_changed();
    f.changes = false;
    // Memory does not grow with the board: the changes of so many files are forced to the
    // disk now, while the write-back of the later ones goes on.
    if (f.host->impl().changed_files.size() >= flush_batch) flush_changed_files(*f.host);
}

namespace {

// The files of one batch, already open (nothing where a file was gone): each flushed and
// closed; what failed, for each.
std::vector<std::exception_ptr> flush_together(std::vector<std::unique_ptr<drives::DriveFile>>& files) {
    std::vector<std::exception_ptr> failures(files.size());
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i = next++; i < files.size(); i = next++) {
            if (!files[i]) continue;
            try {
                files[i]->flush();
                files[i]->close();
            } catch (...) {
                failures[i] = std::current_exception();
            }
        }
    };
    os::run_together(std::min(flush_threads, files.size()), work);
    return failures;
}

// Waits for the files handed over; a failure among them is reported, and its file kept for
// the next flush.
void flush_handed_over(Host::Impl& h) {
    if (!h.closed_files) return;
    // The threads end with it: the run's last steps (the display files) have the process to
    // themselves, as a run that changed nothing has.
    h.closed_files->workers.wait_for_all();
    const std::unique_ptr<ClosedFilesFlush> closed = std::move(h.closed_files);
    if (closed->failure_unkept) throw os::DosError{os::error::internal_error, std::nullopt, ENOMEM, "flushing"};
    if (closed->failed.empty()) return;
    const ChangedFile first = closed->failed.front().first;
    const std::exception_ptr failure = closed->failed.front().second;
    for (auto& failed : closed->failed) h.changed_files.push_back(std::move(failed.first));
    on_drive(first.letter, doing_on(first.name, "flushing"), [&] { std::rethrow_exception(failure); });
}

}  // namespace

void finish_handed_over_files(Host& host) noexcept {
    if (ClosedFilesFlush* closed = host.impl().closed_files.get()) closed->workers.wait_for_all();
}

void flush_changed_files(Host& host) {
    Host::Impl& h = host.impl();
    flush_handed_over(h);
    if (h.changed_file_lost)
        throw os::DosError{os::error::internal_error, std::nullopt, ENOMEM, "flushing " + *h.changed_file_lost};
    const std::size_t at_once = h.changed_files.empty() ? 0 : opened_at_once();
    while (!h.changed_files.empty()) {
        const std::size_t n = std::min(at_once, h.changed_files.size());
        const auto batch = h.changed_files.end() - static_cast<std::ptrdiff_t>(n);
        std::vector<std::unique_ptr<drives::DriveFile>> files;
        files.reserve(n);
        for (auto it = batch; it != h.changed_files.end(); ++it)
            files.push_back(
                on_drive(it->letter, doing_on(it->name, "flushing"), [&]() -> std::unique_ptr<drives::DriveFile> {
                    drives::Drive* drive = h.drive(it->letter);
                    if (drive == nullptr) return nullptr;
                    try {
                        return drive->for_one_operation()->open(it->names, drives::OpenFor::reading);
                    } catch (const os::DosError& e) {
                        // A file gone meanwhile (another program removed it) holds nothing of this run.
                        if (e.number == os::error::file_not_found) return nullptr;
                        throw;
                    }
                }));
        const std::vector<std::exception_ptr> failures = flush_together(files);
        for (std::size_t i = 0; i < n; ++i)
            if (failures[i]) {
                const ChangedFile& failed = *(batch + static_cast<std::ptrdiff_t>(i));
                on_drive(failed.letter, doing_on(failed.name, "flushing"),
                         [&] { std::rethrow_exception(failures[i]); });
            }
        h.changed_files.erase(batch, h.changed_files.end());
    }
}

}  // namespace dos
