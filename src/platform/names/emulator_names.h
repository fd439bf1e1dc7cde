#pragma once
// The names DOS inside the emulator (dosbox 0.74, dosbox-staging, DOSBox-X) sees for names it
// cannot show as they are, found by running each: a long host name on a directory drive gets a
// short one ("Collection Index 1995.txt" is COLLEC~1.TXT), and a long ISO 9660 name is cut to
// 8.3 ("COLLECTION_INDEX_1995.TXT" is COLLECTI.TXT). Names are matched in these forms beside
// the drive's own.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/names/emulator_kind.h"

namespace names {

// How one emulator makes the names DOS sees of a host directory's entries, each as its build
// lists them.
struct HostNameRules {
    // A UTF-8 name is turned into code page 437 first; a name with a character that has no
    // place there (or that is no UTF-8) has no DOS name and is not seen at all.
    bool code_page_437 = false;
    // DOSBox-X's: a name is also long when it has a second dot, one of "+=,;:<>[]|\?* (each
    // shown as "_"), or a dot first (the leading dots go).
    bool more_long_names = false;
    // "." and ".." are among the names an 8.3 name is looked for in, where the host lists them.
    bool dot_entries_counted = false;
    // DIR does not list a name beginning with a dot (dosbox-staging takes it for hidden);
    // it is still opened by its name.
    bool dot_names_hidden = false;
};

// The table: dosbox 0.74, dosbox-staging 0.82 and 0.83, DOSBox-X.
HostNameRules host_name_rules(Emulator emulator);

// The name in code page 437, or none when a character cannot be written there.
std::optional<std::string> code_page_437_name(std::string_view utf8_name);

// The short names of one host directory's entries, given in the order the directory keeps
// them (the emulator numbers them in that order). A name is long when, upper-cased and without
// its blanks, it had blanks, its part before the first dot is over 8 characters, or what
// follows that dot is over 3 (leading dots then go); or when its own 8.3 form is already some
// earlier entry's name; or by the emulator's further rules (HostNameRules). Its short form is
// the first characters of that part (6, fewer for a longer number), "~", a number, and the
// first three characters after the last dot. The number is the emulator's: one more than that
// of the earlier long names its search of their sorted short forms finds alike, so "~10" and
// beyond may repeat, as the emulator shows them.
class EmulatorShortNames {
public:
    // Past this many long names (and ten times as many entries) the names found earlier are
    // no longer all kept, and numbers may differ from the emulator's.
    static constexpr std::size_t most_long_names = 4096;

    explicit EmulatorShortNames(Emulator emulator = Emulator::dosbox_074) : rules_(host_name_rules(emulator)) {}

    // The name DOS shows for the next entry: "COLLEC~1.TXT", "NOTES.TXT", "TRAIL" for "trail.";
    // none for a name the emulator does not show (it takes no number either), and for "." and
    // "..", given where the host lists them.
    std::optional<std::string> next(std::string_view host_name);

private:
    // A shown name (never over 12 characters) padded with NULs, so that memcmp orders these as
    // the names' bytes order them. A directory of 20,000 entries keeps them in a quarter of
    // the memory strings would take.
    using ShownName = std::array<char, 12>;
    struct Numbered {
        std::string short_name;
        int number;
    };
    int number_for(const std::string& name) const;
    bool long_by_more_rules(std::string& name) const;
    bool shown_before(const std::string& name) const;
    HostNameRules rules_;
    std::vector<Numbered> long_names_;  // sorted by their short names' bytes
    std::vector<ShownName> shown_;      // every entry's name so far, in the directory's order
};

// Whether DIR lists the entry of this host name.
bool listed_by_dir(std::string_view host_name, Emulator emulator);

// "COLLECTION_INDEX_1995.TXT" as the emulator shows it on a CD image, COLLECTI.TXT. Under
// dosbox 0.74 a part before the first dot of over 8 characters is cut to 8, and the whole to
// 12 ("readme.first.txt" is "readme.first"). dosbox-staging and DOSBox-X cut what follows the
// first dot to 3 before that ("readme.fir"), and a name without a dot to 8.
std::string emulator_iso_name(std::string_view plain_name, Emulator emulator = Emulator::dosbox_074);

// The short name DOSBox-X with its long names on (DOS version 7 or more, or lfn = true) shows
// for a long plain ISO 9660 name, numbered by the entry's place in its directory (the first
// after "." and ".." is 3): "COLLECTION_INDEX_1995.TXT" third is COLLEC~3.TXT, from the part
// before the last dot without its dots and the first 3 after it ("a.b.c" is AB~3.C). A name is long
// when its part before the first dot is over 8 characters, what follows it over 3, it has a
// second dot or a blank or one of "+=,;:<>[]|\?* (which become "_"). Nothing for a name that
// is not long.
std::optional<std::string> indexed_iso_short_name(std::string_view plain_name, std::size_t index);

}  // namespace names
