// The CONFIG.RA reader: any bytes give four strings of at most 255 characters, from which
// the header directory and the text directory are derived; a SUBST line of any form gives a
// substitute drive or none.

#include <span>

#include "fuzz_input.h"
#include "setup/board_configuration.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const setup::BoardFields f = setup::board_fields(std::span<const std::uint8_t>(data, size));
    for (const std::string* s : {&f.header_left, &f.header_base, &f.header_right, &f.text_directory})
        fuzz::require(s->size() <= 255);
    const setup::HeaderDirectory h = setup::header_directory_from_base(f.header_base, "C:\\RA");
    (void)setup::text_directory_on_drive(f.text_directory, "C:\\RA");
    (void)setup::substitute_header_directory(f.header_left, h.subst_match_key);
    for (const auto& line : fuzz::lines(f.header_right)) (void)setup::names_header_file(line);
    return 0;
}
