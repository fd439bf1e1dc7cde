#pragma once
// The display-file templates: lines that hold the macros "@D1", "@D2" and "@D" (any case),
// and "@D3" to "@D9" on a board of more than two drives, which give way to the descriptions of
// the disks now in the drives. The expanders are pure: one template line and the drives'
// descriptions in, one display-file line out.

#include <span>
#include <string>
#include <string_view>

namespace outputs {

// The descriptions of drives 1, 2, ... in order, at least two. "@D3" to "@D9" name a drive of
// their own only when there are more than two and the drive is among them; any other macro
// gives drive 1's description when its line holds "@D1", else drive 2's.
using DriveDescriptions = std::span<const std::string_view>;

// The plain template's rule: only the first macro is replaced, and the description is
// written over the line from the macro on, so that the line keeps its length. A description
// longer than the rest of the line ends it: the text before the macro, then the description.
std::string plain_line(std::string_view line, DriveDescriptions);

// The ANSI template's rule: every macro is replaced, and a cursor-forward sequence
// (ESC "[" count "C") right behind a macro is shortened by as many columns as the description
// is longer than the macro, so that the text behind it stays in its screen column. Other
// escape sequences behind a macro (a colour change, ESC "[0m") are left as they stand.
std::string ansi_line(std::string_view line, DriveDescriptions);

}  // namespace outputs
