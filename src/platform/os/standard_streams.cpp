/*
 * Passes text through visible_text before a best-effort write, so control bytes other than line
 * feeds reach neither stream raw.
 */
#include "platform/os/standard_streams.h"

#include <unistd.h>

#include "platform/os/descriptor.h"
#include "platform/os/terminal_text.h"

namespace os {

void write_standard_error(std::string_view text) { write_best_effort(STDERR_FILENO, visible_text(text)); }

void write_standard_output(std::string_view text) { write_best_effort(STDOUT_FILENO, visible_text(text)); }

}  // namespace os
