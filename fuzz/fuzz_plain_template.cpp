// The plain template expander: a line of any content and two descriptions of any content
// (a description may itself hold "@D") give one line, or error 5.

#include <array>
#include <string_view>

#include "fuzz_input.h"
#include "outputs/templates.h"
#include "platform/os/error_numbers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto p = fuzz::pieces(fuzz::text(data, size), 2);  // drive 1, drive 2, the line
    try {
        const std::array<std::string_view, 2> drives{p[0], p[1]};
        const std::string line = outputs::plain_line(p[2], drives);
        // Only the first macro is replaced, by one description.
        fuzz::require(line.size() <= p[2].size() + std::max(p[0].size(), p[1].size()));
    } catch (const os::DosError& e) {
        fuzz::require(e.number == os::error::illegal_function_call);
    }
    return 0;
}
