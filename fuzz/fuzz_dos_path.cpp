// The DOS path resolver's pure part: any text parses to a drive, a root mark and names, or
// error 64; ".." never leads above the root; wildcard matching and the DIR names always end.

#include "fuzz_input.h"
#include "platform/dos/dos_path.h"
#include "platform/os/error_numbers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto p = fuzz::pieces(fuzz::text(data, size), 1);  // a pattern or base, the path
    try {
        const dos::DosPath path = dos::parse_dos_path(p[1]);
        if (path.drive) fuzz::require(*path.drive >= 'A' && *path.drive <= 'Z');
        for (const auto& n : path.names) fuzz::require(!n.empty());
        const rules::Names base = dos::apply_dots({}, dos::parse_dos_path(p[0]).names);
        const rules::Names resolved = dos::apply_dots(base, path.names);
        for (const auto& n : resolved) fuzz::require(n != "..");
        (void)dos::full_dos_path(path.drive.value_or('C'), resolved);
        (void)rules::choose_name(p[1], {std::string(p[0]), std::string(p[1])});
    } catch (const os::DosError& e) {
        fuzz::require(e.number == os::error::bad_file_name);
    }
    (void)dos::matches_pattern(p[0], p[1]);
    if (dos::fits_8_3(p[1])) fuzz::require(dos::dir_listing_name(p[1]).size() == 12);
    (void)dos::dir_listing_name(p[1], 7);
    return 0;
}
