#include "board/update_passes.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "board/board_records.h"
#include "platform/dos/block_files.h"
#include "rules/number_form.h"
#include "screen/boxes.h"

namespace board {

namespace {

constexpr int area_list_top_row = 10;
constexpr int area_list_width = 58;
constexpr int area_line_row = 11;
constexpr int area_line_column = 13;
constexpr int status_column = 61;
constexpr std::size_t shown_name_width = 40;

// FILES.RA is read in blocks of whole records.
constexpr std::uint64_t area_block_records = 1024;

using Buffer = std::vector<std::uint8_t>;

// How a pass shows itself on the screen and whether it counts.
struct PassStyle {
    screen::FrameStyle frame = screen::FrameStyle::normal;
    bool blanks_after_name = false;  // drive 1's full pass only
    const char* online_status = "ONLINE";
    const char* offline_status = "OFFLINE";
    bool counts = false;         // drive 1's full pass only
    bool resets_totals = false;  // drive 1's full pass and the change-only passes
};

// One pass: what it works on, how it looks, the letter it gives the areas it walks.
struct Pass {
    const PassContext& context;
    PassStyle style;
    const Walk& walk;
};

std::string files_ra_path(const model::Installation& installation) {
    return installation.system_directory + "\\files.ra";
}

// The header directory and the start of its files' names: "C:\RA\FILES\HDR" and "FDB".
struct HeaderFiles {
    std::string directory;
    std::string name_prefix;
};

HeaderFiles header_files(const model::Installation& installation) {
    const std::string& prefix = installation.header_file_prefix;
    std::size_t cut = prefix.find_last_of("\\/");
    if (cut == std::string::npos) cut = prefix.size() >= 2 && prefix[1] == ':' ? 2 : 0;
    else ++cut;
    return {prefix.substr(0, cut), prefix.substr(cut)};
}

std::string header_file_name(const HeaderFiles& files, std::uint64_t area_number) {
    return files.name_prefix + std::to_string(area_number) + ".HDR";
}

void show_area_line(Pass& pass, std::uint64_t area_number, std::string name, bool online) {
    if (name.size() < shown_name_width) name.resize(shown_name_width, ' ');
    const std::string line = rules::number_form(static_cast<long long>(area_number)) + " " + name;
    screen::locate(pass.context.ui.display, area_line_row, area_line_column);
    if (pass.style.blanks_after_name) screen::print(pass.context.ui.display, line + "   ");
    else screen::print_line(pass.context.ui.display, line);
    screen::locate(pass.context.ui.display, area_line_row, status_column);
    screen::print_line(pass.context.ui.display, online ? pass.style.online_status : pass.style.offline_status);
}

// Takes every file header record of the header file online or offline. Returns the number of
// records, fewer when the file has become shorter under us, and how many it changed.
os::SetCount set_header_file(dos::BlockDirectory& directory, const BeforeWriting& before_writing,
                             const std::string& name, bool online) {
    auto file = directory.open(name, dos::BlockFile::Access::update);
    const std::uint64_t records = board::header_record_count(file.size());
    if (records == 0) return {};
    const os::ByteSetting attributes = board::attribute_setting(records, online);
    const os::SetCount done = file.set_bytes({&attributes, 1}, before_writing);
    file.close();
    return done;
}

// The drive letters of one block of FILES.RA that the walk gives, set together; `base` is the
// file offset of the block.
class DriveLetters {
public:
    DriveLetters(dos::BlockFile& file, const BeforeWriting& before_writing, std::uint64_t base)
        : file_(file), before_writing_(before_writing), base_(base) {}

