#pragma once
// Whether two DOS paths lead to one and the same file, whatever drive letter, case or
// relative form each is written in.

#include <string_view>

#include "platform/dos/host.h"

namespace dos {

// True when both paths name a present file and it is the same file: the same directory (told
// apart by the host, so two drive letters over one host directory match) and the same name.
// A path that does not lead to a file is no match; this never throws.
bool same_file(const Host&, std::string_view a, std::string_view b);

}  // namespace dos