    void set(std::uint64_t index_in_block, char letter) {
        settings_.push_back({.first = base_ + board::drive_letter_position(index_in_block),
                             .value = static_cast<std::uint8_t>(letter)});
    }
    void write_back() {
        file_.set_bytes(settings_, before_writing_);
        settings_.clear();
    }

private:
    dos::BlockFile& file_;
    const BeforeWriting& before_writing_;
    std::uint64_t base_;
    std::vector<os::ByteSetting> settings_;
};

void note_stores(model::RunChanges& changes, std::uint64_t area_number, char letter_read, char letter, bool online,
                 const os::SetCount& records) {
    const auto [at, first] = changes.try_emplace(area_number);
    model::AreaStores& area = at->second;
    if (first) {
        area.letter_before = letter_read;
        area.first_online = online;
        area.first_stored = records.changed;
    }
    area.letter_after = letter;
    area.last_online = online;
    area.records = records.within;
}

// The area records of one block of FILES.RA that the pass walks: each gets the drive letter and
// its header file's records go online or offline.
void walk_block(Pass& pass, std::uint64_t first, std::uint64_t in_block, board::Bytes bytes, DriveLetters& letters,
                dos::BlockDirectory& header_directory, const HeaderFiles& files) {
    for (std::uint64_t i = 0; i < in_block; ++i) {
        const AreaChange area = pass.walk.change(board::group_number(bytes, i));
        if (!area.walked) continue;
        const std::uint64_t number = first + i + 1;
        show_area_line(pass, number, board::area_name(bytes, i), area.online);
        if (pass.style.counts) ++pass.context.totals.areas;
        letters.set(i, pass.walk.letter);
        const os::SetCount records = set_header_file(header_directory, pass.context.before_writing,
                                                     header_file_name(files, number), area.online);
        if (pass.style.counts) pass.context.totals.files += static_cast<long long>(records.within);
        note_stores(pass.context.changes, number, static_cast<char>(bytes[board::drive_letter_position(i)]),
                    pass.walk.letter, area.online, records);
    }
}

// One walk over FILES.RA: each area that the walk takes gets the drive letter and its header
// file's records go online or offline. FILES.RA is read in blocks of whole records, each with
// the bytes after it that a long name of its last record may run on into.
void run_pass(Pass pass) {
    {
        auto areas = dos::BlockFile::open(pass.context.host, files_ra_path(pass.context.installation),
                                          dos::BlockFile::Access::update);
        screen::draw_box(pass.context.ui.display, {area_list_top_row, area_list_width, 1, pass.style.frame});
        if (pass.style.resets_totals) pass.context.totals = {};
        const std::uint64_t records = board::area_record_count(areas.size());
        Buffer area_block(area_block_records * board::area_record_length + board::name_lookahead);
        // Looked up at the pass's first header file, and held to its end.
        const HeaderFiles files = header_files(pass.context.installation);
        dos::BlockDirectory header_directory(pass.context.host, files.directory);

        for (std::uint64_t first = 0; first < records; first += area_block_records) {
            const std::uint64_t base = first * board::area_record_length;
            const std::size_t got = areas.read(base, area_block);
            // Bytes past what was read lie past the end of the file and read as 0.
            const board::Bytes bytes(area_block.data(), got);
            const std::uint64_t in_block =
                std::min(board::area_record_count(base + got), first + area_block_records) - first;
            DriveLetters letters(areas, pass.context.before_writing, base);
            try {
                walk_block(pass, first, in_block, bytes, letters, header_directory, files);
            } catch (const os::DosError&) {
                // The areas done so far, and the one in hand, keep their drive letters.
                try {
                    letters.write_back();
                } catch (const os::DosError&) {
                }
                throw;
            }
            letters.write_back();
        }
        areas.close();
    }
    screen::record(pass.context.ui.display, screen::Event::pass);
}

}  // namespace

ChangedCounts changed_counts(const model::RunChanges& changes) {
    ChangedCounts counts;
    for (const auto& [number, area] : changes) {
        // After the first pass the records were all in its state: the last pass's state is
        // that one (the records the first pass changed differ), or the other (the rest do).
        const std::uint64_t records = area.last_online == area.first_online
                                          ? area.first_stored
                                          : area.records - std::min(area.first_stored, area.records);
        if (records == 0 && area.letter_before == area.letter_after) continue;
        ++counts.areas;
        counts.records += static_cast<long long>(records);
    }
    return counts;
}

std::optional<std::int16_t> group_of_entry(const model::ControlFile& control, int n) {
    if (n < 1 || n > model::max_disk_entries) return std::nullopt;
    return control.entry(n).group;
}

bool group_is_listed(const model::ControlFile& control, std::int16_t group) {
    const int last = std::min(control.disk_count, model::max_disk_entries);
    for (int n = 1; n <= last; ++n)
        if (control.entry(n).group == group) return true;
    return false;
}

std::vector<Walk> full_update_walks(const model::ControlFile& control, int drive, int found_disk) {
    const std::optional<std::int16_t> found = group_of_entry(control, found_disk);
    const char letter = model::drive_letter(control, drive);
    if (drive == 1) {
        return {{[&control, found](std::int16_t group) {
                     return AreaChange{group_is_listed(control, group), found && group == *found};
                 },
                 letter}};
    }
    return {{[found](std::int16_t group) { return AreaChange{found && group == *found, true}; }, letter}};
}

std::vector<Walk> change_only_walks(const model::ControlFile& control, int drive, int previous_disk, int found_disk,
                                    bool offline_pass) {
    const char letter = model::drive_letter(control, drive);
    auto of_entry = [&control, letter](int entry, bool online) {
        const std::optional<std::int16_t> walked = group_of_entry(control, entry);
        return Walk{[walked, online](std::int16_t group) {
                        return AreaChange{walked && group == *walked, online};
                    },
                    letter};
    };
    std::vector<Walk> walks;
    if (offline_pass) walks.push_back(of_entry(previous_disk, false));
    walks.push_back(of_entry(found_disk, true));
    return walks;
}

void full_update(const PassContext& context, int drive, int found_disk) {
    const model::ControlFile& control = context.installation.control;
    const PassStyle style =
        drive == 1
            ? PassStyle{.blanks_after_name = true, .online_status = "ONLINE ", .counts = true, .resets_totals = true}
            : PassStyle{.frame = screen::FrameStyle::inverted};
    for (const Walk& walk : full_update_walks(control, drive, found_disk)) run_pass({context, style, walk});
}

void change_only_update(const PassContext& context, int drive, int previous_disk, int found_disk, bool offline_pass) {
    const PassStyle style{.resets_totals = true};
    for (const Walk& walk :
         change_only_walks(context.installation.control, drive, previous_disk, found_disk, offline_pass))
        run_pass({context, style, walk});
}

}  // namespace board
